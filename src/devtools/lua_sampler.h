#pragma once
// The Lua sampling profiler of a run: the interpreter's own sampler, a sample every
// millisecond of the process's time, each sample's stack kept as a line of folded stacks
// ("outer;inner count", frames as function@file:line), which flame-graph tools read. The
// interpreter takes a sample only when Lua code runs next: what was due while the shell ran
// native code (rendering, the GPU driver's threads) is counted apart as "[native code]", with
// as many samples as came due. It follows the script host through restarts: each new Lua state is
// sampled from its first frame on.
//
// Only under LuaJIT (available()); PUC Lua has no sampler.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/frame_phases.h"

struct lua_State;

namespace Ambrel::devtools {

class LuaSampler {
  public:
    static bool available();

    explicit LuaSampler(engine::Engine& engine);
    ~LuaSampler();
    LuaSampler(const LuaSampler&) = delete;
    LuaSampler& operator=(const LuaSampler&) = delete;

    // Starts sampling `L` unless it already is (the frames call this for the script host's).
    void follow(lua_State* L);
    // Stops the sampler in `L` (the interpreter's sampler belongs to the whole state).
    static void stop(lua_State* L);
    // Stops sampling and writes the folded stacks to `file`, and beside it file + ".svg" when
    // flamegraph.pl is on the PATH. Says in the message log what it wrote; a file that cannot
    // be written is an error there.
    void finish(const std::filesystem::path& file);

    const std::map<std::string, std::uint64_t>& stacks() const { return stacks_; }
    std::string folded() const;
    void add(std::string stack, std::uint64_t samples = 1) { stacks_[std::move(stack)] += samples; }

  private:
    engine::PhaseHandle phase_;
    lua_State* sampling_ = nullptr;
    std::map<std::string, std::uint64_t> stacks_;
};

}  // namespace Ambrel::devtools
