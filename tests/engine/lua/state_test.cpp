// The Lua state: native modules, script handles, the search list and the loader.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "engine/platform/platform.h"
#include "engine/platform/utf8_path.h"

#include "tests/support/lua_fixture.h"

using namespace lua_test;
using ::testing::HasSubstr;

namespace {

using StateTest = LuaTest;

TEST_F(StateTest, NativeModulesWorkInsideTheState) {
    auto r = run(R"(
        local cjson = require "cjson"
        local text = cjson.encode({ name = "龙之谷", list = { 1, 2, 3 } })
        local back = cjson.decode(text)
        local safe = require "cjson.safe"
        local bad, err = safe.decode("{ not json")
        local lpeg = require "lpeg"
        local digits = lpeg.C(lpeg.R("09") ^ 1)
        local socket = require "socket.core"
        return back.name, #back.list, bad, type(err), digits:match("abc"), digits:match("2024x"),
               bit.band(0xF0F0, 0x0FF0), bit.bxor(5, 3), bit.lshift(1, 10),
               type(socket.gettime()), socket.gettime() > 1e9)");
    EXPECT_EQ(r[0].asString(), "龙之谷");
    EXPECT_EQ(r[1].asInt(), 3);
    // The safe variant reports bad input by returning nil and a message, where plain cjson raises
    // an error.
    EXPECT_TRUE(r[2].isNil());
    EXPECT_EQ(r[3].asString(), "string");
    EXPECT_TRUE(r[4].isNil());
    // An lpeg match is anchored at the start of the subject, so "abc" gives nil and "2024x" gives
    // its leading digits.
    EXPECT_EQ(r[5].asString(), "2024");
    EXPECT_EQ(r[6].asInt(), 0x00F0);
    EXPECT_EQ(r[7].asInt(), 6);
    EXPECT_EQ(r[8].asInt(), 1024);
    EXPECT_EQ(r[9].asString(), "number");
    // gettime() counts seconds since 1970, and that count passed 1e9 in September 2001.
    EXPECT_TRUE(r[10].asBool());
    // cjson's own errors (the unsafe module raises).
    EXPECT_THAT(error("require('cjson').decode('{')"), HasSubstr("Expected"));
}

TEST(NativeModules, MissingOnesAreNamedOnceInOneLineAndTheStateWorksWithoutThem) {
    testing_support::LogCapture log;
    // The null third field stands for a module that is not linked in, which leaves the folder as
    // the one place to look for it.
    const engine::lua::NativeModule modules[] = {
        {"gone1.core", "luaopen_gone1_core", nullptr},
        {"gone2", "luaopen_gone2", nullptr},
        {"gone3.c", "luaopen_gone3_c", nullptr},
    };
    std::filesystem::path dir = AMBREL_LUA_TEST_NATIVE_DIR;
    engine::lua::State state({dir, modules});
    // The second state lacks the same modules but adds no second warning, as the count of 1 below
    // shows. Tests that expect this warning therefore need module names of their own.
    engine::lua::State again({dir, modules});  // a restart of the game
    // The expected text stops after "core." because the file extension depends on the platform.
    EXPECT_TRUE(log.contains(
        "native Lua modules 'gone1.core' (luaopen_gone1_core), 'gone2' (luaopen_gone2) and "
        "'gone3.c' (luaopen_gone3_c) are not available: not linked into this build, and not in " +
        engine::utf8FromPath(dir) + " (as gone1/core."));
    EXPECT_EQ(log.count(engine::LogKind::Warning), 1u);
    // pcall returns false and a message here, but a call that is not last in a return list is cut
    // to one value. The check of package.loaded is therefore r[1].
    auto r = state.doString("return pcall(require, 'gone2'), package.loaded.cjson ~= nil");
    EXPECT_FALSE(r[0].asBool());
    EXPECT_TRUE(r[1].asBool());
}

TEST(NativeModules, NoFolderInsideAPackageFile) {
    // On Android the application data path is the package, a zip file.
    testing_support::LogCapture log;
    auto apk = std::filesystem::temp_directory_path() / "ambrel-native-modules.apk";
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before the state is created.
    std::ofstream(apk) << "PK";
    engine::platform().applicationDataPath = engine::utf8FromPath(apk);
    const engine::lua::NativeModule modules[] = {{"inapk", "luaopen_inapk", nullptr}};
    // The empty folder makes the state work out its own from applicationDataPath, so the state has
    // to be built while that path still names the file.
    engine::lua::State state({{}, modules});
    // The platform description is shared by the whole test program, so the changed path must not
    // stay behind for later tests.
    engine::resetPlatform();
    std::filesystem::remove(apk);
    EXPECT_TRUE(
        log.contains("native Lua module 'inapk' (luaopen_inapk) is not available: not "
                     "linked into this build, and no native-module folder to load it "
                     "from"));
    // The package path must not turn up in the log as if it were a folder that had been searched.
    EXPECT_FALSE(log.contains(".apk"));
}

TEST_F(StateTest, CallFunctionTellsNoResultsFromOneNil) {
    run(R"(
        function nothing() end
        function onenil() return nil end
        function echo(...) return ... end
        notAFunction = 3)");
    const auto before = log.count(engine::LogKind::Warning);
    // A function that returns nothing gives an empty optional, while `return nil` gives a list
    // holding one nil value.
    EXPECT_FALSE(state.callFunction("nothing"));
    auto one = state.callFunction("onenil");
    ASSERT_TRUE(one);
    ASSERT_EQ(one->size(), 1u);
    EXPECT_TRUE((*one)[0].isNil());
    EXPECT_FALSE(state.callFunction("missing"));
    EXPECT_FALSE(state.callFunction("notAFunction"));
    EXPECT_EQ(log.count(engine::LogKind::Warning), before + 2u);  // the 2 names, once each
    // A name that was already reported stays silent on later calls, so a call made every frame
    // cannot flood the log.
    state.callFunction("missing");
    EXPECT_EQ(log.count(engine::LogKind::Warning), before + 2u);

    // The nil comes last on purpose: a trailing nil is easily lost, and the size of 6 below shows
    // that it survives the trip both ways.
    std::vector<Value> args{7, 2.5, true, "text", std::vector<std::uint8_t>{1, 2}, Value()};
    auto all = state.callFunction("echo", args);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 6u);
    EXPECT_EQ((*all)[0].asInt(), 7);
    EXPECT_EQ((*all)[1].asNumber(), 2.5);
    EXPECT_TRUE((*all)[2].asBool());
    EXPECT_EQ((*all)[3].asString(), "text");
    EXPECT_EQ((*all)[4].asBytes(), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_TRUE((*all)[5].isNil());
    // A registered object goes in and comes back as itself.
    auto& o = engine.createObject("Driver");
    // The object comes back as the same pointer, so the script was handed the object itself and
    // not a copy.
    auto back = state.callFunction("echo", {Value::object(&o)});
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)[0].as<engine::SceneObject>(), &o);
    EXPECT_EQ(state.function("echo"), state.function("echo"));  // one cached handle per name
}

