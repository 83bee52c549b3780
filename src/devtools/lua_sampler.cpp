#include "src/devtools/lua_sampler.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/profile/profile.h"
#include "engine/lua/lua_api.h"
#include "src/script/lua_manager.h"

namespace Ambrel::devtools {
namespace {

// The sampler the interpreter's callbacks report to (nullptr: none; they then drop the sample).
LuaSampler* gSampler = nullptr;
constexpr const char* kNative = "[native code]";
// Marks a state in its registry once sampling started in it (the address is the key).
char kSampled;

// The callback's frames come as two lists of the same frames, outermost first, each frame
// ended by \1: the function's names and its file:line.
constexpr const char* kStart = R"lua(
local profile, record = require("jit.profile"), ...
local dump = profile.dumpstack
profile.start("li1", function(thread, samples, vmstate)
  record(dump(thread, "f\1", -64), dump(thread, "pl\1", -64), vmstate, samples)
end)
)lua";

// The interpreter's sampler runs on a process-wide timer signal and puts the signal's handler
// back when it stops; a signal already on its way to another thread then meets that handler.
// Left at the default it would end the process ("Profiling timer expired"), so the handler it
// finds, and later puts back, is "ignore".
void ignoreLateTimerSignals() {
#ifndef _WIN32
    struct sigaction now {};
    if (sigaction(SIGPROF, nullptr, &now) == 0 && now.sa_handler == SIG_DFL)
        std::signal(SIGPROF, SIG_IGN);
#endif
}

int record(lua_State* L) {
    if (!gSampler) return 0;
    // The first sample of a call from the shell was due before the call began: the process's
    // time then went to native code (rendering, the driver's threads), not to this stack.
    if (engine::profile::takeScriptEntry()) {
        gSampler->add(kNative, std::uint64_t(std::max<lua_Integer>(1, lua_tointeger(L, 4))));
        return 0;
    }
    std::size_t nn = 0, nl = 0;
    const char* names = lua_tolstring(L, 1, &nn);
    const char* lines = lua_tolstring(L, 2, &nl);
    const char* vm = lua_tostring(L, 3);
    if (!names || !lines) return 0;
    std::string_view n(names, nn), l(lines, nl);
    std::string stack;
    while (!n.empty() && !l.empty()) {
        const auto a = n.find('\1'), b = l.find('\1');
        std::string_view name = n.substr(0, a), where = l.substr(0, b);
        if (!stack.empty()) stack += ';';
        // The name is the place again when no name can be derived.
        if (name == where)
            stack += where;
        else
            (((stack += name) += '@') += where);
        n = a == std::string_view::npos ? std::string_view{} : n.substr(a + 1);
        l = b == std::string_view::npos ? std::string_view{} : l.substr(b + 1);
    }
    // Where the sample found the interpreter when it was not running Lua code itself.
    if (vm && *vm == 'C') stack += stack.empty() ? "[C]" : ";[C]";
    if (vm && *vm == 'G') stack += stack.empty() ? "[GC]" : ";[GC]";
    if (vm && *vm == 'J') stack += stack.empty() ? "[JIT]" : ";[JIT]";
    if (stack.empty()) stack = "[no Lua frame]";
    // Folded lines hold the count after the last space: frames keep theirs as dashes.
    for (auto& c : stack)
        if (c == ' ') c = '_';
    gSampler->add(std::move(stack));
    return 0;
}

bool sampled(lua_State* L) {
    lua_pushlightuserdata(L, &kSampled);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool yes = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return yes;
}

// flamegraph.pl on the PATH, else where Debian's libdevel-nytprof-perl puts it; empty: none.
std::filesystem::path flameGraphScript() {
    std::error_code ec;
    if (const char* path = std::getenv("PATH")) {
        std::string_view p(path);
        while (!p.empty()) {
            const auto colon = p.find(':');
            std::filesystem::path dir(std::string(p.substr(0, colon)));
            if (!dir.empty() && std::filesystem::is_regular_file(dir / "flamegraph.pl", ec))
                return dir / "flamegraph.pl";
            p = colon == std::string_view::npos ? std::string_view{} : p.substr(colon + 1);
        }
    }
    const std::filesystem::path debian = "/usr/share/perl5/Devel/NYTProf/flamegraph.pl";
    if (std::filesystem::is_regular_file(debian, ec)) return debian;
    return {};
}

// A path as one word of a POSIX shell command.
std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

bool LuaSampler::available() {
#if defined(AMBREL_LUA_JIT)
    return true;
#else
    return false;
#endif
}

LuaSampler::LuaSampler(engine::Engine& engine) {
    gSampler = this;
    engine::profile::listen(engine::profile::Listener::LuaSampler, true);
    phase_ = engine.phases().join(engine::FramePhase::Events, engine::PhaseOrder::input + 4,
                                  "lua sampler", [this] {
                                      auto* host = LuaManager::instance.get();
                                      if (host && host->lua && host->lua->isOpen())
                                          follow(host->lua->L());
                                  });
}

LuaSampler::~LuaSampler() {
    if (gSampler == this) gSampler = nullptr;
    engine::profile::listen(engine::profile::Listener::LuaSampler, false);
}

void LuaSampler::follow(lua_State* L) {
    if (!available() || !L || sampled(L)) return;
    lua_pushlightuserdata(L, &kSampled);
    lua_pushboolean(L, 1);
    lua_rawset(L, LUA_REGISTRYINDEX);
    const int top = lua_gettop(L);
    ignoreLateTimerSignals();
    if (luaL_loadstring(L, kStart) != 0) {
        engine::messageLog::error(std::string("ambrel: the Lua sampler did not start: ") +
                                  lua_tostring(L, -1));
        lua_settop(L, top);
        return;
    }
    lua_pushcfunction(L, &record);
    if (lua_pcall(L, 1, 0, 0) != 0) {
        engine::messageLog::error(std::string("ambrel: the Lua sampler did not start: ") +
                                  lua_tostring(L, -1));
    } else {
        sampling_ = L;
    }
    lua_settop(L, top);
}

std::string LuaSampler::folded() const {
    std::string out;
    for (const auto& [stack, count] : stacks_) out += stack + " " + std::to_string(count) + "\n";
    return out;
}

void LuaSampler::stop(lua_State* L) {
    if (!L || !sampled(L)) return;
    const int top = lua_gettop(L);
    if (luaL_loadstring(L, "require('jit.profile').stop()") == 0) lua_pcall(L, 0, 0, 0);
    lua_settop(L, top);
}

void LuaSampler::finish(const std::filesystem::path& file) {
    phase_.reset();
    auto* host = LuaManager::instance.get();
    if (host && host->lua && host->lua->isOpen()) stop(host->lua->L());
    if (gSampler == this) gSampler = nullptr;
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        const std::string text = folded();
        out.write(text.data(), std::streamsize(text.size()));
        if (!out) {
            engine::messageLog::error("ambrel: cannot write the Lua profile to '" + file.string() +
                                      "'");
            return;
        }
    }
    engine::messageLog::plain("ambrel: Lua profile (folded stacks) in " + file.string());
    const std::filesystem::path script = flameGraphScript();
    if (script.empty()) return;
    // The picture shows the Lua code alone: beside the native code's share it would be a sliver.
    std::string lua;
    for (const auto& [stack, count] : stacks_)
        if (stack != kNative) lua += stack + " " + std::to_string(count) + "\n";
    std::filesystem::path svg = file, input = file;
    svg += ".svg";
    input += ".lua-only";
    if (lua.empty()) {
        engine::messageLog::plain("ambrel: no Lua samples to draw; " + file.string() +
                                  " holds only native code's");
        return;
    }
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out << lua;
    }
    const std::string command = "perl " + quoted(script.string()) +
                                " --title 'Lua samples' --countname samples " +
                                quoted(input.string()) + " > " + quoted(svg.string());
    const int rc = std::system(command.c_str());
    std::error_code ec;
    std::filesystem::remove(input, ec);
    if (rc == 0)
        engine::messageLog::plain("ambrel: Lua flame graph in " + svg.string());
    else
        engine::messageLog::warning("ambrel: flamegraph.pl could not draw " + svg.string());
}

}  // namespace Ambrel::devtools
