#pragma once
// A camera's post-process hook: a component on the camera's scene object that also derives from
// this gets the camera's finished image before it is shown. Hooks run in the order of the
// object's components, each taking the previous one's output; a disabled one is skipped. The
// last writes the camera's final target (nullptr: the screen); the images between come from the
// device's temporary pool and go back to it.
namespace engine {

class RenderTarget;

class PostProcess {
  public:
    virtual ~PostProcess() = default;
    // Must cover `destination` entirely (a pass does). `source` is the camera's pixel size.
    virtual void onRenderImage(RenderTarget& source, RenderTarget* destination) = 0;
};

}  // namespace engine