// States that take turns, and one made after another closed: every call by name and every
// byte array reaches the state it was meant for.
TEST_F(StateTest, StatesTakingTurnsKeepTheirOwnFunctionsAndByteArrays) {
    run("function who(b) return 'first', #b end");
    auto other = std::make_unique<engine::lua::State>();
    other->doString("function who(b) return 'second', #b end function two() return 2 end");
    // The ASSERT macros return from this lambda alone, so after a failed check the test goes on
    // with the next call.
    auto expect = [](const std::optional<std::vector<Value>>& r, const char* who, int n) {
        ASSERT_TRUE(r);
        ASSERT_EQ(r->size(), 2u);
        EXPECT_EQ((*r)[0].asString(), who);
        EXPECT_EQ((*r)[1].asInt(), n);
    };
    // Both states define `who`, and the arrays differ in length, so a mix-up would show as a wrong
    // name or a wrong number. The call to `two` puts another function between the rounds.
    for (int i = 0; i < 3; ++i) {
        expect(state.callFunction("who", {std::vector<std::uint8_t>(3)}), "first", 3);
        expect(other->callFunction("who", {std::vector<std::uint8_t>(5)}), "second", 5);
        auto two = other->callFunction("two");
        ASSERT_TRUE(two);
        EXPECT_EQ((*two)[0].asInt(), 2);
    }
    other.reset();
    // This state is created after `other` is gone, so anything still remembered for the closed
    // state would show up here as a wrong result.
    engine::lua::State third;
    third.doString("function who(b) return 'third', #b end");
    expect(third.callFunction("who", {std::vector<std::uint8_t>(7)}), "third", 7);
    expect(state.callFunction("who", {std::vector<std::uint8_t>(1)}), "first", 1);
}

