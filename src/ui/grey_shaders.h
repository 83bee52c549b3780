#pragma once
// The grey variants of the canvas's two UI shaders: the image drawn as its luma (BT.601 weights
// of the tinted colour) with its alpha kept; the split-alpha one reads alpha from _AlphaTex.
namespace engine {
class Device;
}

namespace Korvane::ui {

inline constexpr const char* kGreyShader = "VARNO/UI/Default_Gray";
inline constexpr const char* kGreyETCShader = "VARNO/UI/DefaultETC1_Gray";

// Registers both on `device` unless it has them already.
void registerGreyShaders(engine::Device& device);

}  // namespace Korvane::ui
