#pragma once
// UTF-8 as the wire carries it: any malformed sequence becomes U+FFFD, one replacement per
// maximal ill-formed subpart, the way standard decoders do it.
#include <cstdint>
#include <string>
#include <string_view>

namespace Korvane::socket::utf8 {

// Whether `bytes` is well-formed UTF-8 (no surrogates, no overlong forms, nothing past U+10FFFF).
bool valid(std::string_view bytes);

// `bytes` with every ill-formed subpart replaced by EF BF BD.
std::string sanitize(std::string_view bytes);

// Decodes a run of wire bytes into text: `bytes` itself when well-formed, else sanitized.
inline std::string decode(const std::uint8_t* data, std::size_t n) {
    std::string_view v(reinterpret_cast<const char*>(data), n);
    return valid(v) ? std::string(v) : sanitize(v);
}

}  // namespace Korvane::socket::utf8
