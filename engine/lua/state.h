#pragma once
// One Lua state with everything the runtime puts into it: the standard libraries, the native
// modules, the search-list loader, print into the message log, the engine's classes and the
// primitives of script task waits. Main thread only. The main thread's stack keeps the traceback
// handler in its bottom slot and the names called by name in the next: code that uses the stack
// outside any call leaves slots 1 and 2 alone (one that removes them only makes later calls from
// C++ a little slower).
//
//   engine::lua::State state;
//   state.addSearchPath("/abs/scripts");
//   state.start();                       // the runtime's support scripts
//   state.doFile("Game.lua");
//   if (auto r = state.callFunction("Start", {engine::lua::Value::object(&driverObject)})) ...
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lua/globals_view.h"
#include "engine/lua/lua_api.h"
#include "engine/lua/native_modules.h"
#include "engine/lua/script_function.h"
#include "engine/lua/search_list.h"
#include "engine/lua/state_data.h"
#include "engine/lua/value.h"

namespace engine {
class Component;
}

namespace engine::lua {

class StateData;

struct StateOptions {
    // Where native modules that are not linked in may be found; empty: the "Plugins/lua"
    // folder of the application data path, when the platform names one.
    std::filesystem::path nativeModuleDir;
    // The openers to run; empty: the standard ones.
    std::span<const NativeModule> modules;
    // Whether the state installs the engine's own classes (bindEngineModule) itself. A host
    // whose binding table puts classes of its own before them says false and calls
    // bindEngineModule at their place in its table.
    bool engineModule = true;
};

class State {
  public:
    explicit State(StateOptions options = {});
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // nullptr once closed.
    lua_State* L() const { return stateData_->L; }
    // Open and not waiting to close (a close asked for while a call into the state runs
    // happens when that call has ended; meanwhile new calls find the state closed).
    bool isOpen() const { return stateData_->open(); }
    const std::shared_ptr<StateData>& data() const { return stateData_; }
    const std::vector<ModuleReport>& modules() const { return modules_; }

    // --- scripts
    void addSearchPath(const std::string& dir) { search_.add(dir); }
    const SearchList& searchList() const { return search_; }
    // The runtime's own start step: runs its support scripts (frame handler lists, task waits).
    void start();
    bool started() const { return started_; }
    // Runs a script file found through the search list; returns what the chunk returned.
    std::vector<Value> doFile(std::string_view name);
    std::vector<Value> doString(std::string_view code, const std::string& chunkName = kChunkName);
    static constexpr const char* kChunkName = "LuaState";

    // The global function a name ("f" or "a.b.f") holds now; an empty handle when it holds
    // none (reported once per name in the message log). The same handle again for as long as
    // the name holds the same function. A lookup that runs a script's __index and fails throws
    // ScriptError.
    ScriptFunction function(std::string_view name);
    // Calls the function the name holds now: nullopt when it holds none or the function
    // returned nothing, otherwise its results (one nil result is a list holding one nil).
    inline std::optional<std::vector<Value>> callFunction(std::string_view name,
                                                          std::span<const Value> args = {});
    std::optional<std::vector<Value>> callFunction(std::string_view name,
                                                   std::initializer_list<Value> args) {
        return callFunction(name, std::span<const Value>(args.begin(), args.size()));
    }

    // --- housekeeping
    void collectGarbage();
    // Gives back references that dropped C++ handles held (the frame pump calls this after
    // every frame).
    void releaseDropped();
    // The component whose frame tasks run script task waits.
    void setTaskRunner(Component* runner);
    // Closes the Lua state; handles and the frame pump find it closed. Called while a call into
    // the state runs (a script closing its own host), the state closes once that call has
    // ended; the State object must live until then, since the running scripts still read its
    // search list. A second close does nothing.
    void close();

    // A function of the support scripts ("Update", "LateUpdate", "FixedUpdate", "Clear").
    ScriptFunction supportFunction(const std::string& name) const;

  private:
    std::vector<Value> runLoaded(int base);

