/*
 * Walks the chain of nested tables that a dotted path names, and stores bound functions in the
 * last one. Module::place reaches that table through pushModule, sets the function's entry in it,
 * then hands the overload set to the StateData of the Lua state.
 */
#include "engine/lua/bind/module.h"

#include <stdexcept>

#include "engine/lua/state_data.h"

namespace engine::lua {

void pushModule(lua_State* L, std::string_view path) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    std::size_t start = 0;
    while (start < path.size()) {
        auto dot = path.find('.', start);
        std::string part(
            path.substr(start, dot == std::string_view::npos ? path.npos : dot - start));
        if (part.empty()) throw std::logic_error("bad module path '" + std::string(path) + "'");
        lua_getfield(L, -1, part.c_str());
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            // lua_setfield consumes this copy, so the new table itself stays on top for the next
            // step.
            lua_pushvalue(L, -1);
            lua_setfield(L, -3, part.c_str());
        } else if (!lua_istable(L, -1)) {
            lua_pop(L, 2);
            throw std::logic_error("module path '" + std::string(path) + "': '" + part +
                                   "' is not a table");
        }
        // Dropping the parent keeps one table on the stack: for "a.b" it holds globals, then a,
        // then b.
        lua_remove(L, -2);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
}

void keepFunction(lua_State* L, std::unique_ptr<OverloadSet> set) {
    StateData::of(L).keep(std::move(set));
}

void Module::place(const std::string& name, std::unique_ptr<OverloadSet> set) {
    StateData& core = StateData::of(L_);
    pushModule(L_, path_);
    set->pushEntry(L_);
    lua_setfield(L_, -2, name.c_str());
    lua_pop(L_, 1);
    // Moved last, because pushEntry above still needs the set.
    core.keep(std::move(set));
}

}  // namespace engine::lua
