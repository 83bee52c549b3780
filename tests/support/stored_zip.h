#pragma once
// Writes a zip archive of stored (uncompressed) entries with exactly the names given, hostile
// ones included, without a zip tool: the tests that need one run where no tool can be started.
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/utf8_path.h"

namespace testing_support {

inline std::uint32_t crc32Of(const std::string& data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// entries: name and contents, in stored order. `path` is UTF-8.
inline void writeStoredZip(const std::string& path,
                           const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string out, central;
    auto u16 = [](std::string& s, unsigned v) {
        s += char(v & 0xFF);
        s += char((v >> 8) & 0xFF);
    };
    auto u32 = [&](std::string& s, std::uint32_t v) {
        u16(s, v & 0xFFFF);
        u16(s, v >> 16);
    };
    for (auto& [name, data] : entries) {
        const std::uint32_t offset = std::uint32_t(out.size()), crc = crc32Of(data);
        const auto size = std::uint32_t(data.size());
        u32(out, 0x04034b50);
        u16(out, 10), u16(out, 0), u16(out, 0), u16(out, 0), u16(out, 0x21);  // stored, 1980-01-01
        u32(out, crc), u32(out, size), u32(out, size);
        u16(out, unsigned(name.size())), u16(out, 0);
        out += name;
        out += data;
        u32(central, 0x02014b50);
        u16(central, 20), u16(central, 10), u16(central, 0), u16(central, 0), u16(central, 0),
            u16(central, 0x21);
        u32(central, crc), u32(central, size), u32(central, size);
        u16(central, unsigned(name.size())), u16(central, 0), u16(central, 0), u16(central, 0),
            u16(central, 0);
        u32(central, 0), u32(central, offset);
        central += name;
    }
    const auto centralAt = std::uint32_t(out.size());
    out += central;
    u32(out, 0x06054b50);
    u16(out, 0), u16(out, 0), u16(out, unsigned(entries.size())),
        u16(out, unsigned(entries.size()));
    u32(out, std::uint32_t(central.size())), u32(out, centralAt), u16(out, 0);
    std::ofstream f(engine::pathFromUtf8(path), std::ios::binary);
    f.write(out.data(), std::streamsize(out.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace testing_support
