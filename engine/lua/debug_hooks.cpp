/*
 * Puts a line debugger on one Lua state through the interpreter's hook and shares that hook with
 * the one a script sets by debug.sethook. Changes to breakpoints, steps, pauses or the script's
 * hook lead to updateHook, which works out the event mask needed. Line events go through hook to
 * onLine, which decides whether to stop; stop then hands control to the host, and frames and
 * variables can be inspected only until the host returns. The resume mode chosen meanwhile decides
 * which step is armed next. The static callbacks find their object through gActive, so one
 * DebugHooks is served at a time.
 */
#include "engine/lua/debug_hooks.h"

#include <charconv>
#include <chrono>
#include <stdexcept>

#include "engine/lua/debug_inspect.h"

namespace engine::lua {

using Inspect = detail::DebugInspect;

namespace {

DebugHooks* gActive = nullptr;
double gStoppedSeconds = 0;

// Script code the debugger runs itself (an evaluation, a condition) never stops.
struct EvaluatingScope {
    // onLine and errorRaised return at once while this is set; otherwise a breakpoint in a
    // function called by a condition would stop in the middle of the evaluation. The destructor
    // clears it also when the evaluation throws.
    bool& flag;
    explicit EvaluatingScope(bool& f) : flag(f) { flag = true; }
    ~EvaluatingScope() { flag = false; }
    EvaluatingScope(const EvaluatingScope&) = delete;
    EvaluatingScope& operator=(const EvaluatingScope&) = delete;
};

// "N" or "== N": the N-th hit; ">= N", "> N"; "% N": every N-th. Anything else: every hit.
bool hitMatches(std::string_view cond, int hits) {
    auto trim = [](std::string_view s) {
        while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
        while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
        return s;
    };
    cond = trim(cond);
    if (cond.empty()) return true;
    std::string_view op;
    // ">=" has to be tried before ">": the other way round, ">= 3" would leave "= 3", fail to
    // parse and count as every hit.
    for (std::string_view o : {"==", ">=", ">", "%"})
        if (cond.starts_with(o)) {
            op = o;
            break;
        }
    std::string_view num = trim(cond.substr(op.size()));
    int n = 0;
    auto [end, ec] = std::from_chars(num.data(), num.data() + num.size(), n);
    if (ec != std::errc{} || end != num.data() + num.size()) return true;
    if (op == ">=") return hits >= n;
    if (op == ">") return hits > n;
    // "% 3" matches hits 3, 6 and 9. The n > 0 test keeps "% 0" from dividing by zero, so that
    // condition never matches.
    if (op == "%") return n > 0 && hits % n == 0;
    return hits == n;
}

}  // namespace

DebugHooks::DebugHooks(Host& host) : host_(host) {
    gActive = this;
}

DebugHooks::~DebugHooks() {
    // A state that is still attached must be open at this point, because detaching makes Lua calls
    // on it. gActive is cleared only if it is still this object, as a newer one may have taken its
    // place.
    attach(nullptr);
    if (gActive == this) gActive = nullptr;
}

DebugHooks* DebugHooks::active() {
    return gActive;
}

double DebugHooks::stoppedSeconds() {
    return gStoppedSeconds;
}

void DebugHooks::attach(lua_State* L) {
    if (L_) {
        // The hook goes first, so that the Lua calls made while detaching do not land in it.
        lua_sethook(L_, nullptr, 0, 0);
        if (compilerResting_) restCompiler(false);
        unwrapScriptHooks(L_);
    }
    hookMask_ = installedMask_ = installedCount_ = 0;
    L_ = L;
    step_.reset();
    if (L_) wrapScriptHooks(L_);
    updateHook();
}

void DebugHooks::updateHook() {
    // Steps and pauses need every line; breakpoints only the lines of their own files, whose
    // functions are kept from the compiler as they are met (markUncompiled).
    bool everywhere = step_ || pauseRequested_;
    // Only on a change: resting the compiler records whether it was on. A second rest in a row
    // would find it off already, and it would then stay off when the step ends.
    if (L_ && everywhere != compilerResting_) restCompiler(everywhere);
    // hookMask_ is what the debugger itself needs, and the installed mask adds the script's events
    // to it. hook() tests hookMask_, so a line event that only the script asked for does not reach
    // onLine.
    hookMask_ = everywhere       ? LUA_MASKLINE
                : lines_.empty() ? 0
                : kLuaJit        ? LUA_MASKLINE | LUA_MASKCALL
                                 : LUA_MASKLINE;
    int want = hookMask_ | script_.mask;
    int count = script_.mask & LUA_MASKCOUNT ? script_.count : 0;
    if (!L_ || (want == installedMask_ && count == installedCount_)) return;
    lua_sethook(L_, want ? &DebugHooks::hook : nullptr, want, count);
    installedMask_ = want;
    installedCount_ = count;
}

// Compiled code never calls a hook: a breakpoint inside a loop that was compiled before would
// never be hit. A step or a pause flushes the compiled code and rests the compiler until it
// ends; breakpoints flush it when they change, and the functions of their files are kept from
// the compiler from the first call or breakpoint line on, while the rest of the game compiles
// as before.
void DebugHooks::restCompiler(bool rest) {
    compilerResting_ = rest;
#if !defined(AMBREL_LUA_PUC)
    if (rest) {
        jitWasOn_ = false;
        // Remembers whether the compiler was on, so that a script which had turned it off finds it
        // off again after the step. Without a jit table, or if jit.status fails, jitWasOn_ stays
        // false and nothing is turned on later.
        lua_getfield(L_, LUA_REGISTRYINDEX, "_LOADED");
        lua_getfield(L_, -1, "jit");
        if (lua_istable(L_, -1)) {
            lua_getfield(L_, -1, "status");
            if (lua_isfunction(L_, -1) && lua_pcall(L_, 0, 1, 0) == 0)
                jitWasOn_ = lua_toboolean(L_, -1);
            lua_pop(L_, 1);
        }
        lua_pop(L_, 2);
        luaJIT_setmode(L_, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_FLUSH);
        luaJIT_setmode(L_, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    } else if (jitWasOn_) {
        luaJIT_setmode(L_, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_ON);
    }
#endif
}

void DebugHooks::markUncompiled(lua_State* L, lua_Debug* ar) {
#if !defined(AMBREL_LUA_PUC)
    lua_getinfo(L, "f", ar);
    luaJIT_setmode(L, -1, LUAJIT_MODE_FUNC | LUAJIT_MODE_OFF);
    lua_pop(L, 1);
#else
    (void)L;
    (void)ar;
#endif
}

void DebugHooks::onCall(lua_State* L, lua_Debug* ar) {
    lua_getinfo(L, "S", ar);
    // The source of a chunk loaded from a file starts with '@', and breakpoints_ is keyed by the
    // rest: "@game/main.lua" is looked up as "game/main.lua".
    if (ar->source[0] == '@' &&
        breakpoints_.find(std::string_view(ar->source + 1)) != breakpoints_.end())
        markUncompiled(L, ar);
}

void DebugHooks::wrapScriptHooks(lua_State* L) {
    lua_getglobal(L, "debug");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_getfield(L, -1, "sethook");
    originalSetHook_ = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getfield(L, -1, "gethook");
    originalGetHook_ = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushcfunction(L, &DebugHooks::scriptSetHook);
    lua_setfield(L, -2, "sethook");
    lua_pushcfunction(L, &DebugHooks::scriptGetHook);
    lua_setfield(L, -2, "gethook");
    lua_pop(L, 1);
}

void DebugHooks::unwrapScriptHooks(lua_State* L) {
    if (originalSetHook_ == LUA_NOREF) return;
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1)) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, originalSetHook_);
        lua_setfield(L, -2, "sethook");
        lua_rawgeti(L, LUA_REGISTRYINDEX, originalGetHook_);
        lua_setfield(L, -2, "gethook");
    }
    lua_pop(L, 1);
    // The script's hook goes back to the interpreter's own debug.sethook.
    if (script_.fn != LUA_NOREF) {
        // The count has no letter of its own: debug.sethook turns on count events itself when its
        // count argument is above 0.
        std::string mask;
        if (script_.mask & LUA_MASKCALL) mask += 'c';
        if (script_.mask & LUA_MASKRET) mask += 'r';
        if (script_.mask & LUA_MASKLINE) mask += 'l';
        lua_rawgeti(L, LUA_REGISTRYINDEX, originalSetHook_);
        lua_rawgeti(L, LUA_REGISTRYINDEX, script_.fn);
        lua_pushstring(L, mask.c_str());
        lua_pushinteger(L, script_.count);
        if (lua_pcall(L, 3, 0, 0) != 0) lua_pop(L, 1);
        luaL_unref(L, LUA_REGISTRYINDEX, script_.fn);
    }
    luaL_unref(L, LUA_REGISTRYINDEX, originalSetHook_);
    luaL_unref(L, LUA_REGISTRYINDEX, originalGetHook_);
    originalSetHook_ = originalGetHook_ = LUA_NOREF;
    script_ = {};
}

