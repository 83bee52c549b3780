// Calls by name: what a name holds is looked up on every call, so a script that assigns another
// function to the name (or anything else) is heard at once. The name's Lua string is kept in the
// registry and the globals are read raw, so the common case runs no script code and makes no
// string; under stack::inPlace() the function found is told from the last one by its slot bits.

#include "engine/core/log.h"
#include "engine/lua/globals_view.h"
#include "engine/lua/state.h"
#include "engine/lua/state_data.h"

namespace engine::lua {

namespace {

// Walks a dotted name from the globals as a script's own indexing would (metamethods
// included); a part that is not a table ends the walk with nil. Argument: the name.
int walkName(lua_State* L) {
    std::size_t len = 0;
    const char* s = lua_tolstring(L, 1, &len);
    const std::string_view name(s, len);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    for (std::size_t start = 0;;) {
        const auto dot = name.find('.', start);
        const auto part = name.substr(start, dot == std::string_view::npos ? dot : dot - start);
        lua_pushlstring(L, part.data(), part.size());
        lua_gettable(L, -2);
        lua_remove(L, -2);
        if (dot == std::string_view::npos) return 1;
        if (!lua_istable(L, -1)) {
            lua_pushnil(L);
            return 1;
        }
        start = dot + 1;
    }
}

}  // namespace

const char* State::zoneOf(Named& e) {
    if (!e.zone) e.zone = profile::intern(e.name);
    return e.zone;
}

// Whether the names table rests in slot 2 (only where the resident handler serves the call).
inline bool State::namesResident(lua_State* L, ScriptFunction::Place place) const {
    return stack::inPlace() && place.own == 0 && place.base >= 2 &&
           stack::slot(L, 2) == residentNames_;
}

inline State::Named& State::named(std::string_view name) {
    if (recent_ && detail::sameText(recent_->name, name)) [[likely]]
        return *recent_;
    return namedSlowly(name);
}

State::Named& State::namedSlowly(std::string_view name) {
    auto it = named_.find(name);
    if (it == named_.end()) {
        it = named_.emplace(std::string(name), Named{}).first;
        Named& e = it->second;
        e.name = std::string(name);
        if (name.find('.') == std::string_view::npos) {
            lua_State* L = this->L();
            lua_rawgeti(L, LUA_REGISTRYINDEX, names_);
            lua_pushlstring(L, name.data(), name.size());
            e.index = int(lua_objlen(L, -2)) + 1;
            lua_pushvalue(L, -1);
            lua_rawseti(L, -3, e.index);
            if (stack::inPlace()) e.keyBits = stack::topSlot(L);
            e.key = luaL_ref(L, LUA_REGISTRYINDEX);
            lua_pop(L, 1);
        }
    }
    recent_ = &it->second;
    return it->second;
}

// Pushes what a plain name holds in the globals, read raw: no script code runs. Where the node
// of the name in the globals was found before and still holds the function found last time,
// that function (which its handle keeps alive) is pushed as it is (globals_view.h). Otherwise the
// name is read: the same bits as the function found last time are that function (the bits carry the
// value's type). When the globals hold nothing under the name, their __index (if any) may still
// give a function: Unknown, and nothing stays pushed. `keep`: a function found is kept as the
// name's handle. The names table may rest in slot 2 (namesResident). `nargs`: the arguments
// to be pushed after the function found, for which room was made before; keeping a function
// may run the collector, so that road makes it again (ScriptFunction::keepRoom).
inline State::Found State::findRaw(Named& e, lua_State* L, bool keep, ScriptFunction::Place place,
                                   int nargs) {
    if (e.key == LUA_NOREF) return Found::Unknown;
    // The node holding those bits now is proof enough: the globals keep that value alive.
    if (globals::inPlace() && globals::holds(L, e.spot, e.bits)) [[likely]] {
        stack::pushSlot(L, e.bits);
        return Found::Function;
    }
    if (namesResident(L, place))
        lua_rawgeti(L, 2, e.index);
    else
        lua_rawgeti(L, LUA_REGISTRYINDEX, e.key);
    lua_rawget(L, LUA_GLOBALSINDEX);
    Found found = Found::Function;
    if (!stack::inPlace() || !e.fn.h_ || stack::topSlot(L) != e.bits) found = classify(e, L, keep);
    if (found == Found::Function) {
        spotAgain(e, L);
        ScriptFunction::keepRoom(L, nargs);
    }
    return found;
}

// After a raw read found the function on top: where it rests in the globals, for the next
// calls (a scan of the globals' nodes, once per name and node array).
void State::spotAgain(Named& e, lua_State* L) {
    if (!globals::inPlace() || !e.fn.h_ || e.fn.h_->released || stack::topSlot(L) != e.bits) return;
    e.spot = globals::find(L, e.keyBits);
}

State::Found State::classify(Named& e, lua_State* L, bool keep) {
    const int type = lua_type(L, -1);
    if (type == LUA_TFUNCTION) {
        if (keep || stack::inPlace()) remember(e, L);
        return Found::Function;
    }
    lua_pop(L, 1);
    if (type != LUA_TNIL || !lua_getmetatable(L, LUA_GLOBALSINDEX)) return Found::Missing;
    lua_pop(L, 1);
    return Found::Unknown;
}

// The walk runs script code (__index), so it is protected, inside the call it prepares (the
// caller's CallScope): an error in it is a script error of the caller, errfunc the traceback
// handler already placed for the call. The script code may close the state, and with it forget
// e: then nothing of e is touched and the answer is Unknown. A function found stays pushed.
State::Found State::findThroughMetamethods(Named& e, lua_State* L, int errfunc, bool keep) {
    if (walker_ == LUA_NOREF) {
        lua_pushcfunction(L, &walkName);
        walker_ = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, walker_);
    lua_pushlstring(L, e.name.data(), e.name.size());
    if (int status = lua_pcall(L, 1, 1, errfunc); status != 0) {
        std::size_t len = 0;
        const char* s = lua_tolstring(L, -1, &len);
        std::string message = s ? std::string(s, len) : "error object is not a string";
        lua_pop(L, 1);
        if (status == LUA_ERRMEM) throw ScriptError("not enough memory", {});
        throw ScriptError::fromHandlerMessage(message);
    }
    if (!isOpen()) return Found::Unknown;
    if (lua_isfunction(L, -1)) {
        if (keep || stack::inPlace()) remember(e, L);
        return Found::Function;
    }
    lua_pop(L, 1);
    return Found::Missing;
}

// Keeps the function on top as the name's: its handle, and its bits for the next check.
void State::remember(Named& e, lua_State* L) {
    if (stack::inPlace()) {
        if (!e.fn.h_ || e.bits != stack::topSlot(L) || !e.fn.valid()) {
            e.fn = ScriptFunction::fromStack(L, -1);
            e.bits = stack::topSlot(L);
        }
    } else if (!e.fn.valid()) {
        e.fn = ScriptFunction::fromStack(L, -1);
    } else {
        e.fn.push(L);
        if (!lua_rawequal(L, -1, -2)) e.fn = ScriptFunction::fromStack(L, -2);
        lua_pop(L, 1);
    }
}

void State::reportMissing(Named& e) {
    if (e.reported) return;
    e.reported = true;
    messageLog::warning("script function '" + e.name + "' does not exist");
}

ScriptFunction State::function(std::string_view name) {
    if (!isOpen()) return {};
    Named& e = named(name);
    lua_State* L = this->L();
    CallGate& gate = stateData_->gate;
    const auto place = ScriptFunction::placeHandler(L, gate, stateData_->traceback);
    Found found = findRaw(e, L, true, place, 0);
    if (found == Found::Unknown) {
        if (gate.depth >= CallGate::kMaxDepth) {
            lua_settop(L, place.base);
            nestedTooDeeply();
        }
        // The stack goes back before the scope ends: that may close the state.
        CallScope scope(gate);
        try {
            found = findThroughMetamethods(e, L, place.own ? place.base + 1 : 1, true);
        } catch (...) {
            lua_settop(L, place.base);
            throw;
        }
        lua_settop(L, place.base);
        if (found == Found::Unknown) return {};  // closed meanwhile
    } else {
        // A handle given out before may have been released since; the function is on top.
        if (found == Found::Function && !e.fn.valid()) remember(e, L);
        lua_settop(L, place.base);
    }
    if (found == Found::Function) return e.fn;
    reportMissing(e);
    return {};
}

std::optional<std::vector<Value>> State::callSlowly(std::string_view name,
                                                    std::span<const Value> args) {
    StateData& stateData = *stateData_;
    lua_State* L = stateData.L;
    if (!L || stateData.gate.closing) [[unlikely]]
        return std::nullopt;
    Named& e = named(name);
    const int nargs = int(args.size());
    ScriptFunction::makeRoom(L, nargs);
    const auto place = ScriptFunction::placeHandler(L, stateData.gate, stateData.traceback);
    const Found found = findRaw(e, L, false, place, nargs);
    if (found != Found::Function) [[unlikely]]
        return callFound(e, place, args, found);
    if (stateData.gate.depth >= CallGate::kMaxDepth) [[unlikely]] {
        lua_settop(L, place.base);
        nestedTooDeeply();
    }
    const ScriptFunction::Call c(L, place.base, place.own, stateData.gate);
    return finishCall(c, e, args);
}

// callFunction for a name that the raw read did not settle: missing, or one to find through
// the globals' __index (dotted names always are).
std::optional<std::vector<Value>> State::callFound(Named& e, ScriptFunction::Place place,
                                                   std::span<const Value> args, Found found) {
    lua_State* L = stateData_->L;
    CallGate& gate = stateData_->gate;
    if (found == Found::Missing) {
        lua_settop(L, place.base);
        reportMissing(e);
        return std::nullopt;
    }
    if (gate.depth >= CallGate::kMaxDepth) {
        lua_settop(L, place.base);
        nestedTooDeeply();
    }
    // From here on the call counts as running: the name's __index, which runs first, may close
    // the state, which then waits until the call is over.
    const ScriptFunction::Call c(L, place.base, place.own, gate);
    try {
        found = findThroughMetamethods(e, L, place.own ? place.base + 1 : 1, false);
    } catch (...) {
        lua_settop(L, place.base);
        throw;
    }
    if (found != Found::Function) {
        lua_settop(L, place.base);
        if (found == Found::Missing) reportMissing(e);
        return std::nullopt;
    }
    const int nargs = int(args.size());
    try {
        ScriptFunction::keepRoom(L, nargs);  // the walk ran script code
    } catch (...) {
        lua_settop(L, place.base);
        throw;
    }
    return finishCall(c, e, args);
}

}  // namespace engine::lua
