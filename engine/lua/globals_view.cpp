#include "engine/lua/globals_view.h"

#include <mutex>

namespace engine::lua::globals {

namespace {

Spot findIn(const char* t, std::uint64_t key) {
    Spot s;
    s.table = t;
    s.nodes = detail::field(t, detail::kNodeOffset);
    s.mask = detail::load32(t + detail::kMaskOffset);
    if (!s.nodes) return {};
    for (std::size_t i = 0; i <= s.mask; ++i) {
        const char* n = s.nodes + i * detail::kNodeSize;
        if (detail::load(n + detail::kKeyOffset) == key) {
            s.node = n;
            s.key = key;
            return s;
        }
    }
    return {};
}

// Whether the table at idx (a table with a hash part) is read in place as Lua reads it: every
// one of its string keys found in its nodes beside its value, a key it lacks found nowhere.
bool tableAgrees(lua_State* L, int idx, const char* const* keys, int n, const char* absent) {
    const char* t = static_cast<const char*>(lua_topointer(L, idx));
    const std::uint32_t mask = detail::load32(t + detail::kMaskOffset);
    if (!detail::field(t, detail::kNodeOffset) || mask == 0 || mask > (1u << 24) ||
        (mask & (mask + 1)) != 0)
        return false;
    bool ok = true;
    for (int i = 0; i < n && ok; ++i) {
        lua_pushstring(L, keys[i]);
        const std::uint64_t key = stack::topSlot(L);
        lua_rawget(L, idx);
        const Spot s = findIn(t, key);
        ok = s.node && detail::load(s.node) == stack::topSlot(L);
        lua_pop(L, 1);
    }
    lua_pushstring(L, absent);
    ok = ok && !findIn(t, stack::topSlot(L)).node;
    lua_pop(L, 1);
    return ok;
}

bool confirm(lua_State* L) {
    if (!stack::inPlace() || !lua_checkstack(L, 8)) return false;
    const int base = lua_gettop(L);
    // The globals of the main thread and of a coroutine are where env says.
    bool ok = detail::field(L, detail::kEnvOffset) == lua_topointer(L, LUA_GLOBALSINDEX);
    lua_State* co = lua_newthread(L);
    ok = ok && detail::field(co, detail::kEnvOffset) == lua_topointer(co, LUA_GLOBALSINDEX);
    lua_settop(L, base);
    if (ok) {
        static const char* const keys[] = {"globals_probe_a", "globals_probe_b", "x", "type"};
        lua_newtable(L);
        const int t = lua_gettop(L);
        lua_getglobal(L, "type");
        lua_setfield(L, t, "globals_probe_a");
        lua_newtable(L);
        lua_setfield(L, t, "globals_probe_b");
        lua_pushnumber(L, 2.5);
        lua_setfield(L, t, "x");
        lua_pushboolean(L, 1);
        lua_setfield(L, t, "type");
        ok = tableAgrees(L, t, keys, 4, "globals_probe_absent") &&
             tableAgrees(L, LUA_GLOBALSINDEX, keys + 3, 1, "globals_probe_absent");
        lua_settop(L, base);
    }
    return ok;
}

}  // namespace

void check(lua_State* L) {
    static std::once_flag once;
    std::call_once(once, [L] { detail::gInPlace = confirm(L); });
}

Spot find(lua_State* L, std::uint64_t key) {
    return findIn(detail::field(L, detail::kEnvOffset), key);
}

}  // namespace engine::lua::globals
