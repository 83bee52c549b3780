#pragma once
// The calls from C++ into one Lua state that are in progress, and a close asked for meanwhile.
//
// Script -> shell -> script calls nest on the C stack: a script calls a bound function, which
// calls back into the state, which calls a bound function again. Each level costs C stack that
// the interpreter does not count, so the gate refuses to nest deeper than kMaxDepth and the
// script that asked gets a plain script error instead of a stack overflow.
//
// A script may close its own state (the host's Close() from a frame handler, a callback, a
// coroutine). Closing a state while one of its calls runs would pull the stack out from under
// that call, so the gate only notes the wish; the close happens when the outermost call has
// returned (or raised) and nothing of the state is on the C stack any more. From the wish on,
// new calls find the state closed.
#include <cstdint>

namespace engine::lua {

class StateData;

struct CallGate {
    // Deep enough for any sane nesting (a game nests a handful of levels), shallow enough that
    // the whole nest, at its measured cost of a few kilobytes per level, uses a small part of a
    // 1 MB main-thread stack.
    static constexpr int kMaxDepth = 100;

    StateData* stateData = nullptr;
    int depth = 0;
    bool closing = false;
    // The traceback handler that rests in the main thread's bottom slot, as stack::slot reads
    // it (stack_view.h); set by the state when stack::inPlace().
    std::uint64_t residentHandler = 0;
};

// Closes the state whose close waited for its calls to end (state_data.cpp).
void closeWhenIdle(CallGate& gate);
// The script error of a call that would nest beyond kMaxDepth.
[[noreturn]] void nestedTooDeeply();

// One call from C++ into the state, for as long as it lives. Constructed only after the call
// was admitted (depth below the limit, state not closing).
class CallScope {
  public:
    explicit CallScope(CallGate& gate) : gate_(&gate) { ++gate.depth; }
    ~CallScope() {
        if (--gate_->depth == 0 && gate_->closing) [[unlikely]]
            closeWhenIdle(*gate_);
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

    // Whether a new call may start: throws the nesting error at the limit; false while closing.
    static bool admits(const CallGate& gate) {
        if (gate.closing) [[unlikely]]
            return false;
        if (gate.depth >= CallGate::kMaxDepth) [[unlikely]]
            nestedTooDeeply();
        return true;
    }

  private:
    CallGate* gate_;
};

}  // namespace engine::lua
