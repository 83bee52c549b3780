// Script -> C++ -> script calls nest only so deep; beyond that the script gets a plain error,
// whose traceback is taken once, where it happened.
#include <gmock/gmock.h>
#include <pthread.h>

#include <functional>

#include "tests/support/lua_fixture.h"

using namespace lua_test;
using engine::lua::CallGate;
using ::testing::HasSubstr;

namespace {

int occurrences(const std::string& text, const std::string& piece) {
    int n = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// Runs f on a thread whose stack is `bytes` long, the main-thread stack of some platforms.
void onStackOf(std::size_t bytes, std::function<void()> f) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
    pthread_t thread;
    auto run = [](void* p) -> void* {
        (*static_cast<std::function<void()>*>(p))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, &f), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// Each level goes into C++ and back: through a chunk run by the state, through a handle call
// with a list of values, through a listener.
void bindReentry(engine::lua::State& state) {
    using namespace engine::lua;
    Module(state.L(), "nest")
        .function("chunk", [&state](const std::string& code) { state.doString(code); })
        .function("call", [](const ScriptFunction& f,
                             const std::vector<Value>& args) { return f.call(args); })
        .function("listen", [](std::function<void(int)> f, int n) { f(n); });
    state.doString(R"lua(
        depth = 0
        local roads = {
          function(n) nest.chunk("dive(" .. n .. ")") end,
          function(n) nest.call(dive, { n }) end,
          function(n) nest.listen(dive, n) end,
        }
        function dive(n)
          depth = n
          roads[n % 3 + 1](n + 1)
        end
        function attempt()
          depth = 0
          local ok, err = pcall(dive, 1)
          return ok, err, depth
        end)lua");
}

TEST(Nesting, StopsAtTheLimitWithOneClearErrorAndFitsAOneMegabyteStack) {
    testing_support::LogCapture log;
    onStackOf(1 << 20, [] {
        engine::lua::State state;
        bindReentry(state);
        for (int round = 0; round < 2; ++round) {  // the count of levels unwinds fully
            auto r = state.callFunction("attempt");
            ASSERT_TRUE(r);
            EXPECT_FALSE((*r)[0].asBool());
            const std::string err = (*r)[1].asString();
            EXPECT_THAT(err, HasSubstr("script calls nested too deeply: more than " +
                                       std::to_string(CallGate::kMaxDepth) + " levels"));
            EXPECT_EQ(occurrences(err, "stack traceback:"), 1) << err.substr(0, 2000);
            // dive(n) runs n calls deep, the outermost one from C++ counted.
            EXPECT_EQ((*r)[2].asInt(), CallGate::kMaxDepth);
        }
        EXPECT_EQ(state.data()->gate.depth, 0);
        EXPECT_EQ(state.doString("return 1 + 1")[0].asInt(), 2);
    });
}

// An error raised at the bottom of a nest reaches the top with the one traceback taken
// where it was raised, naming the function that raised it.
TEST_F(LuaTest, AnErrorOutOfANestKeepsItsFirstTraceback) {
    bindReentry(state);
    run("function dive(n) if n == 10 then error('bottom') end nest.chunk('dive(' .. n + 1 "
        ".. ')') end");
    auto r = state.callFunction("attempt");
    const std::string err = (*r)[1].asString();
    EXPECT_THAT(err, HasSubstr("bottom"));
    EXPECT_EQ(occurrences(err, "stack traceback:"), 1);
    EXPECT_THAT(err, HasSubstr("in function 'dive'"));
}

}  // namespace
