#pragma once
// The byte-array object of the binding: bytes that the shell hands to scripts arrive as one of
// these (never as a Lua string). Scripts read its length (#b or b.Length), its bytes (b[1] ..
// b[#b], numbers 0..255, 1-based like a Lua string) and convert it with tostring(b) or
// b:ToString(), which give the bytes unchanged as a Lua string.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::lua {

class Bytes {
  public:
    Bytes() = default;
    explicit Bytes(std::vector<std::uint8_t> data) : data_(std::move(data)) {}
    explicit Bytes(std::string_view s) : data_(s.begin(), s.end()) {}

    const std::vector<std::uint8_t>& data() const { return data_; }
    std::vector<std::uint8_t>& data() { return data_; }
    int length() const { return int(data_.size()); }
    std::string toString() const { return std::string(data_.begin(), data_.end()); }

  private:
    std::vector<std::uint8_t> data_;
};

}  // namespace engine::lua