    // A name that C++ called or looked up, and what it held when last seen.
    struct Named {
        std::string name;
        // A name without dots: the name as a Lua string, kept in the registry and at `index`
        // in the names table, so that finding it in the globals takes no new string.
        int key = LUA_NOREF;
        int index = 0;
        // The function last found (kept by the handle, so its slot bits name it alone), and
        // those bits when stack::inPlace(): finding the same bits again is the whole check.
        ScriptFunction fn;
        std::uint64_t bits = 0;
        // Under globals::inPlace(): the name string's slot bits, and the node of the globals
        // where the function last found rests.
        std::uint64_t keyBits = 0;
        globals::Spot spot;
        bool reported = false;       // missing, and said so in the message log
        const char* zone = nullptr;  // the name in the profiler, once it was profiled
    };
    static const char* zoneOf(Named& e);
    std::optional<std::vector<Value>> callSlowly(std::string_view name,
                                                 std::span<const Value> args);
    static inline std::optional<std::vector<Value>> finishCall(const ScriptFunction::Call& c,
                                                               Named& e,
                                                               std::span<const Value> args);
    enum class Found { Function, Missing, Unknown };
    Named& named(std::string_view name);
    Named& namedSlowly(std::string_view name);
    Found findRaw(Named& e, lua_State* L, bool keep, ScriptFunction::Place place, int nargs);
    void spotAgain(Named& e, lua_State* L);
    bool namesResident(lua_State* L, ScriptFunction::Place place) const;
    Found classify(Named& e, lua_State* L, bool keep);
    Found findThroughMetamethods(Named& e, lua_State* L, int errfunc, bool keep);
    std::optional<std::vector<Value>> callFound(Named& e, ScriptFunction::Place place,
                                                std::span<const Value> args, Found found);
    void remember(Named& e, lua_State* L);
    void reportMissing(Named& e);

    using FunctionTable = std::map<std::string, ScriptFunction, std::less<>>;

    std::shared_ptr<StateData> stateData_;
    SearchList search_;
    std::vector<ModuleReport> modules_;
    std::map<std::string, Named, std::less<>> named_;
    // The name called last: the boot driver calls the same one several times a frame, and
    // comparing one name costs far less than a search of the table.
    Named* recent_ = nullptr;
    FunctionTable support_;
    bool started_ = false;
    // The names table: in the registry, and resident in the main thread's slot 2 (beside the
    // traceback handler) as stack::slot reads it there, when stack::inPlace().
    int names_ = LUA_NOREF;
    std::uint64_t residentNames_ = 0;
    int walker_ = LUA_NOREF;  // the function that walks a name through __index (made once)
};

namespace detail {
// std::string_view's ==, without a call into the C library for the short names the shell
// calls (up to 16 bytes).
inline bool sameText(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    auto load8 = [](const char* p) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    };
    auto load4 = [](const char* p) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    };
    const char* x = a.data();
    const char* y = b.data();
    if (n >= 8 && n <= 16) return load8(x) == load8(y) && load8(x + n - 8) == load8(y + n - 8);
    if (n >= 4 && n < 8) return load4(x) == load4(y) && load4(x + n - 4) == load4(y + n - 4);
    return std::memcmp(x, y, n) == 0;
}
}  // namespace detail

// After the function was pushed: its arguments, the call, its results.
inline std::optional<std::vector<Value>> State::finishCall(const ScriptFunction::Call& c, Named& e,
                                                           std::span<const Value> args) {
    const int nargs = int(args.size());
    ScriptFunction::pushArgs(c, args);
    ScriptFunction::run(c, nargs, LUA_MULTRET, profile::active() ? zoneOf(e) : nullptr);
    if (const int n = ScriptFunction::resultCount(c); n != 0) [[unlikely]]
        return ScriptFunction::takeResults(c, n);
    return std::nullopt;
}

// The name called last, while its node in the globals still holds the function found last time
// (the boot driver's frame events call one name many times a frame), is called from here, where
// the caller's values are known. Any other call takes the whole road, with the same answers.
inline std::optional<std::vector<Value>> State::callFunction(std::string_view name,
                                                             std::span<const Value> args) {
    StateData& stateData = *stateData_;
    lua_State* L = stateData.L;
    Named* e = recent_;
    if (!L || stateData.gate.closing || !e || !detail::sameText(e->name, name) ||
        !globals::inPlace() || !globals::holds(L, e->spot, e->bits) ||
        stateData.gate.depth >= CallGate::kMaxDepth) [[unlikely]]
        return callSlowly(name, args);
    // Making room reallocates the stack at most, which leaves the globals as they are.
    ScriptFunction::makeRoom(L, int(args.size()));
    const auto place = ScriptFunction::placeHandler(L, stateData.gate, stateData.traceback);
    stack::pushSlot(L, e->bits);
    return finishCall(ScriptFunction::Call(L, place.base, place.own, stateData.gate), *e, args);
}

}  // namespace engine::lua
