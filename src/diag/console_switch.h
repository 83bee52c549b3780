#pragma once
// The desktop debug console's controller, as the boot driver drives it: started once, stepped
// every frame, closed with the driver. On the Windows desktop it opens the console window;
// the window and its commands belong to the console itself, which builds on this interface.
namespace Ambrel {

class ConsoleSwitch {
  public:
    virtual ~ConsoleSwitch() = default;
    virtual void Start() {}
    virtual void Update() {}
    virtual void CloseConsoleWindow() {}
};

}  // namespace Ambrel
