// Calls from C++ by name: what the name holds at the time of each call, found through the
// globals' __index too, and calls made while the state closes. Also the values those calls
// carry, and the in-place stack reads they rely on.
#include <gmock/gmock.h>

#include <functional>
#include <limits>
#include <optional>

#include "engine/lua/globals_view.h"
#include "engine/lua/stack_view.h"
#include "tests/support/lua_fixture.h"

using namespace lua_test;
using ::testing::HasSubstr;

namespace {

using CallsTest = LuaTest;

// The first result of a call by name, as text ("absent" when there is none).
std::string first(const std::optional<std::vector<Value>>& r) {
    if (!r) return "absent";
    if (r->empty() || (*r)[0].isNil()) return "nil";
    return (*r)[0].isNumber() ? std::to_string((*r)[0].asInt()) : (*r)[0].asString();
}

// A script reassigning, removing or replacing the function behind a name is heard by the very
// next call, through the cached handle's check as through a fresh lookup.
TEST_F(CallsTest, ANameCallsWhatItHoldsNow) {
    run("function f() return 1 end");
    auto before = state.function("f");
    const auto warnings = log.count(engine::LogKind::Warning);
    struct Step {
        const char* script;
        const char* want;
    } steps[] = {
        {"", "1"},
        {"function f() return 2 end", "2"},
        {"local old = f f = function() return old() + 10 end", "12"},
        {"f = 42", "absent"},
        {"f = nil", "absent"},
        {"f = {}", "absent"},
        {"f = setmetatable({}, {__call = function() return 'called' end})", "absent"},
        {"f = function() return 3 end", "3"},
        // Replaced from inside its own call: this call ran the old one, the next runs the new.
        {"function f() f = function() return 'second' end return 'first' end", "first"},
        {"", "second"},
        // The globals outgrow their node array, with and without the name changing meanwhile.
        {"for i = 1, 3000 do _G['grow' .. i] = i end", "second"},
        {"for i = 3001, 9000 do _G['grow' .. i] = i end f = function() return 4 end", "4"},
        {"for i = 1, 9000 do _G['grow' .. i] = nil end", "4"},
    };
    for (const auto& s : steps) {
        run(s.script);
        EXPECT_EQ(first(state.callFunction("f")), s.want) << s.script;
    }
    // Missing several times over, said once; the handle from before still calls its function.
    EXPECT_EQ(log.count(engine::LogKind::Warning), warnings + 1);
    EXPECT_EQ(before.call()[0].asInt(), 1);
    EXPECT_FALSE(state.function("f") == before);
    EXPECT_EQ(state.function("f"), state.function("f"));
    // A released handle of the name's function does not stop calls by name.
    state.function("f").release();
    EXPECT_EQ(first(state.callFunction("f")), "4");
    EXPECT_TRUE(state.function("f").valid());
    // Other globals for the main thread: the name is what they hold, then what their __index
    // finds in the old ones.
    run("setfenv(0, setmetatable({f = function() return 'other' end}, {__index = _G}))");
    EXPECT_EQ(first(state.callFunction("f")), "other");
    run("f = nil");
    EXPECT_EQ(first(state.callFunction("f")), "4");
}

TEST_F(CallsTest, NamesThroughTheGlobalsIndexAndDottedNames) {
    run(R"(
        ui = { panel = { open = function(x) return 'open ' .. x end } }
        notATable = function() return 'wrong' end
        setmetatable(_G, { __index = function(_, k)
            if k == 'fromIndex' then return function() return 'index' end end
        end }))");
    const int top = lua_gettop(L());
    EXPECT_EQ(first(state.callFunction("fromIndex")), "index");
    EXPECT_EQ(first(state.callFunction("ui.panel.open", {Value("door")})), "open door");
    EXPECT_EQ(first(state.callFunction("notATable.x")), "absent");
    EXPECT_EQ(first(state.callFunction("ui.missing.open")), "absent");
    EXPECT_EQ(first(state.callFunction("nowhere")), "absent");
    run("ui.panel.open = function() return 'reopened' end");
    EXPECT_EQ(first(state.callFunction("ui.panel.open")), "reopened");
    EXPECT_TRUE(state.function("fromIndex").valid());
    // An __index that raises (a strict globals table) is the caller's script error.
    run("setmetatable(_G, { __index = function(_, k) error('undeclared ' .. k, 2) end })");
    for (auto call : {+[](engine::lua::State& s) { s.callFunction("undeclaredName"); },
                      +[](engine::lua::State& s) { s.function("undeclaredName"); }}) {
        try {
            call(state);
            FAIL() << "no error";
        } catch (const ScriptError& e) {
            EXPECT_THAT(e.text(), HasSubstr("undeclared undeclaredName"));
        }
    }
    EXPECT_EQ(first(state.callFunction("ui.panel.open")), "reopened");
    EXPECT_EQ(lua_gettop(L()), top);
}

engine::lua::State* gState = nullptr;

// closeState(): closes the state under test. callByName(name): its result by name, or "absent".
int closeState(lua_State* L) {
    return engine::lua::guarded(L, [&] {
        gState->close();
        return 0;
    });
}
int callByName(lua_State* L) {
    return engine::lua::guarded(L, [&] {
        auto r = gState->callFunction(luaL_checkstring(L, 1));
        lua_pushstring(L, first(r).c_str());
        return 1;
    });
}

// A script closes the state inside a call by name (from the function, or from the globals'
// __index while the name is looked up): the call ends cleanly, calls made after the close was
// asked find the state closed, and the state goes once the outermost call is over.
TEST_F(CallsTest, CallsWhileTheStateCloses) {
    gState = &state;
    lua_register(L(), "closeState", &closeState);
    lua_register(L(), "callByName", &callByName);
    run(R"(
        function other() return 'other' end
        function closer() local before = callByName('other') closeState()
                          return before .. ' then ' .. callByName('other') end)");
    EXPECT_EQ(first(state.callFunction("closer")), "other then absent");
    EXPECT_FALSE(state.isOpen());
    EXPECT_EQ(state.L(), nullptr);
    EXPECT_EQ(first(state.callFunction("other")), "absent");
    EXPECT_FALSE(state.function("other").valid());

    engine::lua::State second;
    gState = &second;
    lua_register(second.L(), "closeState", &closeState);
    second.doString(R"(
        function kept() return 'kept' end
        setmetatable(_G, { __index = function(_, k) closeState() return function() end end }))");
    EXPECT_EQ(first(second.callFunction("kept")), "kept");
    EXPECT_EQ(first(second.callFunction("lookedUpWhileClosing")), "absent");
    EXPECT_EQ(second.L(), nullptr);
    gState = nullptr;
}

// Values own what they hold: copies and moves of every kind keep their contents, a moved-from
// value is left valid, and assignment across kinds releases what was held before.
TEST_F(CallsTest, ValuesCopyAndMoveEveryKind) {
    auto fn = run("return function() return 'fn' end")[0];
    auto table = run("return {}")[0];
    auto& object = engine.createObject("Held");
    const std::vector<Value> all{Value(),
                                 Value(true),
                                 Value(-7),
                                 Value(2.5),
                                 Value("text"),
                                 Value(std::vector<std::uint8_t>{1, 2, 3}),
                                 Value::object(&object),
                                 fn,
                                 table};
    auto check = [&](const std::vector<Value>& v) {
        ASSERT_EQ(v.size(), all.size());
        EXPECT_TRUE(v[0].isNil());
        EXPECT_TRUE(v[1].asBool());
        EXPECT_EQ(v[2].asInt(), -7);
        EXPECT_EQ(v[3].asNumber(), 2.5);
        EXPECT_EQ(v[4].asString(), "text");
        EXPECT_EQ(v[5].asBytes(), (std::vector<std::uint8_t>{1, 2, 3}));
        EXPECT_EQ(v[6].as<engine::SceneObject>(), &object);
        EXPECT_EQ(v[7].asFunction().call()[0].asString(), "fn");
        EXPECT_EQ(v[8].typeName(), "table");
    };
    std::vector<Value> copy = all;
    check(copy);
    std::vector<Value> moved = std::move(copy);
    check(moved);
    std::vector<Value> each;
    for (auto& v : moved) each.push_back(std::move(v));
    check(each);
    for (auto& v : moved) v.typeName();  // moved-from values stay usable
    // Every kind assigned over every kind, and onto itself.
    for (const auto& from : all)
        for (const auto& to : all) {
            Value v = to;
            v = from;
            Value w = v;
            v = v;
            EXPECT_EQ(v.typeName(), from.typeName());
            EXPECT_EQ(w.typeName(), from.typeName());
        }
    // The table goes back into the state as itself.
    EXPECT_TRUE(state.callFunction("rawequal", {each[8], table})->at(0).asBool());
}

// A function called with bytes gets a byte array of its own each call, of any length; its
// error comes back as the script's error.
TEST_F(CallsTest, AFunctionCalledWithBytesGetsAnArrayOfItsOwn) {
    run(R"(
        seen = {}
        function f(b)
          seen[#seen + 1] = tostring(b) .. #b
          if #b > 0 then b[1] = 0x21 end
          if tostring(b) == "!oom" then error("bad packet") end
        end)");
    const std::uint8_t data[] = {'a', 'b', 'c'};
    auto f = state.function("f");
    f.callWithBytes(data);
    f.callWithBytes(data);
    f.callWithBytes({});
    EXPECT_EQ(eval("table.concat(seen, ',')").asString(), "abc3,abc3,0");
    EXPECT_EQ(data[0], 'a');
    const std::uint8_t boom[] = {'b', 'o', 'o', 'm'};
    try {
        f.callWithBytes(boom);
        ADD_FAILURE() << "no error";
    } catch (const engine::lua::ScriptError& e) {
        EXPECT_THAT(e.what(), HasSubstr("bad packet"));
    }
    EXPECT_EQ(lua_gettop(L()), 2);
}

// A run of byte arrays: each item in order, an array of its own each; an error stops the run
// behind the failing item with the traceback the function's own call gives, and a second call
// goes on; lowering count from inside ends the run after the call under way.
TEST_F(CallsTest, AFunctionCalledWithEachOfARun) {
    run(R"(
        seen = {}
        function f(b)
          seen[#seen + 1] = tostring(b)
          if #b > 0 then b[1] = 0x21 end
          if seen[#seen] == "bad" then error("bad packet") end
        end)");
    std::uint8_t bytes[] = {'o', 'n', 'e', 'b', 'a', 'd', 't', 'w', 'o', '3'};
    using engine::lua::BytesRun;
    const BytesRun::Item items[] = {
        {bytes, 3}, {bytes + 3, 3}, {bytes + 6, 3}, {bytes + 9, 1}, {bytes + 9, 0}};
    BytesRun batch{items, 5, 0};
    auto f = state.function("f");
    std::string traceback;
    try {
        f.callWithEach(batch);
        ADD_FAILURE() << "no error";
    } catch (const engine::lua::ScriptError& e) {
        EXPECT_THAT(e.text(), HasSubstr("bad packet"));
        traceback = e.traceback();
    }
    EXPECT_EQ(batch.next, 2);
    EXPECT_EQ(eval("table.concat(seen, ',')").asString(), "one,bad");
    f.callWithEach(batch);
    EXPECT_EQ(batch.next, 5);
    EXPECT_EQ(eval("table.concat(seen, ',')").asString(), "one,bad,two,3,");
    EXPECT_EQ(bytes[0], 'o');
    EXPECT_EQ(lua_gettop(L()), 2);
    // The same error from one call of the function alone.
    const std::uint8_t bad[] = {'b', 'a', 'd'};
    try {
        f.callWithBytes(bad);
    } catch (const engine::lua::ScriptError& e) {
        EXPECT_EQ(traceback, e.traceback());
    }

    run(R"(function g(b) seen[#seen + 1] = tostring(b) stop() end)");
    static BytesRun second;
    second = {items, 3, 0};
    lua_pushcfunction(L(), [](lua_State*) {
        second.count = second.next;
        return 0;
    });
    lua_setglobal(L(), "stop");
    run("seen = {}");
    state.function("g").callWithEach(second);
    EXPECT_EQ(second.next, 1);
    EXPECT_EQ(eval("table.concat(seen, ',')").asString(), "one");
}

// What a call carries arrives as it was sent, on every road: numbers as the interpreter's own
// pushes would make them (NaN, -0, integers beyond a double's precision), and a long list that
// mixes them with strings while the collector runs at every allocation. The collector may shrink
// the stack of a thread to what is in use in the middle of pushing such a list: that starts
// from a stack grown far beforehand, so there is much to shrink.
TEST_F(CallsTest, ArgumentsArriveAsTheyWereSent) {
    run(R"(
        function echo(...) return ... end
        function describe(...)
            local out = {}
            for i = 1, select('#', ...) do
                local v = select(i, ...)
                out[i] = v ~= v and "nan" or (v == 0 and 1 / v < 0) and "-0" or tostring(v)
            end
            return table.concat(out, " ")
        end)");
    auto describe = state.function("describe");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::int64_t big = (std::int64_t(1) << 53) + 1;
    EXPECT_EQ(describe.call({1, -0.0, nan, 2.5, big, true, "s"})[0].asString(),
              "1 -0 nan 2.5 9.007199254741e+15 true s");
    EXPECT_EQ(describe.invoke<std::string>(-0.0, nan, 7, 1.5f), "-0 nan 7 1.5");
    EXPECT_EQ(first(state.callFunction("describe", {nan, -3})), "nan -3");

    // Called with the stack full to its end: each road makes room for itself.
    {
        const int bottom = lua_gettop(L());
        if (engine::lua::stack::inPlace())
            while (engine::lua::stack::fits(L(), 1)) lua_pushnil(L());
        const int full = lua_gettop(L());
        const std::vector<Value> twelve{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12.5};
        const std::string sent = "1 2 3 4 5 6 7 8 9 10 11 12.5";
        EXPECT_EQ(describe.call(twelve)[0].asString(), sent);
        EXPECT_EQ(describe.invoke<std::string>(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12.5), sent);
        EXPECT_EQ(first(state.callFunction("describe", twelve)), sent);
        EXPECT_EQ(lua_gettop(L()), full);
        lua_settop(L(), bottom);
    }

    std::vector<Value> many;
    // Strings long enough for each to bring a step of the collector, which does a whole cycle,
    // then more numbers than the shrunk stack has room for.
    auto isString = [](std::size_t i) { return i < 40 && i % 2 == 0; };
    for (std::size_t i = 0; i < 300; ++i)
        many.push_back(isString(i) ? Value(std::to_string(i) + std::string(1100, 's')) : Value(i));
    auto echo = state.function("echo");
    const int top = lua_gettop(L());
    const std::function<std::vector<Value>()> roads[] = {
        [&] { return echo.call(many); },
        [&] { return *state.callFunction("echo", many); },
    };
    for (std::size_t road = 0; road < std::size(roads); ++road) {
        ASSERT_TRUE(lua_checkstack(L(), 7000));
        run("collectgarbage('setpause', 0) collectgarbage('setstepmul', 1e6) "
            "collectgarbage('collect')");
        const auto r = roads[road]();
        run("collectgarbage('setpause', 200) collectgarbage('setstepmul', 200)");
        ASSERT_EQ(r.size(), many.size()) << "road " << road;
        for (std::size_t i = 0; i < many.size(); ++i) {
            if (isString(i))
                ASSERT_EQ(r[i].asString(), many[i].asString())
                    << "road " << road << ", value " << i;
            else
                ASSERT_EQ(r[i].asInt(), many[i].asInt()) << "road " << road << ", value " << i;
        }
        ASSERT_EQ(lua_gettop(L()), top);
    }
}

// The in-place reads agree with the C interface; on LuaJIT for x86-64 Linux (the build whose
// speed is measured) the layout is confirmed, so calls take the fast road.
TEST_F(CallsTest, InPlaceStackReadsAgreeWithTheInterface) {
    namespace stack = engine::lua::stack;
#if defined(__x86_64__) && defined(__linux__)
    if (engine::lua::kLuaJit) {
        EXPECT_TRUE(stack::inPlace());
    }
#endif
    if (!stack::inPlace()) GTEST_SKIP() << "the interpreter's stack is read through its interface";
    const int base = lua_gettop(L());
    lua_newtable(L());
    lua_pushvalue(L(), -1);
    lua_pushnumber(L(), 1);
    EXPECT_EQ(stack::top(L()), base + 3);
    EXPECT_EQ(stack::slot(L(), base + 1), stack::slot(L(), base + 2));
    EXPECT_NE(stack::slot(L(), base + 1), stack::slot(L(), base + 3));
    EXPECT_EQ(stack::topSlot(L()), stack::slot(L(), base + 3));
    lua_settop(L(), base);
    EXPECT_EQ(stack::top(L()), base);

    lua_newtable(L());
    stack::pushSlot(L(), stack::topSlot(L()));
    EXPECT_EQ(stack::top(L()), base + 2);
    EXPECT_TRUE(lua_rawequal(L(), -1, -2));
    lua_settop(L(), base);
}

// The globals' nodes as read in place: a name's node holds its value until the name changes.
TEST_F(CallsTest, InPlaceGlobalsReadsAgreeWithTheInterface) {
    namespace globals = engine::lua::globals;
    namespace stack = engine::lua::stack;
#if defined(__x86_64__) && defined(__linux__)
    if (engine::lua::kLuaJit) {
        EXPECT_TRUE(globals::inPlace());
    }
#endif
    if (!globals::inPlace()) GTEST_SKIP() << "the globals are read through the interface";
    run("probe = function() end");
    const int base = lua_gettop(L());
    lua_pushstring(L(), "probe");
    const std::uint64_t key = stack::topSlot(L());
    lua_getglobal(L(), "probe");
    const std::uint64_t fn = stack::topSlot(L());
    const globals::Spot spot = globals::find(L(), key);
    EXPECT_TRUE(globals::holds(L(), spot, fn));
    run("probe = 1");
    EXPECT_FALSE(globals::holds(L(), spot, fn));
    lua_pushstring(L(), "no such global");
    EXPECT_EQ(globals::find(L(), stack::topSlot(L())).node, nullptr);
    lua_settop(L(), base);
}

}  // namespace
