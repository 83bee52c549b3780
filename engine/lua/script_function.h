#pragma once
// A handle to a function of a Lua state, held by C++ (a callback of the shell).
//
//   std::vector<Value> r = fn.call({1, 2.5, "text"});  // r.empty(): the function returned nothing
//   fn.invoke(7, 0.5);                                  // typed form, no Value list
//   fn.release();
//
// Copies share one reference. A script error comes back as ScriptError with the script's error
// text and traceback. Calling an empty or released handle, or one whose state was closed, throws
// std::logic_error; it never touches a dead state. A handle that is simply dropped gives its
// reference back after the frame (the frame pump releases dropped references).
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

#include "engine/lua/lua_api.h"

namespace engine::lua {

class Core;
class Value;

class ScriptFunction {
  public:
    ScriptFunction() = default;

    // The function at idx of L (which must be a function).
    static ScriptFunction fromStack(lua_State* L, int idx);

    // Holds a function of a state that is still open and was not released.
    bool valid() const;
    explicit operator bool() const { return valid(); }
    bool released() const;

    std::vector<Value> call(std::span<const Value> args) const;
    std::vector<Value> call(std::initializer_list<Value> args) const;
    std::vector<Value> call() const;

    // Calls with C++ values converted by the binding; R (void by default) is the first result.
    // An argument passed as a temporary moves into its Lua value (a byte array is not copied).
    template <class R = void, class... A>
    R invoke(A&&... args) const;

    // Gives the reference back now; every copy of this handle is released with it.
    void release();

    // Pushes the function (nil when the handle is not valid) onto L.
    void push(lua_State* L) const;
    // Same function, same state.
    friend bool operator==(const ScriptFunction& a, const ScriptFunction& b);

  private:
    struct Handle {
        std::shared_ptr<Core> core;
        lua_State* const* state = nullptr;  // the core's main thread, nullptr once closed
        int ref = LUA_NOREF;
        int handler = LUA_NOREF;  // the traceback handler's reference
        bool released = false;
        ~Handle();
    };

    // Pushes the traceback handler and the function, with room for `nargs` arguments; returns
    // the stack top before them. On every call path, so inline.
    lua_State* prepare(int& base, int nargs) const {
        lua_State* L = h_ && !h_->released ? *h_->state : nullptr;
        if (!L) [[unlikely]]
            unusable();
        if (!lua_checkstack(L, nargs + 2)) [[unlikely]]
            overflow();
        base = lua_gettop(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, h_->handler);
        lua_rawgeti(L, LUA_REGISTRYINDEX, h_->ref);
        return L;
    }
    // Runs the call prepared with `nargs` arguments pushed; on a script error restores the
    // stack and throws ScriptError. The results follow the handler, at base + 2.
    static void run(lua_State* L, int base, int nargs, int nresults) {
        if (int status = lua_pcall(L, nargs, nresults, base + 1); status != 0) [[unlikely]]
            failed(L, base, status);
    }
    [[noreturn]] void unusable() const;
    [[noreturn]] static void overflow();
    [[noreturn]] static void failed(lua_State* L, int base, int status);

    std::shared_ptr<Handle> h_;
};

}  // namespace engine::lua
