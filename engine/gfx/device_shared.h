#pragma once
// What a device's resources share with it: whether it still exists (a texture that outlives its
// device must not call into a context that is gone) and its capability switches.
#include "engine/gfx/types.h"

namespace engine {

struct DeviceShared {
    bool alive = true;
    Capabilities capabilities;
};

}  // namespace engine
