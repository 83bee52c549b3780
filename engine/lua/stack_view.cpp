#include "engine/lua/stack_view.h"

#include <mutex>

namespace engine::lua::stack {

namespace {

// The stack top as read in place, or -1 when the two pointers cannot be a stack's bounds.
int topInPlace(lua_State* L) {
    const std::ptrdiff_t d =
        detail::field(L, detail::kTopOffset) - detail::field(L, detail::kBaseOffset);
    if (!detail::field(L, detail::kBaseOffset) || d < 0 ||
        d % std::ptrdiff_t(detail::kSlotSize) != 0)
        return -1;
    return int(d / std::ptrdiff_t(detail::kSlotSize));
}

bool topsAgree(lua_State* L) {
    return topInPlace(L) == lua_gettop(L);
}

// Same bits exactly for the same value, different bits for different ones, as Lua sees them.
bool slotsAgree(lua_State* L, int a, int b) {
    return (slot(L, a) == slot(L, b)) == (lua_rawequal(L, a, b) != 0);
}

// The stack's end read in place lies a little beyond the top, as far as lua_checkstack
// promised, and moves when it grows the stack.
bool roomAgrees(lua_State* L) {
    const auto room = [L] {
        return (detail::field(L, detail::kMaxStackOffset) - detail::field(L, detail::kTopOffset)) /
               std::ptrdiff_t(detail::kSlotSize);
    };
    if (!lua_checkstack(L, 16)) return false;
    const std::ptrdiff_t before = room();
    if (before <= 16 || before > 1'000'000 ||
        (detail::field(L, detail::kMaxStackOffset) - detail::field(L, detail::kBaseOffset)) %
                std::ptrdiff_t(detail::kSlotSize) !=
            0)
        return false;
    const int more = int(before) + 100;
    return lua_checkstack(L, more) && room() > more && fits(L, more);
}

// A number pushed in place is the number lua_pushnumber pushes.
bool numbersAgree(lua_State* L) {
    const int base = lua_gettop(L);
    bool ok = true;
    for (double d : {1.5, -0.0, 1e300, 7.0}) {
        lua_pushnumber(L, d);
        pushNumber(L, d);
        ok = ok && topsAgree(L) && lua_gettop(L) == base + 2 && slot(L, base + 1) == topSlot(L) &&
             lua_type(L, -1) == LUA_TNUMBER && lua_tonumber(L, -1) == d;
        lua_settop(L, base);
    }
    return ok;
}

bool integersAreNumbers(lua_State* L) {
    const int base = lua_gettop(L);
    bool ok = true;
    for (std::int64_t i : {std::int64_t(0), std::int64_t(7), std::int64_t(-3),
                           std::int64_t(1) << 40, -(std::int64_t(1) << 52)}) {
        lua_pushinteger(L, lua_Integer(i));
        ok = ok && topSlot(L) == std::bit_cast<std::uint64_t>(double(i));
        lua_settop(L, base);
    }
    return ok;
}

bool confirm(lua_State* L) {
    if (!kLuaJit || sizeof(void*) != 8) return false;
    const int base = lua_gettop(L);
    if (!lua_checkstack(L, 16)) return false;
    bool ok = true;
    for (int k = 0; k < 4 && ok; ++k) {
        ok = topsAgree(L);
        lua_pushnil(L);
    }
    lua_settop(L, base);
    ok = ok && topsAgree(L);
    if (ok) {
        lua_newtable(L);           // base + 1
        lua_pushvalue(L, -1);      // base + 2: the same table
        lua_newtable(L);           // base + 3: another
        lua_pushnumber(L, 1.5);    // base + 4
        lua_pushnumber(L, 1.5);    // base + 5: the same number
        lua_pushboolean(L, 0);     // base + 6
        lua_pushnil(L);            // base + 7
        lua_getglobal(L, "type");  // base + 8: a function
        ok = topsAgree(L) && topSlot(L) == slot(L, base + 8) && slotsAgree(L, base + 1, base + 2) &&
             slotsAgree(L, base + 1, base + 3) && slotsAgree(L, base + 4, base + 5) &&
             slotsAgree(L, base + 2, base + 4) && slotsAgree(L, base + 6, base + 7) &&
             slotsAgree(L, base + 3, base + 8) && slot(L, base + 1) != slot(L, base + 3) &&
             slot(L, base + 6) != slot(L, base + 7);
        lua_settop(L, base);
    }
    if (ok) {
        // A value pushed in place is the value itself, one slot higher.
        lua_newtable(L);
        const std::uint64_t table = topSlot(L);
        pushSlot(L, table);
        ok = topsAgree(L) && lua_gettop(L) == base + 2 && lua_rawequal(L, -1, -2) &&
             lua_istable(L, -1);
        lua_settop(L, base);
    }
    if (ok) {
        // Coroutines keep their bounds the same way.
        lua_State* co = lua_newthread(L);
        ok = topsAgree(co);
        lua_pushnil(co);
        lua_pushboolean(co, 1);
        ok = ok && topsAgree(co) && topSlot(co) == slot(co, 2) && slot(co, 1) != slot(co, 2);
        lua_settop(L, base);
    }
    if (ok) ok = roomAgrees(L) && numbersAgree(L);
    return ok;
}

}  // namespace

void check(lua_State* L) {
    static std::once_flag once;
    std::call_once(once, [L] {
        detail::gInPlace = confirm(L);
        detail::gIntegersAsNumbers = detail::gInPlace && integersAreNumbers(L);
    });
}

}  // namespace engine::lua::stack