// debug.sethook([thread,] [f, mask [, count]]): one hook for the whole state, as the
// interpreter keeps it (a thread argument is accepted and ignored).
int DebugHooks::scriptSetHook(lua_State* L) {
    DebugHooks* self = gActive;
    int arg = lua_type(L, 1) == LUA_TTHREAD ? 2 : 1;
    if (!self || self->L_ == nullptr) return 0;
    ScriptHook h;
    if (lua_isfunction(L, arg)) {
        // The reads of the mask and the count can raise a Lua error, so they come before luaL_ref:
        // a bad argument then leaks no reference and leaves the old hook in place. A mask of "cl"
        // gives call and line events; other letters are ignored.
        const char* m = luaL_optstring(L, arg + 1, "");
        for (; *m; ++m)
            h.mask |= *m == 'c'   ? LUA_MASKCALL
                      : *m == 'r' ? LUA_MASKRET
                      : *m == 'l' ? LUA_MASKLINE
                                  : 0;
        h.count = int(luaL_optinteger(L, arg + 2, 0));
        if (h.count > 0) h.mask |= LUA_MASKCOUNT;
        lua_pushvalue(L, arg);
        h.fn = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    if (self->script_.fn != LUA_NOREF) luaL_unref(L, LUA_REGISTRYINDEX, self->script_.fn);
    self->script_ = h;
    self->updateHook();
    return 0;
}

int DebugHooks::scriptGetHook(lua_State* L) {
    DebugHooks* self = gActive;
    if (!self || self->script_.fn == LUA_NOREF) {
        lua_pushnil(L);
        return 1;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, self->script_.fn);
    char mask[4];
    int n = 0;
    if (self->script_.mask & LUA_MASKCALL) mask[n++] = 'c';
    if (self->script_.mask & LUA_MASKRET) mask[n++] = 'r';
    if (self->script_.mask & LUA_MASKLINE) mask[n++] = 'l';
    lua_pushlstring(L, mask, std::size_t(n));
    lua_pushinteger(L, self->script_.count);
    return 3;
}

std::vector<LineBreakpoint> DebugHooks::setBreakpoints(const std::string& source,
                                                       std::vector<LineBreakpoint> lines) {
    for (auto& b : lines) {
        // Ids are given afresh on each call and hits start again at 0, also for breakpoints that
        // were set before. The returned list tells the caller the new ids.
        b.id = nextId_++;
        b.hits = 0;
    }
    if (lines.empty())
        breakpoints_.erase(source);
    else
        breakpoints_[source] = lines;
    // lines_ mixes the line numbers of all files, as a cheap first test in onLine before the file
    // is looked up. It is rebuilt in full because another file may still have a breakpoint on a
    // line that this one drops.
    lines_.clear();
    for (auto& [_, list] : breakpoints_)
        for (auto& b : list) lines_.insert(b.line);
#if !defined(AMBREL_LUA_PUC)
    if (L_ && !compilerResting_) luaJIT_setmode(L_, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_FLUSH);
#endif
    updateHook();
    return lines;
}

void DebugHooks::requestPause() {
    pauseRequested_ = true;
    updateHook();
}

void DebugHooks::clear() {
    breakpoints_.clear();
    lines_.clear();
    breakOnErrors_ = false;
    pauseRequested_ = false;
    step_.reset();
    // Overrides a choice made earlier in the same stop, so that stop() arms no new step once the
    // host returns.
    if (stopped_) resume_ = Resume::Continue;
    updateHook();
}

void DebugHooks::resume(Resume how) {
    resume_ = how;
}

void DebugHooks::hook(lua_State* L, lua_Debug* ar) {
    DebugHooks* self = gActive;
    if (!self) return;
    if (ar->event == LUA_HOOKLINE && self->hookMask_) self->onLine(L, ar);
    if (ar->event == LUA_HOOKCALL && (self->hookMask_ & LUA_MASKCALL)) self->onCall(L, ar);
    // Then the script's own hook, called as the interpreter's debug library calls it. Nothing
    // of C++ is alive here: its error unwinds straight through.
    int bit = ar->event == LUA_HOOKTAILRET ? LUA_MASKRET : 1 << ar->event;
    if (self->script_.fn == LUA_NOREF || !(self->script_.mask & bit)) return;
    static const char* const names[] = {"call", "return", "line", "count", "tail return"};
    lua_rawgeti(L, LUA_REGISTRYINDEX, self->script_.fn);
    lua_pushstring(L, names[ar->event]);
    if (ar->event == LUA_HOOKLINE)
        lua_pushinteger(L, ar->currentline);
    else
        lua_pushnil(L);
    lua_call(L, 2, 0);
}

int DebugHooks::depth(lua_State* L) const {
    lua_Debug ar;
    int n = 0;
    while (lua_getstack(L, n, &ar)) ++n;
    return n;
}

void DebugHooks::onLine(lua_State* L, lua_Debug* ar) {
    if (stopped_ || evaluating_) return;
    if (pauseRequested_) {
        pauseRequested_ = false;
        stop(L, 0, {StopReason::Pause, {}, 0});
        return;
    }
    if (step_) {
        // A step in stops at the next line, whatever coroutine runs it. The other two wait for the
        // thread they began in: from depth 3, a step over stops at depth 3 or less, so lines of a
        // called function at depth 4 pass by, and a step out waits for depth 2 or less.
        bool now = *step_ == Resume::StepIn;
        if (!now && L == stepThread_) {
            int d = depth(L);
            now = *step_ == Resume::StepOver ? d <= stepDepth_ : d < stepDepth_;
        }
        if (now) {
            step_.reset();
            stop(L, 0, {StopReason::Step, {}, 0});
            return;
        }
    }
    if (!lines_.contains(ar->currentline)) return;
    lua_getinfo(L, "S", ar);
    if (ar->source[0] != '@') return;
    auto it = breakpoints_.find(std::string_view(ar->source + 1));
    if (it == breakpoints_.end()) return;
    markUncompiled(L, ar);
    for (auto& b : it->second) {
        if (b.line != ar->currentline || !breakpointStops(L, b)) continue;
        if (!b.logMessage.empty()) {
            host_.logpoint(interpolate(L, b.logMessage));
            continue;
        }
        // Stopping at a breakpoint drops a step that was still under way; stop() arms a new one if
        // asked to. A logpoint goes on with the loop instead, so another breakpoint on the same
        // line can still stop.
        step_.reset();
        stop(L, 0, {StopReason::Breakpoint, {}, b.id});
        return;
    }
}

bool DebugHooks::breakpointStops(lua_State* L, LineBreakpoint& b) {
    if (!b.condition.empty()) {
        Inspect in(L, 0);
        EvaluatingScope scope(evaluating_);
        bool truth = true;  // a condition that fails stops, so its error is seen
        try {
            truth = in.truthOf(0, b.condition);
        } catch (const std::exception& e) {
            host_.logpoint("breakpoint condition '" + b.condition + "': " + e.what());
        }
        if (!truth) return false;
    }
    // Passes on which the condition is false are not counted: with condition "i > 5" and hit
    // condition "3", the stop comes the third time that i > 5 holds.
    ++b.hits;
    return hitMatches(b.hitCondition, b.hits);
}

std::string DebugHooks::interpolate(lua_State* L, const std::string& message) {
    Inspect in(L, 0);
    EvaluatingScope scope(evaluating_);
    std::string out;
    std::size_t at = 0;
    while (at < message.size()) {
        std::size_t open = message.find('{', at);
        std::size_t close = open == std::string::npos ? open : message.find('}', open);
        // Without a complete pair of braces ahead, the rest is copied as it stands. In "hp {hp} of
        // {max" the first pair is evaluated and " of {max" remains text.
        if (close == std::string::npos) {
            out += message.substr(at);
            break;
        }
        out += message.substr(at, open - at);
        try {
            out += in.evaluate(0, message.substr(open + 1, close - open - 1), true).value;
        } catch (const std::exception& e) {
            out += std::string("<") + e.what() + ">";
        }
        at = close + 1;
    }
    return out;
}

void DebugHooks::errorRaised(lua_State* L) {
    if (!breakOnErrors_ || stopped_ || evaluating_) return;
    std::size_t len = 0;
    const char* s = lua_tolstring(L, 1, &len);
    // Level 0 is the traceback handler itself.
    stop(L, 1, {StopReason::Error, s ? std::string(s, len) : std::string("(error object)"), 0});
}

void DebugHooks::stop(lua_State* L, int baseLevel, StopEvent e) {
    // While stopped_ is set, line events and errors from code the host runs cannot start a second
    // stop inside this one. resume_ is emptied so that an older answer cannot decide this stop; if
    // the host gives none, the scripts continue.
    stopped_ = true;
    resume_.reset();
    inspect_ = std::make_unique<Inspect>(L, baseLevel);
    auto since = std::chrono::steady_clock::now();
    host_.stopped(e);
    gStoppedSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    // The inspector goes before the scripts run on, since the frames it describes change from then
    // on. After this the inspection calls throw until the next stop.
    inspect_.reset();
    stopped_ = false;
    Resume how = resume_.value_or(Resume::Continue);
    resume_.reset();
    if (how == Resume::Continue) {
        step_.reset();
    } else {
        step_ = how;
        stepThread_ = L;
        // Taking off baseLevel leaves out the traceback handler's own frame at an error stop: 4
        // levels with base 1 give depth 3, the depth of the function that failed.
        stepDepth_ = depth(L) - baseLevel;
    }
    updateHook();
}

// --- inspection, while stopped

namespace {
Inspect& stoppedState(const std::unique_ptr<Inspect>& in) {
    if (!in) throw std::runtime_error("the scripts are not stopped");
    return *in;
}
}  // namespace

std::vector<DebugFrame> DebugHooks::frames() {
    return stoppedState(inspect_).frames();
}

std::vector<DebugScope> DebugHooks::scopes(int frame) {
    return stoppedState(inspect_).scopes(frame);
}

std::vector<DebugValue> DebugHooks::variables(int reference) {
    return stoppedState(inspect_).variables(reference);
}

DebugValue DebugHooks::evaluate(int frame, std::string_view expression) {
    Inspect& in = stoppedState(inspect_);
    EvaluatingScope scope(evaluating_);
    return in.evaluate(frame, expression, false);
}

DebugValue DebugHooks::evaluateRunning(std::string_view expression) {
    if (!L_) throw std::runtime_error("no script state is running");
    Inspect in(L_, 0);
    EvaluatingScope scope(evaluating_);
    DebugValue v = in.evaluate(Inspect::kGlobal, expression, false);
    v.reference = 0;  // its value goes with `in`
    return v;
}

DebugValue DebugHooks::setVariable(int reference, std::string_view name,
                                   std::string_view expression) {
    Inspect& in = stoppedState(inspect_);
    EvaluatingScope scope(evaluating_);
    return in.setVariable(reference, name, expression);
}

}  // namespace engine::lua
