/*
 * Converts colours between float and 8-bit channels and builds the printable text of the value
 * types, each toText handing its own pattern to one shared helper.
 */
#include "engine/core/math.h"

#include <algorithm>
#include <cstdio>

namespace engine {

namespace {
// The clamp comes before the narrowing cast, so 1.2 gives 255 instead of wrapping; 0.5 becomes
// 127.5 and rounds to 128.
std::uint8_t channel8(float v) {
    return std::uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Arguments the pattern does not use are ignored by snprintf; text beyond 127 characters is cut.
std::string format(const char* f, float a, float b, float c = 0, float d = 0) {
    char text[128];
    std::snprintf(text, sizeof text, f, double(a), double(b), double(c), double(d));
    return text;
}
}  // namespace

Color32 toColor32(Color c) {
    return {channel8(c.r), channel8(c.g), channel8(c.b), channel8(c.a)};
}

Color toColor(Color32 c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

std::string toText(const Vector2& v) {
    return format("(%.2f, %.2f)", v.x, v.y);
}
std::string toText(const Vector3& v) {
    return format("(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
}
std::string toText(const Vector4& v) {
    return format("(%.2f, %.2f, %.2f, %.2f)", v.x, v.y, v.z, v.w);
}
std::string toText(const Color& c) {
    return format("RGBA(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a);
}
std::string toText(const Rect& r) {
    return format("(x:%.2f, y:%.2f, width:%.2f, height:%.2f)", r.x, r.y, r.width, r.height);
}

}  // namespace engine
