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
    return ok;
}

}  // namespace

void check(lua_State* L) {
    static std::once_flag once;
    std::call_once(once, [L] { detail::gInPlace = confirm(L); });
}

}  // namespace engine::lua::stack
