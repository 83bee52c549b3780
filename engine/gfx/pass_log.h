#pragma once
// A record of what the device was asked to do, for tests and tools that check a chain of
// passes step by step: the effects' behaviour is their sizes, sampling modes and values.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/gfx/shader_value.h"
#include "engine/gfx/types.h"

namespace engine {

struct TextureState {
    std::uint64_t id = 0;  // 0: the screen or no texture
    int width = 0, height = 0, depthBits = 0;
    TextureFilter filter = TextureFilter::Bilinear;
    TextureWrap wrap = TextureWrap::Clamp;
};

struct DeviceEvent {
    enum class Kind {
        TemporaryGet,      // target: the target handed out; reused: it came from the pool
        TemporaryRelease,  // target
        TemporaryFree,     // target: freed after going unused
        TargetCreate,      // target (not from the pool)
        Discard,           // target: its contents dropped before this draw
        Clear,             // target
        Draw,              // target, shader, source (the _Texture), values
        Pass,              // target, shader, source, values (the material's, at the time)
    };
    Kind kind;
    TextureState target;
    TextureState source;
    std::string shader;
    std::vector<std::pair<std::string, ShaderValue>> values;
    std::vector<std::pair<std::string, TextureState>> textures;
    bool reused = false;
};

using PassLog = std::vector<DeviceEvent>;

}  // namespace engine
