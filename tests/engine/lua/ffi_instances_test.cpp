// Instances kept in FFI memory: a class whose script side makes its objects as FFI values of one
// struct type, the C++ object in their memory. The class's bound members take them as receivers,
// values of any other type are refused like any wrong receiver, and their text form is the
// class's.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/lua/bind.h"
#include "engine/lua/bind/ffi_instances.h"
#include "engine/lua/state_data.h"
#include "tests/support/lua_fixture.h"

namespace {

// Plain members only: the script side below declares the same layout.
struct Tally {
    std::int32_t count = 0;
    std::int32_t step = 1;
    void add(int n) { count += n * step; }
    void addText(const std::string& s) { count += std::int32_t(s.size()); }
    int total() const { return count; }
};
static_assert(std::is_standard_layout_v<Tally> && sizeof(Tally) == 8);

// Given the metamethods, returns the test of an instance, a maker of instances, and a maker of
// values of another struct type of the same layout and with the same metamethods: only the
// test tells the two apart.
constexpr const char* kScriptSide = R"(
    local meta = ...
    local ffi = require("ffi")
    local CT = ffi.typeof("struct { int32_t __count; int32_t __step; }")
    local Other = ffi.typeof("struct { int32_t __count; int32_t __step; }")
    ffi.metatype(CT, meta)
    ffi.metatype(Other, meta)
    return function(v) return ffi.istype(CT, v) end,
           function() return CT(0, 1) end,
           function() return Other(0, 1) end
)";

class FfiInstancesTest : public lua_test::LuaTest {
  protected:
    void SetUp() override {
        using namespace engine::lua;
        if (!kLuaJit) GTEST_SKIP() << "FFI values exist only under LuaJIT";
        Class<Tally>(L(), "Test.Tally")
            .ctor<>()
            .method("add", &Tally::add)
            .method("put", &Tally::add)
            .method("put", &Tally::addText)  // overloads: chosen by the receiver's fit too
            .property("total", &Tally::total)
            .property("step", &Tally::step)
            .tostring([](const Tally& t) { return "Tally(" + std::to_string(t.count) + ")"; });
        ClassInfo& cls = *StateData::of(L()).find(typeid(Tally));
        ASSERT_EQ(luaL_loadstring(L(), kScriptSide), 0);
        pushFfiMetamethods(L(), cls);
        ASSERT_EQ(lua_pcall(L(), 1, 3, 0), 0) << lua_tostring(L(), -1);
        lua_setglobal(L(), "other");
        lua_setglobal(L(), "make");
        adoptFfiInstances(L(), cls, -1);
        lua_pop(L(), 1);
    }
};

TEST_F(FfiInstancesTest, BoundMembersTakeTheFfiValueAsReceiver) {
    run(R"(
        t = make()
        t:add(5)
        t.step = 3
        t:add(2)
        Test.Tally.add(t, 1)
        t:put("abcd")
        t:put(0)
    )");
    EXPECT_EQ(eval("t.total").asInt(), 5 + 6 + 3 + 4);
    EXPECT_EQ(eval("t.step").asInt(), 3);
    // The members ran on the object in the value's memory.
    EXPECT_EQ(eval("t.__count").asInt(), 18);
    EXPECT_EQ(eval("t.__step").asInt(), 3);
    EXPECT_EQ(eval("tostring(t)").asString(), "Tally(18)");
    // Boxes of the class are untouched by all this.
    EXPECT_EQ(eval("(function() local b = Test.Tally.New() b:add(2) return b.total end)()").asInt(),
              2);
}

TEST_F(FfiInstancesTest, OtherValuesAreRefusedLikeAnyWrongReceiver) {
    run("o = other() t = make()");
    const std::pair<const char*, const char*> cases[] = {
        {"o:add(1)", "bad argument #1 to 'Test.Tally.add' (Test.Tally expected, got cdata)"},
        {"Test.Tally.add(o, 1)",
         "bad argument #1 to 'Test.Tally.add' (Test.Tally expected, got cdata)"},
        // With overloads no overload fits, as for any wrong receiver.
        {"o:put('x')", "invalid arguments to method: Test.Tally.put"},
        {"return o.total", "Test.Tally expected, got cdata"},
        {"o.step = 2", "Test.Tally expected, got cdata"},
        {"return tostring(o)", "bad argument #1 to '__tostring' (object expected)"},
        {"Test.Tally.add(engine.Bytes.New('ab'), 1)", "Test.Tally expected, got engine.Bytes"},
        {"Test.Tally.add(nil, 1)", "attempt to index add on a nil value"},
        // An instance given where another type belongs is named by its class, as a box is.
        {"Test.Tally.add(t, t)",
         "bad argument #2 to 'Test.Tally.add' (number expected, got Test.Tally)"},
        {"t.nope = 1", "cannot assign Test.Tally.nope: no such property"},
        {"t.total = 1", "Test.Tally.total"},
    };
    for (const auto& [code, text] : cases) {
        const std::string got = error(code);
        EXPECT_NE(got.find(text), std::string::npos) << code << ": " << got;
    }
    // Nothing reached the object behind the refused values.
    EXPECT_EQ(eval("o.__count").asInt(), 0);
    EXPECT_EQ(eval("o.__step").asInt(), 1);
}

}  // namespace
