#pragma once
// A handle to a function of a Lua state, held by C++ (a callback of the shell).
//
//   std::vector<Value> r = fn.call({1, 2.5, "text"});  // r.empty(): the function returned nothing
//   fn.invoke(7, 0.5);                                  // typed form, no Value list
//   fn.release();
//
// Copies share one reference. A script error comes back as ScriptError with the script's error
// text and traceback. A call takes up to two stack slots more than its arguments; code that has
// pushed values of its own beyond Lua's LUA_MINSTACK promise makes room for it (lua_checkstack),
// as for any other push. Calling an empty or released handle, or one whose state was closed, throws
// std::logic_error; it never touches a dead state, nor one that is closing. A handle that is simply
// dropped gives its reference back after the frame (the frame pump releases dropped references).
// Calls nested deeper than CallGate::kMaxDepth raise a script error (call_gate.h).
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/profile/profile.h"
#include "engine/lua/bytes_run.h"
#include "engine/lua/call_gate.h"
#include "engine/lua/errors.h"
#include "engine/lua/lua_api.h"
#include "engine/lua/stack_view.h"

namespace engine::lua {

class StateData;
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
    // (inline, with Value: value.h)
    inline std::vector<Value> call(std::initializer_list<Value> args) const;
    inline std::vector<Value> call() const;

    // Calls with C++ values converted by the binding; R (void by default) is the first result.
    // An argument passed as a temporary moves into its Lua value (a byte array is not copied).
    template <class R = void, class... A>
    R invoke(A&&... args) const;

    // Calls with one argument: a new byte array holding a copy of `bytes` (byte_object.h), under
    // LuaJIT made inside the same call into the state, which saves a call of its own.
    void callWithBytes(std::span<const std::uint8_t> bytes) const;
    // Calls once with a new byte array of each item of `batch` from batch.next up to
    // batch.count, in order, under LuaJIT from a loop inside one call into the state (under PUC
    // Lua a call each). A script error ends the run there and comes back as ScriptError, with
    // batch.next already past the item that raised it: calling again goes on with the rest. The
    // error's traceback is the one the function's own call would have given.
    void callWithEach(BytesRun& batch) const;

    // Gives the reference back now; every copy of this handle is released with it.
    void release();

    // Pushes the function (nil when the handle is not valid) onto L.
    void push(lua_State* L) const;
    // Same function, same state.
    friend bool operator==(const ScriptFunction& a, const ScriptFunction& b);

  private:
    friend class State;

    struct Handle {
        std::shared_ptr<StateData> stateData;
        // The state's main thread (nullptr once closed); once released, a null of its own, so
        // that a call asks one question for both.
        lua_State* const* state = nullptr;
        CallGate* gate = nullptr;  // the state's
        int ref = LUA_NOREF;
        // The function's slot bits when stack::inPlace(): the reference keeps it alive, so a
        // call pushes it as it is instead of reading the registry.
        std::uint64_t bits = 0;
        int handler = LUA_NOREF;  // the traceback handler's reference
        bool released = false;
        ~Handle();
    };

    // A call being made: its state, the stack top its caller left (base), and whether it pushed
    // a traceback handler of its own above that (1) or uses the one resident in the main
    // thread's bottom slot (0). It counts as running in the state until it is destroyed, after
    // its results were read.
    struct Call {
        Call(lua_State* l, int b, int own, CallGate& gate)
            : L(l), base(b), ownHandler(own), scope(gate) {}
        lua_State* L;
        int base;
        int ownHandler;
        CallScope scope;
    };

