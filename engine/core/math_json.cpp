// Scene and template files set vector, colour and rotation fields through these. A file written
// by hand is the common case, so both the named form and the short array form are read, and
// every mistake names the type that was expected.
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "engine/core/hex_digit.h"
#include "engine/core/math.h"
#include "engine/core/matrix.h"

namespace engine {

namespace {

using Json = nlohmann::json;

// Puts the rejected value itself in the message. Being noreturn, it lets callers carry on after a
// failed check without an else.
[[noreturn]] void fail(const char* type, const char* form, const Json& j) {
    throw std::invalid_argument(std::string("expected a ") + type + " (" + form + "), got " +
                                j.dump());
}

// The type test comes before the conversion so that true or "1" is rejected instead of being
// coerced or raising the library's own error.
float number(const Json& j, const char* type, const char* form) {
    if (!j.is_number()) fail(type, form, j);
    return j.get<float>();
}

// Reads `members` from an object (missing ones keep their value; unknown keys are a mistake,
// since a misspelt member would otherwise be dropped without a word) or from an array of
// exactly as many numbers.
template <std::size_t N>
void readMembers(const Json& j, const char* type, const char* form, const char* const (&names)[N],
                 float* const (&members)[N]) {
    if (j.is_array()) {
        // Checked before the loop, so j[i] stays in range and a short array is refused instead of
        // leaving the last members unset.
        if (j.size() != N) fail(type, form, j);
        for (std::size_t i = 0; i < N; ++i) *members[i] = number(j[i], type, form);
        return;
    }
    if (!j.is_object()) fail(type, form, j);
    for (auto& [key, value] : j.items()) {
        // Names absent from the object are never visited, which is how their members keep their
        // value.
        std::size_t i = 0;
        while (i < N && key != names[i]) ++i;
        if (i == N) fail(type, form, j);
        *members[i] = number(value, type, form);
    }
}

constexpr const char* kColorForm =
    R"({"r", "g", "b", "a"}, [r, g, b, a], "#rrggbb" or "#rrggbbaa")";

// Takes a string value, which from_json tests for first. "#ff8000" gives 1, 128 / 255 (about
// 0.502), 0 and, with no alpha digits, an alpha of 1.
Color parseHex(const Json& j) {
    const auto& s = j.get_ref<const std::string&>();
    if (s.size() != 7 && s.size() != 9) fail("colour", kColorForm, j);
    if (s[0] != '#') fail("colour", kColorForm, j);
    float ch[4] = {0, 0, 0, 1};
    // Digit pair i starts at i * 2 + 1, after the '#'. Seven characters end the loop after i = 2,
    // so ch[3] keeps its 1; nine let i = 3 read the alpha.
    for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) {
        int hi = hexDigit(static_cast<unsigned char>(s[i * 2 + 1])),
            lo = hexDigit(static_cast<unsigned char>(s[i * 2 + 2]));
        if (hi < 0 || lo < 0) fail("colour", kColorForm, j);
        ch[i] = float(hi * 16 + lo) / 255.0f;
    }
    return {ch[0], ch[1], ch[2], ch[3]};
}

}  // namespace

void to_json(Json& j, const Vector2& v) {
    j = Json{{"x", v.x}, {"y", v.y}};
}
void from_json(const Json& j, Vector2& v) {
    readMembers(j, "Vector2", R"({"x", "y"} or [x, y])", {"x", "y"}, {&v.x, &v.y});
}

void to_json(Json& j, const Vector3& v) {
    j = Json{{"x", v.x}, {"y", v.y}, {"z", v.z}};
}
void from_json(const Json& j, Vector3& v) {
    readMembers(j, "Vector3", R"({"x", "y", "z"} or [x, y, z])", {"x", "y", "z"},
                {&v.x, &v.y, &v.z});
}

void to_json(Json& j, const Vector4& v) {
    j = Json{{"x", v.x}, {"y", v.y}, {"z", v.z}, {"w", v.w}};
}
void from_json(const Json& j, Vector4& v) {
    readMembers(j, "Vector4", R"({"x", "y", "z", "w"} or [x, y, z, w])", {"x", "y", "z", "w"},
                {&v.x, &v.y, &v.z, &v.w});
}

// Written as floats instead of hex, since two digits a channel would lose values outside 0 to 1
// and those between steps of 1 / 255.
void to_json(Json& j, const Color& c) {
    j = Json{{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}};
}
void from_json(const Json& j, Color& c) {
    if (j.is_string()) {
        // A string replaces all four channels, so "#rrggbb" sets alpha to 1 whatever c held, while
        // the object form leaves an unlisted channel alone.
        c = parseHex(j);
        return;
    }
    readMembers(j, "colour", kColorForm, {"r", "g", "b", "a"}, {&c.r, &c.g, &c.b, &c.a});
}

void to_json(Json& j, const Rect& r) {
    j = Json{{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}};
}
void from_json(const Json& j, Rect& r) {
    readMembers(j, "Rect", R"({"x", "y", "width", "height"} or [x, y, width, height])",
                {"x", "y", "width", "height"}, {&r.x, &r.y, &r.width, &r.height});
}

void to_json(Json& j, const Quaternion& q) {
    j = Json{{"x", q.x}, {"y", q.y}, {"z", q.z}, {"w", q.w}};
}
void from_json(const Json& j, Quaternion& q) {
    constexpr const char* form = R"({"x", "y", "z", "w"}, [x, y, z, w] or {"euler": [x, y, z]})";
    if (j.is_object() && j.contains("euler")) {
        // The angles stand alone: mixing them with x, y, z or w is refused.
        if (j.size() != 1) fail("Quaternion", form, j);
        // Starts at zero, so {"euler": {"y": 90}} is a turn of 90 degrees about y alone.
        Vector3 degrees;
        readMembers(j["euler"], "Quaternion", form, {"x", "y", "z"},
                    {&degrees.x, &degrees.y, &degrees.z});
        q = Quaternion::euler(degrees);
        return;
    }
    readMembers(j, "Quaternion", form, {"x", "y", "z", "w"}, {&q.x, &q.y, &q.z, &q.w});
}

// The array is written flat in storage order, so a translation sits at indices 12 to 14.
void to_json(Json& j, const Matrix4x4& m) {
    j = Json(m.m);
}
void from_json(const Json& j, Matrix4x4& m) {
    constexpr const char* form = "16 numbers, column by column";
    if (!j.is_array() || j.size() != 16) fail("Matrix4x4", form, j);
    for (std::size_t i = 0; i < 16; ++i) m.m[i] = number(j[i], "Matrix4x4", form);
}

}  // namespace engine
