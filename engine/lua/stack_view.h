#pragma once
// A thread's stack top and the raw contents of its slots, read in place under LuaJIT.
//
// Every call from C++ into a script asks the stack two questions: where its top is (to count
// the results) and whether the traceback handler rests in the bottom slot. Through the Lua C
// interface each is a call into the interpreter's library, and next to a whole call of a short
// script function (about 27 ns on the development machine) each such call costs 10-20% of it:
// the two questions alone cost more than a call from C++ may add. LuaJIT keeps a thread's
// stack bounds as two pointers in its lua_State and every stack slot in 8 bytes, so both
// answers are a load away. That layout is not part of LuaJIT's public interface, so check()
// confirms it against lua_gettop and lua_rawequal on a real state before anything relies on
// it; where it does not hold (another build of the interpreter, PUC Lua) every read goes
// through the C interface instead, with the same answers.
//
// A call's own pushes (its function, numbers) are stores of the same kind: next to the call of
// a short script function a push through the C interface costs a few percent of it each.
//
// Main thread only, like everything else that touches a Lua state; the readings are valid at
// the C interface boundary, where the interpreter keeps the bounds up to date.
#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/lua/lua_api.h"

namespace engine::lua::stack {

namespace detail {
// Where a 64-bit LuaJIT (GC64, the default on x64 and ARM64) keeps a thread's stack base and
// top inside lua_State.
inline constexpr std::size_t kBaseOffset = 0x20;
inline constexpr std::size_t kTopOffset = 0x28;
// The end of the stack's usable part: a push that would reach it grows the stack first.
inline constexpr std::size_t kMaxStackOffset = 0x30;
inline constexpr std::size_t kSlotSize = 8;
// Whether check() confirmed the layout above.
inline bool gInPlace = false;
// Whether the interpreter keeps an integer as the double of the same value (LuaJIT builds
// with dual numbers keep small integers tagged as integers instead).
inline bool gIntegersAsNumbers = false;

// The pointer held at `offset` into an interpreter object (a lua_State, a table).
inline const char* field(const void* object, std::size_t offset) {
    const char* p;
    std::memcpy(&p, static_cast<const char*>(object) + offset, sizeof p);
    return p;
}
}  // namespace detail

// Confirms the in-place layout on L (a state's main thread with room on its stack) once per
// process; leaves L's stack as it was.
void check(lua_State* L);
inline bool inPlace() {
    return detail::gInPlace;
}

// lua_gettop.
inline int top(lua_State* L) {
    if (detail::gInPlace) [[likely]]
        return int((reinterpret_cast<std::uintptr_t>(detail::field(L, detail::kTopOffset)) -
                    reinterpret_cast<std::uintptr_t>(detail::field(L, detail::kBaseOffset))) /
                   detail::kSlotSize);
    return lua_gettop(L);
}

// The raw contents of slot idx (1 <= idx <= top(L)), or of the topmost slot (top(L) >= 1). Two
// slots that hold objects (functions, tables, ...) have the same bits exactly when they hold
// the same object. Only when inPlace().
inline std::uint64_t slot(lua_State* L, int idx) {
    std::uint64_t bits;
    std::memcpy(&bits,
                detail::field(L, detail::kBaseOffset) + std::size_t(idx - 1) * detail::kSlotSize,
                sizeof bits);
    return bits;
}
inline std::uint64_t topSlot(lua_State* L) {
    std::uint64_t bits;
    std::memcpy(&bits, detail::field(L, detail::kTopOffset) - detail::kSlotSize, sizeof bits);
    return bits;
}

// Pushes the value whose slot bits are `bits`, as lua_pushvalue of a slot holding it would: for
// a value that is alive and that the caller holds elsewhere (a stack push needs no write
// barrier). Room on the stack as for any push. Only when inPlace().
inline void pushSlot(lua_State* L, std::uint64_t bits) {
    char* top;
    std::memcpy(&top, reinterpret_cast<const char*>(L) + detail::kTopOffset, sizeof top);
    std::memcpy(top, &bits, sizeof bits);
    top += detail::kSlotSize;
    std::memcpy(reinterpret_cast<char*>(L) + detail::kTopOffset, &top, sizeof top);
}

// Whether n more values can be pushed in place without growing the stack (lua_checkstack makes
// this true). Only when inPlace().
inline bool fits(lua_State* L, int n) {
    return detail::field(L, detail::kMaxStackOffset) - detail::field(L, detail::kTopOffset) >
           std::ptrdiff_t(n) * std::ptrdiff_t(detail::kSlotSize);
}

// lua_pushnumber in place, into room made before (fits). A NaN goes through the interpreter,
// which gives every NaN the one form that cannot be mistaken for a tagged value. Only when
// inPlace().
inline void pushNumber(lua_State* L, double d) {
    if (d == d) [[likely]]
        pushSlot(L, std::bit_cast<std::uint64_t>(d));
    else
        lua_pushnumber(L, d);
}
// Whether lua_pushinteger pushes the same bits as lua_pushnumber of the same value, so that an
// integer may be pushed in place as its double. Only when inPlace().
inline bool integersAsNumbers() {
    return detail::gIntegersAsNumbers;
}

}  // namespace engine::lua::stack