TEST_F(StateTest, ScriptErrorCarriesTextAndTraceback) {
    run(R"(
        local function inner() error("broken " .. 42) end
        function outer() inner() end)");
    try {
        state.function("outer").call();
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.text(), "[string \"LuaState\"]:2: broken 42");
        EXPECT_THAT(e.traceback(), HasSubstr("stack traceback:"));
        EXPECT_THAT(e.traceback(), HasSubstr("in function 'inner'"));
        EXPECT_THAT(std::string(e.what()), HasSubstr("broken 42\nstack traceback:"));
    }
    // A runtime error's traceback starts where it happened, in the same form from every call.
    run(R"(
        local function deep() local t = nil return t.field end
        function shallow() deep() end)");
    // call() takes a list of values and invoke() takes typed arguments. Both have to report the
    // failing inner function and not just the one that was called.
    for (auto form : {0, 1}) {
        try {
            if (form == 0)
                state.function("shallow").call();
            else
                state.function("shallow").invoke();
            FAIL() << "no error";
        } catch (const ScriptError& e) {
            EXPECT_THAT(e.text(), HasSubstr("attempt to index"));
            EXPECT_THAT(e.traceback(), HasSubstr("in function 'deep'")) << form;
        }
    }
    EXPECT_THAT(error("x = = 1"), HasSubstr("unexpected symbol"));
    // The state still runs scripts after runtime errors and a syntax error.
    EXPECT_EQ(eval("1 + 1").asInt(), 2);
}

TEST_F(StateTest, ReleasedOrClosedHandlesFailClearly) {
    run("function f(a, b) return a + b end");
    auto f = state.function("f");
    EXPECT_EQ(f.call({1, 2})[0].asInt(), 3);
    // 4 + 0.5 is 4.5 in Lua, and the conversion to int drops the fraction.
    EXPECT_EQ(f.invoke<int>(4, 0.5), 4);  // the typed form converts the result
    auto copy = f;
    // Copies share one reference, so releasing the copy also releases f, and calling f then
    // throws.
    copy.release();
    EXPECT_TRUE(f.released());
    EXPECT_THROW(f.call({1, 2}), std::logic_error);

    // g is still held when the state closes; it has to turn invalid and throw a logic_error that
    // says why.
    auto g = run("return function() return 1 end")[0].asFunction();
    state.close();
    state.close();  // idempotent
    EXPECT_FALSE(g.valid());
    try {
        g.call();
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_THAT(std::string(e.what()), HasSubstr("closed"));
    }
    // On a closed state callFunction returns an empty optional, whereas doString throws.
    EXPECT_FALSE(state.callFunction("f"));
    EXPECT_THROW(state.doString("return 1"), std::logic_error);
}

// Every call form, succeeding or failing, leaves the caller's stack as it found it; so does a
// call whose arguments cannot be pushed, and one with more arguments than LUA_MINSTACK.
TEST_F(StateTest, CallsLeaveTheStackAsTheyFoundIt) {
    // The bindings do not know this type, so pushing a pointer to it fails before the script
    // function is entered, possibly with earlier arguments already pushed.
    struct Unregistered {};
    run(R"(
        function sum(...) local s = 0 for _, v in ipairs({...}) do s = s + v end return s end
        function none() end
        function bad() error("bad call") end)");
    auto sum = state.function("sum");
    auto none = state.function("none");
    auto bad = state.function("bad");
    // Two known values lie on the stack before the calls. Checking them afterwards catches a call
    // that keeps the height right but overwrites a slot.
    lua_pushliteral(L(), "below");
    lua_pushinteger(L(), 7);
    const int top = lua_gettop(L());
    // LUA_MINSTACK is 20, so 40 arguments fit only if the call asks Lua for more stack room. Their
    // sum is 40.
    std::vector<Value> many(40, Value(1));
    const std::function<void()> calls[] = {
        [&] {
            EXPECT_EQ(sum.call({1, 2})[0].asInt(), 3);
        },
        [&] { EXPECT_EQ(sum.call(many)[0].asInt(), 40); },
        [&] { EXPECT_TRUE(none.call({1}).empty()); },
        [&] { none.invoke(1, 2.5); },
        [&] { EXPECT_EQ(sum.invoke<int>(2, 3.5), 5); },
        [&] { EXPECT_THROW(bad.call({1}), ScriptError); },
        [&] { EXPECT_THROW(bad.invoke(1), ScriptError); },
        [&] { EXPECT_THROW(bad.invoke<int>(1), ScriptError); },
        [&] { EXPECT_THROW(sum.invoke(1, std::make_shared<Unregistered>()), std::logic_error); },
    };
    // ASSERT stops at the first call that leaves the stack uneven, since the later heights would
    // be off as well.
    for (std::size_t i = 0; i < std::size(calls); ++i) {
        calls[i]();
        ASSERT_EQ(lua_gettop(L()), top) << "call form " << i;
    }
    EXPECT_EQ(lua_tointeger(L(), -1), 7);
    EXPECT_STREQ(lua_tostring(L(), -2), "below");
    // Without the traceback handler the state keeps at the bottom of its stack, or with
    // something else there, calls bring their own.
    for (bool foreign : {false, true}) {
        // Clearing the stack also removes the traceback handler that the state keeps at the
        // bottom.
        lua_settop(L(), 0);
        // This function returns nothing. If a call took it for the traceback handler, the error
        // would arrive without its traceback, which the check after the loop would notice.
        if (foreign) lua_pushcfunction(L(), [](lua_State*) { return 0; });
        const int bottom = lua_gettop(L());
        for (std::size_t i = 0; i < std::size(calls); ++i) {
            calls[i]();
            ASSERT_EQ(lua_gettop(L()), bottom) << "call form " << i;
        }
        try {
            bad.call();
            FAIL() << "no error";
        } catch (const ScriptError& e) {
            EXPECT_THAT(e.traceback(), HasSubstr("stack traceback:"));
        }
    }
}

