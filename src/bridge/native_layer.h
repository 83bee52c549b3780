#pragma once
// The phone's native SDK layer as the bridge sees it: coded calls that answer with a text.
#include <memory>
#include <optional>
#include <string>

namespace Ambrel {

class NativeLayer {
  public:
    virtual ~NativeLayer() = default;
    // The layer's answer; nullopt when it answers null.
    virtual std::optional<std::string> call(int code, const std::string& data) = 0;
};

// The Java side of the Android application (the player class's current activity).
std::unique_ptr<NativeLayer> makeJavaNativeLayer();
// A desktop build's own answers: code 4 is the application version; every other code answers
// an empty text and sends a callback text {"code":"<code>","data":"<data>"} to the scripts.
std::unique_ptr<NativeLayer> makeDesktopNativeLayer();

// The callback text a desktop build sends for a call, as JSON with both members escaped.
std::string desktopCallbackText(int code, const std::string& data);

}  // namespace Ambrel
