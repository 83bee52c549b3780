#include "engine/lua/state.h"

#include <stdexcept>

#include "engine/core/log.h"
#include "engine/lua/classes/engine_module.h"
#include "engine/lua/debug_hooks.h"
#include "engine/lua/errors.h"
#include "engine/lua/finalizers.h"
#include "engine/lua/native_pressure.h"
#include "engine/lua/stack_view.h"
#include "engine/lua/state_data.h"
#include "engine/lua/tasks.h"
#include "engine/platform/platform.h"
#include "engine/platform/utf8_path.h"

namespace engine::lua {

namespace {

// print() writes one plain message: the arguments converted by tostring, tab-separated. The
// line is built on the Lua stack, so a failing __tostring leaves no C++ object behind.
int printToLog(lua_State* L) {
    const int n = lua_gettop(L);
    if (!lua_checkstack(L, 2 * n + 2)) return luaL_error(L, "too many arguments to 'print'");
    lua_getglobal(L, "tostring");
    const int tostring = n + 1;
    for (int i = 1; i <= n; ++i) {
        if (i > 1) lua_pushliteral(L, "\t");
        lua_pushvalue(L, tostring);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (!lua_isstring(L, -1))
            return luaL_error(L, "'tostring' must return a string to 'print'");
    }
    lua_concat(L, lua_gettop(L) - tostring);
    return guarded(L, [&] {
        std::size_t len = 0;
        const char* s = lua_tolstring(L, -1, &len);
        messageLog::plain(std::string_view(s, len));
        return 0;
    });
}

// Only a folder on disk: on Android the application data path is the package file, and a
// path inside it is no place a library could be loaded from.
std::filesystem::path defaultNativeDir() {
    const auto& app = platform().applicationDataPath;
    std::error_code ec;
    if (app.empty() || !std::filesystem::is_directory(pathFromUtf8(app), ec)) return {};
    return pathFromUtf8(app) / "Plugins" / "lua";
}

}  // namespace

State::State(StateOptions options) : stateData_(std::make_shared<StateData>()) {
    lua_State* L = luaL_newstate();
    if (!L) throw std::bad_alloc();
    luaL_openlibs(L);
    stack::check(L);
    globals::check(L);
    stateData_->attach(L);

    auto dir = options.nativeModuleDir.empty() ? defaultNativeDir() : options.nativeModuleDir;
    modules_ =
        openNativeModules(L, dir, options.modules.empty() ? standardModules() : options.modules);
    lua_settop(L, 0);

    installLoaders(L, search_);
    installFinalizerGuards(L, stateData_->traceback);
    lua_pushcfunction(L, &printToLog);
    lua_setglobal(L, "print");
    stateData_->tasks->install(L);
    if (options.engineModule) bindEngineModule(L);
    lua_settop(L, 0);
    // Calls from C++ outside any bound function find the traceback handler here instead of
    // pushing and popping it each time (ScriptFunction).
    lua_rawgeti(L, LUA_REGISTRYINDEX, stateData_->traceback);
    // Beside it the names that C++ calls, in order (State::Named::index): a call by name reads
    // its name from here, where finding it costs a third of a search of the registry.
    lua_newtable(L);
    lua_pushvalue(L, -1);
    names_ = luaL_ref(L, LUA_REGISTRYINDEX);
    if (stack::inPlace()) {
        stateData_->gate.residentHandler = stack::slot(L, 1);
        residentNames_ = stack::slot(L, 2);
    }
    setNativePressureTarget(stateData_.get());
    if (DebugHooks* d = DebugHooks::active()) d->attach(L);
}

State::~State() {
    close();
}

void State::start() {
    if (started_) return;
    if (!isOpen()) throw std::logic_error("the script state is closed");
    lua_State* L = this->L();
    CallScope::admits(stateData_->gate);  // open, so this only throws at the nesting limit
    CallScope scope(stateData_->gate);
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, stateData_->traceback);
    lua_getglobal(L, "require");
    lua_pushliteral(L, "runtime.start");
    if (lua_pcall(L, 1, 1, top + 1) != 0) {
        std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "runtime start failed";
        lua_settop(L, top);
        throw ScriptError::fromHandlerMessage(message);
    }
    if (lua_istable(L, -1)) {
        for (const char* name : {"Update", "LateUpdate", "FixedUpdate", "Clear"}) {
            lua_getfield(L, -1, name);
            if (lua_isfunction(L, -1)) support_[name] = ScriptFunction::fromStack(L, -1);
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
    if (support_.size() != 4) throw std::logic_error("the runtime's start script is incomplete");
    started_ = true;
}

ScriptFunction State::supportFunction(const std::string& name) const {
    auto it = support_.find(name);
    return it == support_.end() ? ScriptFunction{} : it->second;
}

std::vector<Value> State::runLoaded(int base) {
    // The loaded chunk is on top: call it through a handle so errors carry a traceback.
    lua_State* L = this->L();
    ScriptFunction chunk = ScriptFunction::fromStack(L, -1);
    lua_settop(L, base);
    auto results = chunk.call();
    chunk.release();
    return results;
}

std::vector<Value> State::doFile(std::string_view name) {
    if (!isOpen()) throw std::logic_error("the script state is closed");
    lua_State* L = this->L();
    const int base = lua_gettop(L);
    loadScript(L, search_, name);
    return runLoaded(base);
}

std::vector<Value> State::doString(std::string_view code, const std::string& chunkName) {
    if (!isOpen()) throw std::logic_error("the script state is closed");
    lua_State* L = this->L();
    const int base = lua_gettop(L);
    if (luaL_loadbuffer(L, code.data(), code.size(), chunkName.c_str()) != 0) {
        std::string message = lua_tostring(L, -1);
        lua_settop(L, base);
        throw ScriptError(message, {});
    }
    return runLoaded(base);
}

void State::collectGarbage() {
    if (isOpen()) lua_gc(L(), LUA_GCCOLLECT, 0);
}

void State::releaseDropped() {
    stateData_->releaseDropped();
}

void State::setTaskRunner(Component* runner) {
    stateData_->tasks->setRunner(runner);
}

void State::close() {
    if (!stateData_->open()) return;
    for (auto& [name, e] : named_) e.fn.release();
    for (auto& [name, fn] : support_) fn.release();
    named_.clear();
    support_.clear();
    recent_ = nullptr;
    started_ = false;
    stateData_->close();
}

}  // namespace engine::lua
