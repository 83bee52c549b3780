// Fast calls: the FFI road of a method under LuaJIT, with the bound road behind it.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/lua/bind.h"
#include "engine/lua/state_data.h"
#include "tests/support/lua_fixture.h"

namespace {

// Binds a small class and a subclass to scripts, then runs the same checks with the fast road
// switched on and off. Both runs expect the same results, apart from the kind of function the
// script sees. The calls field is the witness: scripts read it back to tell whether a method ran.
struct Counter {
    int calls = 0;
    virtual ~Counter() = default;
    // NaN is a value here, not the sign to go slow: the call must happen once.
    double nanNext() {
        ++calls;
        return std::nan("");
    }
    // The throw comes before the addition, so a refused value leaves calls as it was.
    void failOdd(int v) {
        if (v % 2) throw std::invalid_argument("odd: " + std::to_string(v));
        calls += v;
    }
    std::string label(int n, bool loud) const {
        std::string s = "n" + std::to_string(n);
        return loud ? s + "!" : s;
    }
};
struct Derived : Counter {};

class FastCallTest : public lua_test::LuaTest, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        using namespace engine::lua;
        StateData::of(L()).fastCalls = GetParam();
        Class<Counter>(L(), "Test.Counter")
            .ctor<>()
            .fast<&Counter::nanNext>("nanNext")
            .fast<&Counter::failOdd>("failOdd")
            .fast<&Counter::label>("label", defaults(false))
            .property("calls", &Counter::calls);
        Class<Derived>(L(), "Test.Derived").base<Counter>().ctor<>();
    }
};

TEST_P(FastCallTest, ACallRunsOnceWhateverItReturns) {
    // NaN is the one number unequal to itself, so "true" shows that it reached the script. A
    // second run through the bound road would have made the count 2.
    EXPECT_EQ(eval("(function() local c = Test.Counter.New() local v = c:nanNext() "
                   "return tostring(v ~= v) .. ' ' .. c.calls end)()")
                  .asString(),
              "true 1");
}

TEST_P(FastCallTest, ThrowsAndMisfitsTakeTheBoundRoad) {
    run("c = Test.Counter.New() c:failOdd(4)");
    EXPECT_EQ(eval("c.calls").asInt(), 4);
    EXPECT_NE(error("c:failOdd(3)").find("odd: 3"), std::string::npos);
    EXPECT_EQ(eval("c.calls").asInt(), 4);
    EXPECT_NE(error("c:failOdd('x')").find("number expected, got string"), std::string::npos);
    // 2^40 is a whole number but does not fit a 32-bit int: it is refused, not cut down.
    EXPECT_NE(error("c:failOdd(2^40)").find("number out of range for an integer"),
              std::string::npos);
    EXPECT_NE(error("Test.Counter.failOdd({}, 2)").find("Test.Counter expected"),
              std::string::npos);
}

TEST_P(FastCallTest, DefaultsStringsAndDerivedReceivers) {
    EXPECT_EQ(eval("Test.Counter.New():label(3)").asString(), "n3");
    EXPECT_EQ(eval("Test.Counter.New():label(3, true)").asString(), "n3!");
    // -2.7 is cut towards zero; rounding down would give n-3.
    EXPECT_EQ(eval("Test.Counter.New():label(-2.7)").asString(), "n-2");
    // A derived instance is not the class itself: the bound road serves it.
    EXPECT_EQ(eval("Test.Derived.New():label(5, true)").asString(), "n5!");
    run("d = Test.Derived.New() d:failOdd(6)");
    EXPECT_EQ(eval("d.calls").asInt(), 6);
}

TEST_P(FastCallTest, TheRoadTakenIsTheOneAskedFor) {
    // Without LuaJIT both runs expect the bound road. getinfo tells them apart because a bound
    // method is a C function and a fast one a Lua function.
    const bool fast = GetParam() && engine::lua::kLuaJit;
    EXPECT_EQ(eval("debug.getinfo(Test.Counter.label, 'S').what").asString(), fast ? "Lua" : "C");
}

INSTANTIATE_TEST_SUITE_P(Roads, FastCallTest, ::testing::Values(true, false),
                         [](const auto& road) { return road.param ? "Fast" : "Bound"; });

}  // namespace
