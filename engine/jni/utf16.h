#pragma once
// Text between the engine (UTF-8) and Java (UTF-16). JNI's own "UTF" functions speak modified
// UTF-8, which differs from UTF-8 for NUL and for every character outside the BMP, so the
// bridge converts through UTF-16 itself.
#include <string>
#include <string_view>

namespace engine {

// Each malformed UTF-8 sequence (bad lead or continuation byte, overlong form, surrogate code
// point, beyond U+10FFFF, cut short) becomes one U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);
// A lone surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);

}  // namespace engine
