#pragma once
// Colours are written in hexadecimal in scene files, rich-text tags and link markup: the value of
// one digit, either case, or -1 for anything else.
namespace engine {

constexpr int hexDigit(char32_t c) {
    if (c >= U'0' && c <= U'9') return int(c - U'0');
    if (c >= U'a' && c <= U'f') return int(c - U'a') + 10;
    if (c >= U'A' && c <= U'F') return int(c - U'A') + 10;
    return -1;
}

}  // namespace engine
