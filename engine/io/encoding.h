#pragma once
// Text encodings: UTF-8 as the system's own (engine/core/utf8.h), UTF-16 behind a byte-order
// mark, and GB2312 for texts that Chinese servers and tools still send.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine {

// Decodes a file or response body: a byte-order mark selects UTF-8, UTF-16 LE or UTF-16 BE
// (and is dropped); without one the bytes are UTF-8. Malformed input becomes U+FFFD, by the
// rule of engine/core/utf8.h.
std::string decodeText(std::span<const std::uint8_t> bytes);
std::string decodeText(std::string_view bytes);

std::string utf16ToUtf8(std::span<const std::uint8_t> bytes, bool bigEndian);

// GB2312 (EUC-CN) from UTF-8. A character that GB2312 lacks becomes `replacement` and the rest
// of the text converts as usual; malformed UTF-8 input counts as such a character.
std::string utf8ToGb2312(std::string_view text, std::string_view replacement = "?");
// UTF-8 from GB2312; a byte sequence that is not GB2312 becomes U+FFFD.
std::string gb2312ToUtf8(std::string_view gb);

}  // namespace engine
