// The profiling tools inside the process: the Lua sampler's folded stacks and the statistics
// overlay's text.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/canvas/canvas_components.h"
#include "engine/core/engine.h"
#include "engine/core/profile/profile.h"
#include "engine/lua/lua_api.h"
#include "src/devtools/lua_sampler.h"
#include "src/devtools/stats_overlay.h"

namespace dt = Ambrel::devtools;

// The engine is never stepped here and its clock stands still, so the samples have to come from
// the Lua code as it runs, not from frames.
TEST(LuaSampler, FoldsTheStacksOfBusyCode) {
    if (!dt::LuaSampler::available()) GTEST_SKIP() << "PUC Lua has no sampler";
    engine::ManualClock clock;
    engine::Engine e(&clock);
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    dt::LuaSampler sampler(e);
    sampler.follow(L);
    sampler.follow(L);  // once per state
    // Enough work for many samples of a millisecond, with calls the sampler must see nested.
    const char* chunk = R"lua(
        local function inner(i) return tostring(i) .. "x" end
        function spin()
          local t = {}
          for i = 1, 3000000 do t[i % 97 + 1] = inner(i) end
        end
        spin()
    )lua";
    ASSERT_EQ(luaL_loadbuffer(L, chunk, std::strlen(chunk), "@busy.lua"), 0);
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0) << lua_tostring(L, -1);
    // Sampling ends before the state is closed. The stacks are read from the sampler afterwards,
    // so they must not need the Lua state any more.
    dt::LuaSampler::stop(L);
    lua_close(L);

    std::uint64_t inSpin = 0;
    for (const auto& [stack, n] : sampler.stacks()) {
        // In the written file a space parts a stack from its count, so a space within a stack
        // would make the line ambiguous.
        EXPECT_EQ(stack.find(' '), std::string::npos) << stack;
        // Matches spin anywhere in the stack, so samples taken inside a function it calls count
        // too. Two such stacks with 4 and 3 samples give 7, which passes.
        if (stack.find("spin@busy.lua:") != std::string::npos) inSpin += n;
    }
    EXPECT_GT(inSpin, 5u) << sampler.folded();
    const auto file = std::filesystem::path(::testing::TempDir()) / "lua.folded";
    sampler.finish(file);
    std::ifstream in(file);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_NE(line.rfind(' '), std::string::npos);
    // The count is what follows the last space: a line ending in " 12" gives 12.
    EXPECT_GT(std::stoull(line.substr(line.rfind(' ') + 1)), 0u);
}

TEST(StatsOverlay, ShowsEveryFigureAndLetsTheProfilerGoWhenClosed) {
    engine::ManualClock clock;
    engine::Engine e(&clock);
    engine::canvas::registerCanvasComponents(e.registry());
    {
        dt::StatsOverlay overlay(e);
        EXPECT_TRUE(engine::profile::active());
        e.step(0.02);
        e.step(0.02);
        const std::string text = overlay.text();
        for (const char* part : {"fps", "ms a frame", "events", "update", "canvas", "render",
                                 "present", "draw calls", "triangles", "UI batches",
                                 "textures and targets", "no Lua state", "socket in", "downloads"})
            EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
        overlay.setVisible(false);
        EXPECT_FALSE(engine::profile::active());
        // Shown again so that the scope ends with a visible overlay. Left hidden, the last check
        // would only repeat the one above and say nothing about the destructor.
        overlay.setVisible(true);
    }
    EXPECT_FALSE(engine::profile::active());
}