TEST_F(StateTest, DroppedHandlesAreReleasedLater) {
    run("function f() end");
    // Counts the functions in the Lua registry, where a handle's reference keeps its function
    // alive. The total includes entries that belong to the state itself, so just the differences
    // between counts mean anything.
    auto registrySize = [&] {
        lua_gc(L(), LUA_GCCOLLECT, 0);
        return eval(
                   "(function() local n = 0 for _, v in pairs(debug.getregistry()) do if type(v) "
                   "== 'function' then n = n + 1 end end return n end)()")
            .asInt();
    };
    const auto before = registrySize();
    {
        auto r = run("return function() end, function() end");
        EXPECT_EQ(registrySize(), before + 2);
    }
    // Destroying the handles queues two references and leaves the registry alone; releaseDropped()
    // is what frees the entries.
    EXPECT_EQ(state.data()->droppedCount(), 2u);
    state.releaseDropped();
    EXPECT_EQ(registrySize(), before);
}

// Values that C++ holds without knowing them (tables, coroutines, foreign userdata, FFI values)
// go back into the state as themselves, and once C++ lets go nothing of them stays behind.
TEST_F(StateTest, ScriptValuesHeldByCxxComeBackAsThemselves) {
    // probe has weak values, so it can show whether the objects are alive without keeping them
    // alive. same() compares with rawequal, which accepts nothing but the identical object.
    run(R"(
        held = { {}, newproxy(true), coroutine.create(function() end) }
        if jit then held[4] = require("ffi").new("int[2]") end
        probe = setmetatable({}, { __mode = "v" })
        for i, v in ipairs(held) do probe[i] = v end
        function same(...)
          local n = select("#", ...)
          if n ~= #held then return false end
          for i = 1, n do if not rawequal(select(i, ...), held[i]) then return false end end
          return true
        end)");
    {
        auto values = run("return unpack(held)");
        // The fourth value is an FFI array, which exists only under LuaJIT.
        ASSERT_EQ(values.size(), engine::lua::kLuaJit ? 4u : 3u);
        EXPECT_EQ(values[0].kind(), Value::Kind::Reference);
        const char* types[] = {"table", "userdata", "thread", "cdata"};
        for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i].typeName(), types[i]);
        EXPECT_TRUE(state.callFunction("same", values)->at(0).asBool());
        // The script lets go of them: the references C++ holds keep them alive.
        run("held = nil; collectgarbage(); collectgarbage()");
        // With `held` gone, the references in `values` are all that keeps the objects from being
        // collected, so probe still has its entries.
        EXPECT_EQ(eval("#probe").asInt(), int(values.size()));
    }
    // Leaving the block only queued the references. They have to be released before the
    // collection, or the objects would survive it and probe would not be empty.
    state.releaseDropped();
    run("collectgarbage() collectgarbage()");
    EXPECT_EQ(eval("next(probe)").kind(), Value::Kind::Nil);
}

