#include "engine/lua/state.h"

#include <stdexcept>

#include "engine/core/log.h"
#include "engine/lua/classes/engine_module.h"
#include "engine/lua/errors.h"
#include "engine/lua/finalizers.h"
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

std::filesystem::path defaultNativeDir() {
    const auto& app = platform().applicationDataPath;
    if (app.empty()) return {};
    return pathFromUtf8(app) / "Plugins" / "lua";
}

}  // namespace

State::State(StateOptions options) : core_(std::make_shared<StateData>()) {
    lua_State* L = luaL_newstate();
    if (!L) throw std::bad_alloc();
    luaL_openlibs(L);
    core_->attach(L);

    auto dir = options.nativeModuleDir.empty() ? defaultNativeDir() : options.nativeModuleDir;
    modules_ =
        openNativeModules(L, dir, options.modules.empty() ? standardModules() : options.modules);
    lua_settop(L, 0);

    installLoaders(L, search_);
    installFinalizerGuards(L, core_->traceback);
    lua_pushcfunction(L, &printToLog);
    lua_setglobal(L, "print");
    core_->tasks->install(L);
    if (options.engineModule) bindEngineModule(L);
    lua_settop(L, 0);
    // Calls from C++ outside any bound function find the traceback handler here instead of
    // pushing and popping it each time (ScriptFunction).
    lua_rawgeti(L, LUA_REGISTRYINDEX, core_->traceback);
}

State::~State() {
    close();
}

lua_State* State::L() const {
    return core_->L;
}

bool State::isOpen() const {
    return core_->open();
}

void State::start() {
    if (started_) return;
    if (!isOpen()) throw std::logic_error("the script state is closed");
    lua_State* L = this->L();
    CallScope::admits(core_->gate);  // open, so this only throws at the nesting limit
    CallScope scope(core_->gate);
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, core_->traceback);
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

ScriptFunction State::function(const std::string& name) {
    if (auto it = functions_.find(name); it != functions_.end() && it->second.valid())
        return it->second;
    if (!isOpen()) return {};
    lua_State* L = this->L();
    const int top = lua_gettop(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    std::size_t start = 0;
    while (lua_istable(L, -1)) {
        auto dot = name.find('.', start);
        std::string part = name.substr(start, dot == std::string::npos ? dot : dot - start);
        lua_getfield(L, -1, part.c_str());
        lua_remove(L, -2);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    ScriptFunction fn;
    if (lua_isfunction(L, -1)) fn = ScriptFunction::fromStack(L, -1);
    lua_settop(L, top);
    if (!fn.valid()) {
        if (reportedMissing_.insert(name).second)
            messageLog::warning("script function '" + name + "' does not exist");
        return {};
    }
    functions_[name] = fn;
    return fn;
}

std::optional<std::vector<Value>> State::callFunction(const std::string& name,
                                                      std::span<const Value> args) {
    // A handle of its own for the call: the table may be emptied meanwhile (a script closing
    // its host from inside the call).
    ScriptFunction fn;
    if (recent_.name == name && recent_.fn.valid()) {
        fn = recent_.fn;
    } else {
        fn = function(name);
        if (!fn.valid()) return std::nullopt;
        recent_ = {name, fn};
    }
    auto results = fn.call(args);
    if (results.empty()) return std::nullopt;
    return results;
}

std::optional<std::vector<Value>> State::callFunction(const std::string& name,
                                                      std::initializer_list<Value> args) {
    return callFunction(name, std::span<const Value>(args.begin(), args.size()));
}

void State::collectGarbage() {
    if (isOpen()) lua_gc(L(), LUA_GCCOLLECT, 0);
}

void State::releaseDropped() {
    core_->releaseDropped();
}

void State::setTaskRunner(Component* runner) {
    core_->tasks->setRunner(runner);
}

void State::close() {
    if (!core_->open()) return;
    for (auto* table : {&functions_, &support_})
        for (auto& [name, fn] : *table) fn.release();
    functions_.clear();
    support_.clear();
    recent_ = {};
    started_ = false;
    core_->close();
}

}  // namespace engine::lua
