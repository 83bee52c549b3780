#pragma once
// The byte-array object of the binding: bytes that the shell hands to scripts arrive as one of
// these (never as a Lua string). Scripts read its length (#b or b.Length), its bytes (b[1] ..
// b[#b], numbers 0..255, 1-based like a Lua string), change a byte (b[i] = v) and convert it with
// tostring(b) or b:ToString(), which give the bytes unchanged as a Lua string; engine.Bytes.New(s)
// makes one from a string.
//
// Under LuaJIT the object is an FFI value, so that scripts make and read byte arrays inside
// compiled code (a packet built, taken out and sent never leaves the trace); under PUC Lua it is a
// bound object of class Bytes. Scripts see the same members either way; C++ reaches both through
// pushBytes and bytesObjectAt.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lua/lua_api.h"

namespace engine::lua {

// Bytes held on the C++ side (a Value, the bound object under PUC Lua).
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

// Makes engine.Bytes and the object's members in a new state.
void installBytes(lua_State* L);

// Pushes a new byte-array object holding a copy of `bytes`.
void pushBytes(lua_State* L, std::span<const std::uint8_t> bytes);

// The bytes of the byte-array object at idx, in place: valid while that value is alive. nullopt
// for every other value, a Lua string included.
std::optional<std::span<std::uint8_t>> bytesObjectAt(lua_State* L, int idx);

// The class name scripts see in messages.
inline constexpr std::string_view kBytesClassName = "engine.Bytes";

// Texts of the byte-array object's own errors.
std::string byteIndexError(std::int64_t index, std::size_t length);
std::string byteValueError();

}  // namespace engine::lua