    // Where a call's traceback handler is, placed before the function and its arguments are
    // pushed: the resident one when it is there (outside bound functions slot 1 is normally the
    // main thread's bottom, which holds it; inside one it is that function's first argument;
    // either way only the handler itself is taken for it), otherwise one pushed now.
    struct Place {
        int base;
        int own;
    };
    static Place placeHandler(lua_State* L, const CallGate& gate, int handlerRef) {
        const int base = stack::top(L);
        if (detail::tBoundCalls == 0 && base >= 1) {
            if (stack::inPlace() ? stack::slot(L, 1) == gate.residentHandler
                                 : lua_tocfunction(L, 1) == &tracebackHandler)
                return {base, 0};
        }
        lua_rawgeti(L, LUA_REGISTRYINDEX, handlerRef);
        return {base, 1};
    }
    // Room for a call of nargs arguments. In place the stack's end is read, since the call's
    // pushes are stores that do not grow the stack; otherwise only a call longer than what Lua
    // promises every C function and a fresh state's main thread (LUA_MINSTACK free slots) asks
    // for it, as the interface's pushes grow the stack themselves under LuaJIT.
    static void makeRoom(lua_State* L, int nargs) {
        if (stack::inPlace() ? !stack::fits(L, nargs + 2) : nargs + 2 > LUA_MINSTACK) [[unlikely]]
            grow(L, nargs + 2);
    }
    // After something that may have run the collector, which may shrink the stack to what is
    // in use: room again for the `slots` in-place pushes still to come.
    static void keepRoom(lua_State* L, int slots) {
        if (stack::inPlace() && !stack::fits(L, slots)) [[unlikely]]
            grow(L, slots);
    }
    // Pushes the function (valid handle, room made).
    void pushFunction(lua_State* L) const {
        if (stack::inPlace()) [[likely]]
            stack::pushSlot(L, h_->bits);
        else
            lua_rawgeti(L, LUA_REGISTRYINDEX, h_->ref);
    }

    // Pushes the traceback handler, unless the resident one serves, and the function, with room
    // for `nargs` arguments after them. On every call path, so inline.
    Call prepare(int nargs) const {
        lua_State* L = h_ ? *h_->state : nullptr;
        if (!L || !CallScope::admits(*h_->gate)) [[unlikely]]
            unusable();
        makeRoom(L, nargs);
        const Place p = placeHandler(L, *h_->gate, h_->handler);
        pushFunction(L);
        return Call(L, p.base, p.own, *h_->gate);
    }
    // Runs the call prepared with `nargs` arguments pushed; the results follow the handler when
    // the call pushed its own, which stays for the caller to pop with them. On a script error
    // pops the message (and that handler) and throws ScriptError.
    // `zone`: the call's name in the profiler (an interned name); nullptr names it by where the
    // function was defined.
    static void run(const Call& c, int nargs, int nresults, const char* zone = nullptr) {
        if (profile::active()) [[unlikely]]
            return runProfiled(c, nargs, nresults, zone);
        const int handler = c.ownHandler ? -(nargs + 2) : 1;
        if (int status = lua_pcall(c.L, nargs, nresults, handler); status != 0) [[unlikely]]
            failed(c, status);
    }
    static void runProfiled(const Call& c, int nargs, int nresults, const char* zone);
    // The profiler's name of a callback without a name of its own (the function at idx): where
    // it was defined.
    static const char* callbackZone(lua_State* L, int idx);
    // After run with LUA_MULTRET: how many results came back; when none, the stack is back at
    // the caller's top already.
    static int resultCount(const Call& c) {
        const int n = stack::top(c.L) - c.base - c.ownHandler;
        if (n == 0 && c.ownHandler) lua_settop(c.L, c.base);
        return n;
    }
    // After run with LUA_MULTRET: the results as values, the stack back at the caller's top.
    static std::vector<Value> results(const Call& c) {
        if (const int n = resultCount(c); n != 0) [[unlikely]]
            return takeResults(c, n);
        return {};
    }
    // Pushes args; on an error (an object of an unregistered class) the stack goes back to the
    // caller's top before the error goes on. (inline, with Value: value.h)
    static inline void pushArgs(const Call& c, std::span<const Value> args);
    // The whole call with a list of values. (inline, with Value: value.h)
    inline std::vector<Value> callWith(std::span<const Value> args) const;
    static std::vector<Value> takeResults(const Call& c, int n);
    [[noreturn]] void unusable() const;
    static void grow(lua_State* L, int slots);
    [[noreturn]] static void failed(const Call& c, int status);

    std::shared_ptr<Handle> h_;
};

}  // namespace engine::lua
