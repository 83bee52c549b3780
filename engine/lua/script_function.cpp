/*
 * Registers a script function in the Lua registry and keeps what a later call needs in one shared
 * block, so the inline call path in the header does few lookups. Calls made through that path come
 * here for the slower work: growing the stack, reading results, profiling and turning failures
 * into exceptions. The block also keeps the state's data alive, so its pointers into that data
 * stay valid after the state closes.
 */
#include "engine/lua/script_function.h"

#include <stdexcept>

#include "engine/lua/errors.h"
#include "engine/lua/state_data.h"
#include "engine/lua/value.h"

namespace engine::lua {

namespace {
// Restores the stack top on every way out.
struct TopGuard {
    lua_State* L;
    int top;
    ~TopGuard() { lua_settop(L, top); }
};
}  // namespace

ScriptFunction::Handle::~Handle() {
    // After an explicit release, luaL_ref may have given the same number to another value, so
    // dropping it again would free that value's reference.
    if (!released && stateData) stateData->drop(ref);
}

ScriptFunction ScriptFunction::fromStack(lua_State* L, int idx) {
    StateData& stateData = StateData::of(L);
    lua_pushvalue(L, idx);
    // Read before luaL_ref, which pops the copy.
    const std::uint64_t bits = stack::inPlace() ? stack::topSlot(L) : 0;
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    ScriptFunction f;
    f.h_ = std::make_shared<Handle>();
    f.h_->stateData = stateData.shared_from_this();
    f.h_->state = &stateData.L;
    f.h_->gate = &stateData.gate;
    f.h_->ref = ref;
    f.h_->bits = bits;
    f.h_->handler = stateData.traceback;
    return f;
}

bool ScriptFunction::valid() const {
    return h_ && !h_->released && h_->stateData->open();
}
bool ScriptFunction::released() const {
    return h_ && h_->released;
}

void ScriptFunction::release() {
    if (!h_ || h_->released) return;
    static lua_State* const kNoState = nullptr;
    h_->released = true;
    h_->state = &kNoState;
    if (lua_State* L = h_->stateData->L) luaL_unref(L, LUA_REGISTRYINDEX, h_->ref);
}

void ScriptFunction::push(lua_State* L) const {
    // L may be a coroutine, so the main threads are compared: a reference means nothing in another
    // state's registry.
    if (!valid() || StateData::of(L).L != h_->stateData->L) {
        lua_pushnil(L);
        return;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, h_->ref);
}

bool operator==(const ScriptFunction& a, const ScriptFunction& b) {
    if (a.h_ == b.h_) return true;
    if (!a.valid() || !b.valid() || a.h_->stateData != b.h_->stateData) return false;
    lua_State* L = a.h_->stateData->L;
    // Each fromStack makes a new reference, even for the same function, so the referenced values
    // are compared, not the numbers.
    lua_rawgeti(L, LUA_REGISTRYINDEX, a.h_->ref);
    lua_rawgeti(L, LUA_REGISTRYINDEX, b.h_->ref);
    bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
}

void ScriptFunction::unusable() const {
    if (!h_) throw std::logic_error("call of an empty script function");
    if (h_->released) throw std::logic_error("call of a released script function");
    throw std::logic_error("call of a script function whose script state is closed");
}

void ScriptFunction::grow(lua_State* L, int slots) {
    if (!lua_checkstack(L, slots)) throw std::runtime_error("script stack overflow");
}

void ScriptFunction::failed(const Call& c, int status) {
    std::size_t len = 0;
    const char* s = lua_tolstring(c.L, -1, &len);
    // Copied before the stack is cut, since Lua may collect the string once it is popped.
    std::string message = s ? std::string(s, len) : "error object is not a string";
    lua_settop(c.L, c.base);
    if (status == LUA_ERRMEM) throw ScriptError("not enough memory", {});
    throw ScriptError::fromHandlerMessage(message);
}

std::vector<Value> ScriptFunction::takeResults(const Call& c, int n) {
    TopGuard guard{c.L, c.base};
    std::vector<Value> results;
    results.reserve(std::size_t(n));
    // With base 3 and an own handler in slot 4, the results start at slot 5; with the resident
    // handler they start at 4.
    const int first = c.base + c.ownHandler + 1;
    for (int i = first; i < first + n; ++i) results.push_back(Value::fromStack(c.L, i));
    return results;
}

// A callback has no name of its own: the trace names it by its source and first line.
const char* ScriptFunction::callbackZone(lua_State* L, int idx) {
    lua_Debug ar{};
    lua_pushvalue(L, idx);
    // The ">" option pops the copy pushed above, leaving the stack as it was.
    lua_getinfo(L, ">S", &ar);
    return profile::intern(std::string("callback ") + ar.short_src + ":" +
                           std::to_string(ar.linedefined));
}

void ScriptFunction::runProfiled(const Call& c, int nargs, int nresults, const char* zone) {
    if (!zone) zone = callbackZone(c.L, -(nargs + 1));
    profile::Zone z(zone);
    profile::markScriptEntry();
    // With two arguments the function is at -3 and an own handler at -4.
    const int handler = c.ownHandler ? -(nargs + 2) : 1;
    if (int status = lua_pcall(c.L, nargs, nresults, handler); status != 0) failed(c, status);
}

std::vector<Value> ScriptFunction::call(std::span<const Value> args) const {
    return callWith(args);
}

}  // namespace engine::lua
