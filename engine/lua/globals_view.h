#pragma once
// Where a name's value rests in a thread's globals table, read in place under LuaJIT.
//
// A call by name looks up what the name holds on every call. Through the Lua C interface that is
// a read of the name's string and a raw get from the globals: two calls into the interpreter's
// library and a hash search, which together cost more than the rest of the call adds to a call
// through a kept reference. LuaJIT keeps a thread's globals table as a pointer in its lua_State,
// and a table's hash part as an array of nodes that each hold a value and its key in 8 bytes
// apiece; a node that holds a key keeps it until the array is replaced when the table grows. So
// once the node of a name is known, whether the name still holds the same value is three loads
// and three comparisons. That layout is not part of LuaJIT's public interface either: check()
// confirms it on a real state before anything relies on it (only where stack::inPlace() holds);
// where it does not hold, every lookup goes through the C interface.
//
// Main thread only, like everything else that touches a Lua state.
#include <cstdint>
#include <cstring>

#include "engine/lua/lua_api.h"
#include "engine/lua/stack_view.h"

namespace engine::lua::globals {

namespace detail {
// 64-bit LuaJIT (GC64): lua_State's env, a table's node array and hash mask, and a node's parts.
inline constexpr std::size_t kEnvOffset = 0x48;
inline constexpr std::size_t kNodeOffset = 0x28;
inline constexpr std::size_t kMaskOffset = 0x34;
inline constexpr std::size_t kNodeSize = 24;
inline constexpr std::size_t kKeyOffset = 8;
// Whether check() confirmed the layout above.
inline bool gInPlace = false;

using stack::detail::field;
inline std::uint64_t load(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline std::uint32_t load32(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
}  // namespace detail

// Confirms the layout on L (a state's main thread with room on its stack, after stack::check)
// once per process; leaves L's stack and globals as they were.
void check(lua_State* L);
inline bool inPlace() {
    return detail::gInPlace;
}

// The node of one key in one node array of one globals table, as found by find().
struct Spot {
    const char* table = nullptr;
    const char* nodes = nullptr;
    std::uint32_t mask = 0;
    const char* node = nullptr;
    std::uint64_t key = 0;
};

// Where the key with the slot bits `key` (a string kept alive by the caller) rests in L's
// globals now; an empty spot when it is in none of their nodes. Scans the node array: for when
// a spot is not known yet or no longer holds. Only when inPlace().
Spot find(lua_State* L, std::uint64_t key);

// Whether L's globals still hold the value with the slot bits `value` under the spot's key.
inline bool holds(lua_State* L, const Spot& s, std::uint64_t value) {
    const char* t = detail::field(L, detail::kEnvOffset);
    return s.node && t == s.table && detail::field(t, detail::kNodeOffset) == s.nodes &&
           detail::load32(t + detail::kMaskOffset) == s.mask &&
           detail::load(s.node + detail::kKeyOffset) == s.key && detail::load(s.node) == value;
}

}  // namespace engine::lua::globals
