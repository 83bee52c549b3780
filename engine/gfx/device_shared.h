#pragma once
// What a device's resources share with it: whether it still exists (a texture that outlives its
// device must not call into a context that is gone) and its capability switches.
#include "engine/gfx/types.h"

namespace engine {

class RenderTarget;

struct DeviceShared {
    bool alive = true;
    Capabilities capabilities;
    // What the device draws into (nullptr: the screen). A target clears it when it goes, so the
    // device never holds a dangling one.
    RenderTarget* currentTarget = nullptr;
};

}  // namespace engine