TEST_F(StateTest, SearchListOrderAndRootedDirectories) {
    ScriptDir first("first"), second("second");
    first.write("shared.lua", "return 'first'");
    second.write("shared.lua", "return 'second'");
    second.write("a/b.lua", "return 'a.b from second'");
    second.write("Game.lua", "started = (started or 0) + 1 return 'game'");
    // Search paths have to be absolute, so the result cannot depend on the current working
    // directory.
    EXPECT_THROW(state.addSearchPath("relative/dir"), std::invalid_argument);
    EXPECT_THROW(state.addSearchPath(""), std::invalid_argument);
#ifdef _WIN32
    EXPECT_THROW(state.addSearchPath("C:relative"),
                 std::invalid_argument);  // the drive's own folder
#endif
    // A folder that does not exist is accepted and keeps its place in the list, which makes three
    // entries below.
    state.addSearchPath(first.path() + "/does-not-exist");
    state.addSearchPath(first.path());
    state.addSearchPath(second.path());
    EXPECT_EQ(state.searchList().dirs().size(), 3u);

    // Both folders hold shared.lua, and the one added first wins. A dot in a module name stands
    // for a folder, so 'a.b' finds a/b.lua in the second.
    auto r = run("return require 'shared', require 'a.b', require 'a/b'");
    EXPECT_EQ(r[0].asString(), "first");
    EXPECT_EQ(r[1].asString(), "a.b from second");
    EXPECT_EQ(state.doFile("Game.lua")[0].asString(), "game");
    // Game.lua adds 1 to `started` when it runs, so a value of 1 means that doFile ran it exactly
    // once.
    EXPECT_EQ(eval("started").asInt(), 1);
    EXPECT_THROW(state.doFile("Missing.lua"), std::runtime_error);
    EXPECT_THAT(error("require 'nowhere'"),
                HasSubstr("no file 'nowhere.lua' in the script search list"));
    // Nothing is read from outside the list.
    EXPECT_THAT(error("require 'cjson.nothing'"), HasSubstr("module 'cjson.nothing' not found"));
    // The file is written after its folder joined the list, so the lookup has to read the folder
    // when require is called.
    second.write("broken.lua", "return = 1");
    EXPECT_THAT(error("require 'broken'"), HasSubstr("broken.lua:1:"));
}

}  // namespace

namespace {

TEST_F(StateTest, SupportScriptsAreCompiledInWhenNoFolderHoldsThem) {
    state.start();  // nothing on the search list
    // The two type names are joined without a space: UpdateBeat is a table and coroutine.wait a
    // function.
    EXPECT_EQ(eval("type(UpdateBeat) .. type(coroutine.wait)").asString(), "tablefunction");
    // A copy on the search list wins over the compiled-in one.
    ScriptDir dir("support");
    dir.write("runtime/beat.lua", "return 'from the folder'");
    state.addSearchPath(dir.path());
    // require returns a module found in package.loaded without searching, so the entry is cleared
    // first to make the loader look at the new folder.
    EXPECT_EQ(
        eval(
            "(function() package.loaded['runtime.beat'] = nil return require 'runtime.beat' end)()")
            .asString(),
        "from the folder");
}

}  // namespace

namespace {

TEST(NativeModules, UnlinkedOnesLoadFromTheNativeModuleFolder) {
    testing_support::LogCapture log;
    const engine::lua::NativeModule modules[] = {
        {"testmod.core", "luaopen_testmod_core", nullptr},
        {"absent.core", "luaopen_absent_core", nullptr},
    };
    engine::lua::State state({AMBREL_LUA_TEST_NATIVE_DIR, modules});
    // The 42 comes from the C function `answer` in the test library, so the library was found,
    // loaded and opened through its luaopen function.
    EXPECT_EQ(state.doString("return require('testmod.core').answer()")[0].asInt(), 42);
    EXPECT_TRUE(
        log.contains("native Lua module 'absent.core' (luaopen_absent_core) is not available"));
#ifdef _WIN32
    EXPECT_TRUE(log.contains("absent/core.dll"));
#else
    EXPECT_TRUE(log.contains("absent/core.so"));
#endif
    // The modules passed in come first and in their given order, so index 0 is the one that loaded
    // and index 1 the absent one, which stays in the list marked as not opened.
    ASSERT_EQ(state.modules().size(), 4u);  // the two, then cjson and cjson.safe
    EXPECT_TRUE(state.modules()[0].opened);
    EXPECT_FALSE(state.modules()[1].opened);
}

}  // namespace
