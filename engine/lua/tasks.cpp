/*
 * Suspends Lua coroutines on engine waits and wakes them again. A script calls schedule from
 * inside a coroutine; that anchors the thread in the registry, records it in pending_ and starts
 * waitThenResume on the runner component. Once the wait ends, the entry is removed and resume
 * continues the coroutine, which may schedule its next wait at once. A serial number tells such a
 * new wait from the one just finished. stop and stopAll take entries out of pending_ before they
 * stop the frame tasks.
 */
#include "engine/lua/tasks.h"

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/lua/errors.h"
#include "engine/lua/state_data.h"

namespace engine::lua {

namespace {

// The message of the error on top of L, and L's traceback, through the runtime's handler.
void reportThreadError(StateData& stateData, lua_State* co, int ref, const char* where) {
    // A number is converted to text here, but a table or nil gives a null pointer, hence the fixed
    // text.
    std::size_t len = 0;
    const char* s = lua_tolstring(co, -1, &len);
    std::string text = s ? std::string(s, len) : "error object is not a string";
    std::string trace;
    lua_State* L = stateData.L;
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, stateData.threadTraceback);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushlstring(L, text.data(), text.size());
    // The handler gets the coroutine and the text. If it fails or returns no string, trace stays
    // empty and where is logged in its place.
    if (lua_pcall(L, 2, 1, 0) == 0 && lua_isstring(L, -1)) {
        trace = ScriptError::fromHandlerMessage(lua_tostring(L, -1)).traceback();
    }
    lua_settop(L, top);
    messageLog::exception(text, trace.empty() ? std::string(where) : trace);
}

}  // namespace

// Gives the coroutine's reference back once the frame task is over, however it ends.
struct Tasks::Release {
    std::shared_ptr<StateData> stateData;
    lua_State* co;
    int ref;
    std::uint64_t serial;
    bool pending = true;

    void forget() {
        if (!pending) return;
        pending = false;
        // The map is keyed by coroutine, so the entry found may belong to a later wait: a release
        // with serial 5 leaves an entry with serial 6 alone.
        auto& map = stateData->tasks->pending_;
        if (auto it = map.find(co); it != map.end() && it->second.serial == serial) map.erase(it);
    }
    ~Release() {
        forget();
        stateData->drop(ref);
    }
};

// The shared pointer keeps the StateData usable through the wait, even if the Lua state closes
// meanwhile. The registry reference is dropped only when release is destroyed, so the coroutine
// stays anchored while resume runs it.
Task Tasks::waitThenResume(std::shared_ptr<StateData> stateData, lua_State* co, int ref, Kind kind,
                           double amount, std::uint64_t serial) {
    Release release{stateData, co, ref, serial};
    switch (kind) {
        case Seconds:
            co_await waitSeconds(amount);
            break;
        case Frames:
            // The amount is cut to a whole number and raised to at least one: 2.9 waits two
            // frames, 0 waits one.
            for (int i = 0, n = std::max(1, int(amount)); i < n; ++i) co_await nextFrame();
            break;
        case FixedStep:
            co_await nextFixedStep();
            break;
        case EndOfFrame:
            co_await endOfFrame();
            break;
    }
    // The coroutine may wait again while it runs: that is a new pending entry.
    release.forget();
    if (stateData->open()) resume(*stateData, co, ref);
}

void Tasks::resume(StateData& stateData, lua_State* co, int ref) {
    // The coroutine may close the state: that waits until the resume is over.
    CallScope scope(stateData.gate);
    // No arguments are passed, so the script's yield returns nothing. Status 0 means the coroutine
    // finished, LUA_YIELD that it is suspended again.
    int status = lua_resume(co, 0);
    if (status == 0 || status == LUA_YIELD) return;
    reportThreadError(stateData, co, ref, "script task");
}

// Only starts the wait and does not yield, so the Lua caller must yield afterwards. The checks
// come before luaL_ref, so a refused wait leaves neither a reference nor an entry.
int Tasks::schedule(lua_State* L) {
    auto* self = static_cast<Tasks*>(lua_touserdata(L, lua_upvalueindex(1)));
    return guarded(L, [&] {
        int kind = int(lua_tointeger(L, 1));
        double amount = lua_tonumber(L, 2);
        if (kind < Seconds || kind > EndOfFrame) throw BindingError("unknown script task wait");
        if (!std::isfinite(amount)) throw BindingError("a script task wait needs a finite number");
        Component* runner = self->runner();
        if (!runner) throw BindingError("no component runs script tasks");
        // On a coroutine the pushed thread stays on the stack, where luaL_ref takes it as the
        // value to anchor.
        if (lua_pushthread(L)) {
            lua_pop(L, 1);
            throw BindingError(
                "a script task wait must be called inside a script task (a coroutine)");
        }
        int ref = luaL_ref(L, LUA_REGISTRYINDEX);
        auto serial = ++self->serial_;
        self->pending_[L] = {serial, {}};
        // Its first step only starts the wait.
        TaskRef task = runner->startTask(waitThenResume(self->stateData_.shared_from_this(), L, ref,
                                                        Kind(kind), amount, serial));
        // Looked up afresh, because the entry may have been removed or replaced while the task was
        // being started.
        if (auto it = self->pending_.find(L);
            it != self->pending_.end() && it->second.serial == serial)
            it->second.task = task;
        return 0;
    });
}

int Tasks::stop(lua_State* L) {
    auto* self = static_cast<Tasks*>(lua_touserdata(L, lua_upvalueindex(1)));
    lua_State* co = lua_tothread(L, 1);
    if (!co) return 0;
    return guarded(L, [&] {
        if (auto it = self->pending_.find(co); it != self->pending_.end()) {
            // The entry goes first: stopping may destroy the frame task, whose Release searches
            // pending_ too.
            TaskRef task = it->second.task;
            self->pending_.erase(it);
            task.stop();
        }
        return 0;
    });
}

// invoke(f, ...): calls f protected; an error goes to the message log with its traceback and
// the caller goes on. Used for frame handlers, so one failing handler does not stop the rest.
int Tasks::invoke(lua_State* L) {
    auto* self = static_cast<Tasks*>(lua_touserdata(L, lua_upvalueindex(1)));
    const int n = lua_gettop(L);
    // The handler goes below the function: f, a, b becomes handler, f, a, b, so its index is 1 and
    // n - 1 = 2 arguments are passed.
    lua_rawgeti(L, LUA_REGISTRYINDEX, self->stateData_.traceback);
    lua_insert(L, 1);
    if (lua_pcall(L, n - 1, 0, 1) == 0) return 0;
    return guarded(L, [&] {
        std::size_t len = 0;
        const char* s = lua_tolstring(L, -1, &len);
        auto e = ScriptError::fromHandlerMessage(s ? std::string(s, len) : "error");
        messageLog::exception(e.text(), e.traceback());
        return 0;
    });
}

void Tasks::install(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_newtable(L);
    for (auto [name, fn] : {std::pair{"schedule", &Tasks::schedule},
                            std::pair{"stop", &Tasks::stop}, std::pair{"invoke", &Tasks::invoke}}) {
        // The closures carry a bare pointer to this object, so they must not be called after it is
        // gone.
        lua_pushlightuserdata(L, this);
        lua_pushcclosure(L, fn, 1);
        lua_setfield(L, -2, name);
    }
    lua_setfield(L, -2, "runtime.native");
    lua_pop(L, 1);
}

void Tasks::stopAll() {
    // Moved out so that a Release running during the loop cannot erase from the map being walked.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& [co, p] : pending) p.task.stop();
}

}  // namespace engine::lua
