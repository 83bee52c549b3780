#pragma once
// Errors between C++ and scripts, and the one place where C++ exceptions become script errors.
//
// Shell code throws. A bound function runs inside guarded(): any exception is caught there, its
// message is pushed, and the Lua error is raised only after the catch block has ended, so every
// C++ object of the binding function has left scope before Lua unwinds (PUC Lua longjmps).
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/lua/lua_api.h"

namespace engine::lua {

// A script error that reached C++: the script's error text and the traceback at the point of
// the error. what() holds both.
class ScriptError : public std::runtime_error {
  public:
    ScriptError(const std::string& text, const std::string& traceback);
    // Splits a message produced by the traceback handler ("text\nstack traceback:\n...").
    static ScriptError fromHandlerMessage(const std::string& message);
    const std::string& text() const { return text_; }
    const std::string& traceback() const { return traceback_; }

  private:
    std::string text_;
    std::string traceback_;
};

// An error of the binding itself (argument counts, types, nil receivers); its message is the
// finished script error text.
class BindingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The fixed texts of binding errors, each written in one place.
namespace errors {
std::string invalidArguments(std::string_view fullMethodName);
std::string invalidCtorArguments(std::string_view fullClassName);
std::string nilReceiver(std::string_view member);
std::string readOnly(std::string_view fullClassName, std::string_view property);
std::string unknownMember(std::string_view fullClassName, std::string_view member);
std::string nestedTooDeeply(int maxDepth);
std::string badArgument(int index, std::string_view fullMethodName, std::string_view expected,
                        std::string_view got);
}  // namespace errors

// Pushes the message of the exception being handled; call only inside a catch block. A Lua
// error that LuaJIT unwinds through C++ frames is not ours and is rethrown.
void pushCaughtException(lua_State* L);

namespace detail {
// How many bound functions run on this thread: a hint for ScriptFunction, which looks for the
// resident traceback handler only when none does (it checks the handler it finds either way).
inline thread_local int tBoundCalls = 0;
struct BoundCallMark {
    BoundCallMark() { ++tBoundCalls; }
    ~BoundCallMark() { --tBoundCalls; }
    BoundCallMark(const BoundCallMark&) = delete;
    BoundCallMark& operator=(const BoundCallMark&) = delete;
};
}  // namespace detail

// Runs f (returning the number of results it pushed) and turns an exception into a Lua error.
template <class F>
int guarded(lua_State* L, F&& f) {
    int results = -1;
    {
        detail::BoundCallMark mark;
        try {
            results = f();
        } catch (...) {
            pushCaughtException(L);
        }
    }
    if (results < 0) return lua_error(L);
    return results;
}

// The message handler of protected calls: the error text (through tostring when it is not a
// string) followed by the traceback where the error happened; a text that has one already (an
// error passing out of a nested call) is left as it is. Upvalues: tostring and
// debug.traceback as the state began, so a script replacing them changes nothing.
int tracebackHandler(lua_State* L);

// The type name of the value at idx for messages ("nil", "number", a bound class's full name).
std::string typeNameAt(lua_State* L, int idx);

}  // namespace engine::lua
