#pragma once
// The stopped stack as DebugHooks shows it: frames from a base level (the traceback handler's
// own frame is left out of an error stop), scopes, values kept by reference in a registry table
// until the stop ends, and evaluation in a frame through an environment that reads and writes
// the frame's locals and upvalues before its globals.
#include <string>
#include <string_view>
#include <vector>

#include "engine/lua/debug_hooks.h"

namespace engine::lua::detail {

class DebugInspect {
  public:
    // The frame of an evaluation in the globals alone (the scripts are not stopped).
    static constexpr int kGlobal = -1;

    DebugInspect(lua_State* L, int baseLevel);
    ~DebugInspect();
    DebugInspect(const DebugInspect&) = delete;
    DebugInspect& operator=(const DebugInspect&) = delete;

    std::vector<DebugFrame> frames();
    std::vector<DebugScope> scopes(int frame);
    std::vector<DebugValue> variables(int reference);
    // `quiet`: what a logpoint interpolates (strings without quotes).
    DebugValue evaluate(int frame, std::string_view expression, bool quiet);
    bool truthOf(int frame, std::string_view expression);
    DebugValue setVariable(int reference, std::string_view name, std::string_view expression);

  private:
    enum class Kind { Locals, Upvalues, Value };
    struct Ref {
        Kind kind;
        int frame;  // Locals, Upvalues: the frame; Value: its slot in the kept table
    };

    int level(int frame) const { return base_ + frame; }
    void getFrame(int frame, lua_Debug& ar) const;
    int keep(int idx);
    const Ref& ref(int reference) const;
    DebugValue describe(int idx, std::string name, bool quiet = false);
    // Leaves the first result of the expression on the stack.
    void pushEvaluated(int frame, std::string_view expression);

    lua_State* L_;
    int base_;
    int kept_ = LUA_NOREF;  // the registry table of values handed out by reference
    int keptCount_ = 0;
    std::vector<Ref> refs_;
};

}  // namespace engine::lua::detail
