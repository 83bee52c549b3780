#pragma once
// Stopping scripts where a programmer asks and looking at them while they stand: line
// breakpoints, stepping, a pause request, a stop on script errors, and the stopped state's
// frames, scopes and values. This knows no editor's protocol; a host (the debug adapter) turns
// it into one.
//
// Cost: the interpreter's hook is installed only while a breakpoint is set, a step runs or a
// pause is asked for; with none of them no hook exists, so the JIT compiles as it always does.
// Compiled code calls no hooks: while a step or pause needs every line, LuaJIT's compiled code
// is flushed and its compiler rests; breakpoints keep only the functions of their own files from
// the compiler (the call hook finds them), so the rest of the game stays compiled.
// The line hook asks only the current line first and reads the source name only on lines that
// some breakpoint names. Steps find the call depth by walking the stack, with no call or return
// hook.
//
// A stop happens on the main thread inside the hook (or inside the traceback handler, for an
// error): the host's stopped() runs there and does not return until the host resumes. While it
// runs, the inspection calls below read the stopped stack; the values they hand out by reference
// stay valid until the resume. Script errors raised while inspecting never stop.
//
// The interpreter has one hook, which the scripts' own debug.sethook would take over (the game's
// test runner guards each step with a count hook). While attached, debug.sethook and
// debug.gethook are replaced by versions that keep the script's hook beside the debugger's:
// the one installed hook serves both, and the originals come back on detach.
//
// Sources are chunk names without their '@' ("game/screens/login_view.lua"), the names the
// search-list loader gives; the host maps them to files and back.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/lua/lua_api.h"

namespace engine::lua {

namespace detail {
class DebugInspect;
}

struct LineBreakpoint {
    int id = 0;
    int line = 0;
    std::string condition;     // a Lua expression; stops only when it is true
    std::string hitCondition;  // "N", ">= N", "> N", "% N", "== N": stops by the hit count
    std::string logMessage;    // a logpoint: "{expr}" parts are evaluated, and it never stops
    int hits = 0;
};

enum class StopReason { Breakpoint, Step, Pause, Error };

struct StopEvent {
    StopReason reason = StopReason::Pause;
    std::string text;  // the error's text, for an error
    int breakpointId = 0;
};

struct DebugFrame {
    int id = 0;  // the level in the stopped stack, counted from the innermost frame
    std::string name;
    std::string source;  // the chunk name; empty for a [C] frame
    int line = 0;
    bool native = false;
};

struct DebugScope {
    std::string name;  // "Locals", "Upvalues", "Globals"
    int reference = 0;
    bool expensive = false;
};

struct DebugValue {
    std::string name;
    std::string value;
    std::string type;
    int reference = 0;  // > 0: it has children
};

enum class Resume { Continue, StepIn, StepOver, StepOut };

class DebugHooks {
  public:
    struct Host {
        virtual ~Host() = default;
        // The scripts stand; returns when they may go on (after resume()).
        virtual void stopped(const StopEvent& e) = 0;
        // A logpoint's text.
        virtual void logpoint(const std::string& text) = 0;
    };

    explicit DebugHooks(Host& host);
    ~DebugHooks();
    DebugHooks(const DebugHooks&) = delete;
    DebugHooks& operator=(const DebugHooks&) = delete;

    // The instance states report to, if one exists: a state opened later attaches itself.
    static DebugHooks* active();
    // Wall-clock seconds the scripts have stood in stops since the process began: watchdogs
    // that time script steps on the wall clock leave them out.
    static double stoppedSeconds();

    // The state to watch (nullptr: none). Attaching moves the hook to it.
    void attach(lua_State* L);
    lua_State* state() const { return L_; }

    // Replaces the breakpoints of one source; returns them with their ids.
    std::vector<LineBreakpoint> setBreakpoints(const std::string& source,
                                               std::vector<LineBreakpoint> lines);
    void setBreakOnErrors(bool on) { breakOnErrors_ = on; }
    // The next script line that runs stops.
    void requestPause();
    // Leaves no breakpoint, step or pause behind (the client went).
    void clear();
    bool hookInstalled() const { return installedMask_ != 0; }

    // --- while stopped
    bool isStopped() const { return stopped_; }
    // Ends the stop when the host's stopped() returns; a step stops again where it ends.
    void resume(Resume how);
    std::vector<DebugFrame> frames();
    std::vector<DebugScope> scopes(int frame);
    std::vector<DebugValue> variables(int reference);
    // Evaluates an expression (or runs a statement) in a frame; throws std::runtime_error with
    // the script's error text.
    DebugValue evaluate(int frame, std::string_view expression);
    // Evaluates in the globals while the scripts run (between frames, on the main thread); the
    // value is shown but not kept for expanding.
    DebugValue evaluateRunning(std::string_view expression);
    // Sets a child of a reference to the value of an expression evaluated in the same frame.
    DebugValue setVariable(int reference, std::string_view name, std::string_view expression);

    // Called by the traceback handler where a script error reaching the shell was raised.
    void errorRaised(lua_State* L);

  private:
    // A hook that a script set through debug.sethook.
    struct ScriptHook {
        int fn = LUA_NOREF;
        int mask = 0;
        int count = 0;
    };
    static void hook(lua_State* L, lua_Debug* ar);
    static int scriptSetHook(lua_State* L);
    static int scriptGetHook(lua_State* L);
    void restCompiler(bool rest);
    static void markUncompiled(lua_State* L, lua_Debug* ar);
    void onCall(lua_State* L, lua_Debug* ar);
    void wrapScriptHooks(lua_State* L);
    void unwrapScriptHooks(lua_State* L);
    void onLine(lua_State* L, lua_Debug* ar);
    bool breakpointStops(lua_State* L, LineBreakpoint& b);
    std::string interpolate(lua_State* L, const std::string& message);
    void stop(lua_State* L, int baseLevel, StopEvent e);
    void updateHook();
    int depth(lua_State* L) const;

    Host& host_;
    lua_State* L_ = nullptr;
    int hookMask_ = 0;  // the debugger's own part of the installed hook
    int installedMask_ = 0;
    bool jitWasOn_ = false;
    bool compilerResting_ = false;
    int installedCount_ = 0;
    ScriptHook script_;
    int originalSetHook_ = LUA_NOREF;
    int originalGetHook_ = LUA_NOREF;
    std::map<std::string, std::vector<LineBreakpoint>, std::less<>> breakpoints_;
    std::set<int> lines_;  // every line some breakpoint names: the hook's first test
    int nextId_ = 1;
    bool breakOnErrors_ = false;
    bool pauseRequested_ = false;
    // A step in progress.
    std::optional<Resume> step_;
    lua_State* stepThread_ = nullptr;
    int stepDepth_ = 0;
    // The stop in progress.
    bool stopped_ = false;
    bool evaluating_ = false;
    std::optional<Resume> resume_;
    std::unique_ptr<detail::DebugInspect> inspect_;
};

}  // namespace engine::lua
