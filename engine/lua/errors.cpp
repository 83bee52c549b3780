#include "engine/lua/errors.h"

#include <cxxabi.h>

#include <exception>

#include "engine/lua/bind/box.h"
#include "engine/lua/byte_object.h"
#include "engine/lua/debug_hooks.h"
#include "engine/lua/state_data.h"

namespace engine::lua {

namespace {
constexpr std::string_view kTracebackMark = "\nstack traceback:";

// The traceback at the top of L without the lines of the frames of the byte-array run's loop
// (ScriptFunction::callWithEach), which stands between a listener and the C++ that calls it
// only to save the VM an entry per call: the listener's error reads as when C++ called it. Each
// frame's line is the one the traceback printed for it: where it is not found (a deep stack
// the traceback shortened), nothing is taken out.
void leaveOutRunFrames(lua_State* L) {
    const StateData& stateData = StateData::of(L);
    if (stateData.runsActive == 0) return;
    std::size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    if (!s) return;
    std::string text(s, len);
    bool changed = false;
    lua_Debug ar;
    for (int level = 1; lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "fSl", &ar);
        lua_rawgeti(L, LUA_REGISTRYINDEX, stateData.bytesEach);
        const bool loop = lua_rawequal(L, -1, -2) != 0;
        lua_pop(L, 2);
        if (!loop) continue;
        std::string line = "\n\t" + std::string(ar.short_src) + ":";
        if (ar.currentline > 0) line += std::to_string(ar.currentline) + ":";
        line += " in function <" + std::string(ar.short_src) + ":" +
                std::to_string(ar.linedefined) + ">";
        if (auto at = text.find(line); at != std::string::npos) {
            text.erase(at, line.size());
            changed = true;
        }
    }
    if (!changed) return;
    lua_pop(L, 1);
    lua_pushlstring(L, text.data(), text.size());
}
}  // namespace

ScriptError::ScriptError(const std::string& text, const std::string& traceback)
    : std::runtime_error(traceback.empty() ? text : text + "\n" + traceback),
      text_(text),
      traceback_(traceback) {}

ScriptError ScriptError::fromHandlerMessage(const std::string& message) {
    auto at = message.find(kTracebackMark);
    if (at == std::string::npos) return ScriptError(message, {});
    return ScriptError(message.substr(0, at), message.substr(at + 1));
}

namespace errors {

std::string invalidArguments(std::string_view fullMethodName) {
    return "invalid arguments to method: " + std::string(fullMethodName);
}
std::string invalidCtorArguments(std::string_view fullClassName) {
    return "invalid arguments to ctor method: " + std::string(fullClassName) + ".New";
}
std::string nilReceiver(std::string_view member) {
    return "attempt to index " + std::string(member) + " on a nil value";
}
std::string readOnly(std::string_view fullClassName, std::string_view property) {
    return "cannot assign " + std::string(fullClassName) + "." + std::string(property) +
           ": the property is read-only";
}
std::string unknownMember(std::string_view fullClassName, std::string_view member) {
    return "cannot assign " + std::string(fullClassName) + "." + std::string(member) +
           ": no such property";
}
std::string nestedTooDeeply(int maxDepth) {
    return "script calls nested too deeply: more than " + std::to_string(maxDepth) +
           " levels of script -> shell -> script calls";
}
std::string badArgument(int index, std::string_view fullMethodName, std::string_view expected,
                        std::string_view got) {
    return "bad argument #" + std::to_string(index) + " to '" + std::string(fullMethodName) +
           "' (" + std::string(expected) + " expected, got " + std::string(got) + ")";
}

}  // namespace errors

void pushCaughtException(lua_State* L) {
    // Only a C++ exception has a type here; LuaJIT's own unwinding is a foreign exception.
    if (abi::__cxa_current_exception_type() == nullptr) throw;
    try {
        throw;
    } catch (const std::exception& e) {
        lua_pushstring(L, e.what());
    } catch (...) {
        lua_pushliteral(L, "unknown C++ exception");
    }
}

int tracebackHandler(lua_State* L) {
    lua_settop(L, 1);
    if (lua_type(L, 1) == LUA_TSTRING) {
        // An error that comes back out of a nested call already carries the traceback taken
        // where it happened, which shows every level above it too: adding one per level would
        // make unwinding a deep nest cost the square of its depth.
        std::size_t len = 0;
        const char* s = lua_tolstring(L, 1, &len);
        if (std::string_view(s, len).find(kTracebackMark) != std::string_view::npos) return 1;
    } else {
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_pushvalue(L, 1);
        lua_call(L, 1, 1);
        lua_replace(L, 1);
    }
    // A debugger that breaks on errors stops here, where the failing frames still stand.
    if (DebugHooks* d = DebugHooks::active()) [[unlikely]]
        d->errorRaised(L);
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 2);  // from the function that raised the error
    lua_call(L, 2, 1);
    leaveOutRunFrames(L);
    return 1;
}

std::string typeNameAt(lua_State* L, int idx) {
    if (lua_type(L, idx) == kTypeCdata) {
        if (bytesObjectAt(L, idx)) return std::string(kBytesClassName);
        if (const ClassInfo* c = ffiClassAt(L, idx)) return c->fullName;
    }
    if (Box* b = toBox(L, idx))
        return b->dead() ? "destroyed " + b->cls->fullName : b->cls->fullName;
    return lua_typename(L, lua_type(L, idx));
}

}  // namespace engine::lua
