/*
 * Drives the script host through a started player and checks what crosses between C++ and Lua:
 * call results, errors, module search, bound classes, closing and nesting depth. The fixture
 * starts the platform, loads the first scene and waits for the start to finish, since the host is
 * used from then on. Most tests run a Lua chunk that leaves its findings in globals and then read
 * those back from C++, so a chunk must finish before its globals mean anything. Tests that close
 * the host step further frames to see that the engine goes on without it.
 */
#include <gmock/gmock.h>

#include <set>

#include "engine/lua/script_function.h"
#include "engine/lua/state_data.h"
#include "tests/support/chain_fixture.h"

using namespace chain_test;
using engine::RuntimePlatform;
using engine::lua::Value;

class HostTest : public ChainTest {
  protected:
    void SetUp() override {
        ChainTest::SetUp();
        startPlatform(RuntimePlatform::IPhone);
        engine->loadScene("InitScene");
        ASSERT_TRUE(runUntilStarted());
        // Each helper gives a different result shape: none, one nil, two values, an argument
        // count, an error. They are globals, so CallFunction finds them by name.
        host()->LuaDoString(R"(
            function nothing() end
            function one_nil() return nil end
            function pair(a, b) return a, b end
            function count(...) return select('#', ...) end
            function fails() error("scripted failure") end
        )");
    }
};

// Two levels of emptiness are kept apart: nullopt when the function is missing or returned
// nothing, and a list holding one nil when it returned nil. An undefined name is therefore no
// error, while an error raised inside the function arrives as a C++ exception with its message.
TEST_F(HostTest, CallFunctionTellsNoResultFromANilResult) {
    EXPECT_EQ(host()->CallFunction("missing"), std::nullopt);
    EXPECT_EQ(host()->CallFunction("nothing"), std::nullopt);
    auto r = host()->CallFunction("one_nil");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->size(), 1u);
    EXPECT_TRUE((*r)[0].isNil());
    std::vector<Value> args{Value(7), Value("seven")};
    r = host()->CallFunction("pair", args);
    ASSERT_TRUE(r && r->size() == 2);
    EXPECT_EQ((*r)[0].asInt(), 7);
    EXPECT_EQ((*r)[1].asString(), "seven");
    EXPECT_EQ(host()->CallFunction("count")->at(0).asInt(), 0);  // no arguments at all
    try {
        host()->CallFunction("fails");
        // Reached only if no exception came. FAIL records the failure and returns from the test,
        // so the catch below can't mistake it for the expected error.
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("scripted failure"));
    }
    // A missing name changes nothing in the state; defining it later makes it callable.
    host()->LuaDoString("function missing() return 'now' end");
    EXPECT_EQ(host()->CallFunction("missing")->at(0).asString(), "now");
}

// The order of the directories matters as well as their presence, because a search takes the first
// match; the lists are compared index by index.
TEST_F(HostTest, SearchListModulesAndScriptsFromThePackagedTree) {
    const auto& dirs = host()->lua->searchList().dirs();
    std::string fw = Ambrel::AppConst::FrameworkRoot();
    std::vector<std::string> want{fw + "/Lua", fw + "/Runtime/Lua", app.string() + "/lua/",
                                  Ambrel::Util::DataPath() + "lua/",
                                  Ambrel::Util::DataPath() + "gamelua/"};
    // Must be fatal: a shorter list would make the loop below index past its end.
    ASSERT_EQ(dirs.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(dirs[i].string(), want[i]);
    host()->LuaDoString(R"(
        sample = require "sample"
        local cjson, safe = require "cjson", require "cjson.safe"
        roundTrip = cjson.decode(cjson.encode({name = "渡口"})).name
        safeBad = safe.decode("{bad") == nil
    )");
    EXPECT_EQ(global("sample").asInt(), 1);
    EXPECT_EQ(global("roundTrip").asString(), "渡口");
    // The safe variant returns nil for malformed JSON instead of raising, so the chunk runs on
    // without a pcall.
    EXPECT_TRUE(global("safeBad").asBool());
    host()->DoFile("sample.lua");
    EXPECT_THROW(host()->DoFile("nowhere.lua"), std::exception);
    EXPECT_THROW(host()->LuaDoString("this is not lua"), std::exception);
}

TEST_F(HostTest, CloseIsFinalAndHarmlessTwice) {
    // This reference keeps the pump alive after Close drops the host's own, so that it can still
    // be asked whether it pumps.
    engine::Ref<engine::lua::FramePump> pump = host()->loop;
    host()->Close();
    host()->Close();
    EXPECT_FALSE(host()->lua);
    EXPECT_FALSE(host()->loop);
    EXPECT_FALSE(pump->pumping());
    // The function was defined in SetUp, so nullopt here comes from the closed state and not from
    // a missing name.
    EXPECT_EQ(host()->CallFunction("pair"), std::nullopt);
    engine->step(0.01);  // frames go on, nothing reaches the closed state
    host()->destroy();
    engine->step(0.01);
    EXPECT_EQ(host(), nullptr);
}

// Failing calls are wrapped in pcall, and select(2, ...) keeps just the error message, so one
// chunk can gather results and errors alike for the checks below.
TEST_F(HostTest, BindingsOfTheAmbrelModule) {
    host()->LuaDoString(R"(
        local A, U, L = Ambrel.AppConst, Ambrel.Util, Ambrel.LuaManager
        consts = {A.DebugMode, A.PlayerMode, A.LuaByteMode, A.LuaBundleMode, A.GameFrameRate}
        names = A.AppName .. "|" .. A.LuaTempDir .. "|" .. A.AssetDir
        A.Version = "9.9"; version = A.Version
        readOnly = select(2, pcall(function() A.AppName = "x" end))
        constErrs = {}
        for _, k in ipairs({"DebugMode", "PlayerMode", "LuaByteMode", "LuaBundleMode",
                            "GameFrameRate"}) do
          constErrs[#constErrs + 1] = select(2, pcall(function() A[k] = 7 end))
        end
        constErrs = table.concat(constErrs, "\n")
        childErr = select(2, pcall(U.Child, 1, 2))
        randoms = { lo = math.huge, hi = -math.huge, fractions = 0 }
        for i = 1, 200 do
          local r = U.Random(0, 1)
          randoms.lo, randoms.hi = math.min(randoms.lo, r), math.max(randoms.hi, r)
          if r > 0 and r < 1 then randoms.fractions = randoms.fractions + 1 end
        end
        randomSame = U.Random(2, 2)
        randomErr = select(2, pcall(U.Random, 1))
        half = U.Int(2.5) .. "," .. U.Int(3.5) .. "," .. U.Float(0.125)
        uid = U.Uid("role_1001_77")
        md5 = U.md5("abc")
        sameHost = L.instance == engine.SceneObject.Find("Driver"):GetComponent("LuaManager")
        data = U.DataPath
        dataReadOnly = select(2, pcall(function() U.DataPath = "x" end))
        newObject = tostring(U.New()) ~= nil and tostring(A.New()) ~= nil
    )");
    // table.concat accepts only strings and numbers, so this also shows that the mode constants
    // reach Lua as numbers and not as booleans.
    host()->LuaDoString("c = table.concat(consts, ',')");
    EXPECT_EQ(global("c").asString(), "0,3,0,0,30");
    EXPECT_EQ(global("names").asString(), "Ambrel|luaTemp/|assets");
    EXPECT_EQ(global("version").asString(), "9.9");
    // The assignment in Lua wrote the C++ static itself, not a copy held by the binding.
    EXPECT_EQ(Ambrel::AppConst::Version, "9.9");
    EXPECT_THAT(global("readOnly").asString(), ::testing::HasSubstr("read-only"));
    std::string constErrs;
    for (const char* k :
         {"DebugMode", "PlayerMode", "LuaByteMode", "LuaBundleMode", "GameFrameRate"})
        constErrs += std::string(constErrs.empty() ? "" : "\n") + "cannot assign Ambrel.AppConst." +
                     k + ": the property is read-only";
    EXPECT_EQ(global("constErrs").asString(), constErrs);
    EXPECT_THAT(global("childErr").asString(),
                ::testing::HasSubstr("invalid arguments to method: Ambrel.Util.Child"));
    // Two whole numbers take the float form: not always min, never outside [min, max].
    host()->LuaDoString("lo, hi, fractions = randoms.lo, randoms.hi, randoms.fractions");
    EXPECT_GE(global("lo").asNumber(), 0.0);
    EXPECT_LE(global("hi").asNumber(), 1.0);
    // Whole-number results would leave the count at 0. With 200 draws, more than 150 strict
    // fractions shows the float form without asking that no draw ever hits an end.
    EXPECT_GT(global("fractions").asInt(), 150);
    EXPECT_EQ(global("randomSame").asNumber(), 2.0);
    EXPECT_THAT(global("randomErr").asString(),
                ::testing::HasSubstr("invalid arguments to method: Ambrel.Util.Random"));
    // Ties round to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Float keeps two decimals, so
    // 0.125 becomes 0.12, and the long digits are the single-precision value nearest 0.12 printed
    // as a double.
    EXPECT_EQ(global("half").asString(), "2,4,0.11999999731779");
    EXPECT_EQ(global("uid").asString(), "77");
    EXPECT_EQ(global("md5").asString(), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_TRUE(global("sameHost").asBool());
    EXPECT_EQ(global("data").asString(), Ambrel::Util::DataPath());
    EXPECT_THAT(global("dataReadOnly").asString(), ::testing::HasSubstr("read-only"));
    EXPECT_TRUE(global("newObject").asBool());
}

TEST_F(HostTest, ScriptsCallFunctionsThroughTheHostWithAListOfArguments) {
    host()->LuaDoString(R"(
        local h = Ambrel.LuaManager.instance
        local r = h:CallFunction("pair", {5, "five"})
        a, b = r[1], r[2]
        none = h:CallFunction("nothing", {})
        -- Tables and coroutines in the list go through as themselves, both ways.
        local t, co = {}, coroutine.create(function() end)
        function check(x, y) return rawequal(x, t) and rawequal(y, co), x, y end
        r = h:CallFunction("check", {t, co})
        same = r[1] and rawequal(r[2], t) and rawequal(r[3], co)
    )");
    EXPECT_EQ(global("a").asInt(), 5);
    EXPECT_EQ(global("b").asString(), "five");
    EXPECT_TRUE(global("none").isNil());
    // rawequal compares identity, so a copied table or coroutine would fail; r[1] covers the way
    // in, r[2] and r[3] the way back.
    EXPECT_TRUE(global("same").asBool());
}

// A script closes its own host from every road a call into the state takes. The call goes on
// to its end (or its error), the state closes after it, and everything later finds the host
// closed; frames go on, and the host can still be destroyed.
TEST_F(HostTest, ScriptsCloseTheirOwnHostSafely) {
    const auto file = (root / "close.txt").string();
    writeFile(file, "text");
    struct Case {
        const char* name;
        std::string arrange;
        bool raises = false;
    };
    // The log call after Close is the evidence that the running call was not cut off.
    const std::string close = "Ambrel.LuaManager.instance:Close(); Ambrel.Util.Log('went on')";
    const Case cases[] = {
        {"frame event", "function cshapeCallLua(code) if code == 1 then " + close + " end end"},
        {"error after closing",
         "function cshapeCallLua(code) if code == 1 then " + close +
             "; error('raised after Close') end end",
         true},
        {"fetch callback", "FileLoaderManager.New(" + luaPath(root) + "):LoadWWWText(" +
                               luaString("file://" + file) + ", function() " + close + " end)"},
        {"unzip callback inside a frame event",
         "function cshapeCallLua(code) if code == 1 then FileLoaderManager.New('x'):UnZipResource("
         "'a.zip', '', '', function() " +
             close + " end) end end"},
        {"script task", "coroutine.start(function() coroutine.step() " + close +
                            "; coroutine.step(); Ambrel.Util.Log('resumed after Close') end)"},
        {"frame handler", "UpdateBeat:Add(function() " + close + " end)"},
        {"nested host call",
         "function cshapeCallLua(code) if code == 1 then local h = Ambrel.LuaManager.instance; "
         "h:LuaDoString(\"" +
             close +
             "\"); local ok, e = pcall(h.LuaDoString, h, 'x = 1'); Ambrel.Util.Log('then: ' .. "
             "tostring(e)) end end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case ends by destroying the host, so every case after the first needs a restart.
        // The fresh state also drops the handlers of the case before.
        if (!host()) {
            engine->createObject("restarter").addComponent<Ambrel::Restart>();
            engine->step(0.01);
            ASSERT_TRUE(runUntilStarted());
        }
        // Without this, a "went on" from an earlier case would satisfy the check below.
        log.clear();
        host()->LuaDoString(c.arrange);
        // The script task yields once before it closes the host and once after, so it needs
        // several frames; the later ones would reveal a wrong resumption.
        for (int i = 0; i < 5; ++i) engine->step(0.01);
        EXPECT_TRUE(log.contains("went on"));
        EXPECT_FALSE(log.contains("resumed after Close"));
        EXPECT_EQ(log.contains("raised after Close"), c.raises);
        ASSERT_TRUE(host());
        // Either a dropped state or one still held but closed is accepted here; after the next
        // CallFunction it must be gone.
        EXPECT_FALSE(host()->lua && host()->lua->isOpen());
        EXPECT_FALSE(host()->loop);
        EXPECT_EQ(host()->CallFunction("callCount"), std::nullopt);
        EXPECT_FALSE(host()->lua);  // the closed state is gone once nothing runs in it
        EXPECT_THROW(host()->LuaDoString("x = 1"), std::runtime_error);
        // The inner call closes the host while the outer event still runs, so a new LuaDoString
        // from that event is already refused, with an error pcall can catch.
        if (std::string(c.name) == "nested host call") {
            EXPECT_TRUE(log.contains("then: the script host's Lua state is closed"));
        }
        host()->destroy();
        engine->step(0.01);
        EXPECT_EQ(host(), nullptr);
    }
}

// Odd depths go down through CallFunction and even ones through LuaDoString: down(1) calls
// down(2), which runs the text "down(3)". Both roads must count against one limit; if only one
// did, reached would climb to about twice kMaxDepth.
TEST_F(HostTest, NestedHostCallsStopAtTheLimitWithAScriptError) {
    host()->LuaDoString(R"lua(
        local h = Ambrel.LuaManager.instance
        function down(n)
          reached = n
          if n % 2 == 0 then h:LuaDoString("down(" .. n + 1 .. ")")
          else h:CallFunction("down", { n + 1 }) end
        end
        ok, err = pcall(down, 1)
    )lua");
    EXPECT_FALSE(global("ok").asBool());
    EXPECT_THAT(global("err").asString(), ::testing::HasSubstr("script calls nested too deeply"));
    EXPECT_LE(global("reached").asInt(), engine::lua::CallGate::kMaxDepth);
    // The lower bound rules out a stop far too early.
    EXPECT_GT(global("reached").asInt(), engine::lua::CallGate::kMaxDepth / 2);
    host()->LuaDoString("after = 1");  // the host works on
    EXPECT_EQ(global("after").asInt(), 1);
}

// The classes go in by module: the global one, the engine's, "Ambrel", "Korvane" (socket,
// encrypt, ui), "Game.Scene".
TEST_F(HostTest, ModulesAreRegisteredInTheirOrder) {
    const std::pair<const char*, int> ranks[] = {{"engine.", 1},         {"Ambrel.", 2},
                                                 {"Korvane.socket.", 3}, {"Korvane.encrypt.", 4},
                                                 {"Korvane.ui.", 5},     {"Game.Scene.", 6}};
    auto rankOf = [&](const std::string& name) {
        if (name.find('.') == std::string::npos) return 0;  // the global module
        for (auto [prefix, rank] : ranks)
            if (name.starts_with(prefix)) return rank;
        // ADD_FAILURE is used because FAIL returns without a value and can't stand in a lambda
        // that returns int.
        ADD_FAILURE() << "class in no known module: " << name;
        return -1;
    };
    std::vector<std::string> order;
    int last = 0;
    std::set<int> seen;
    for (const auto* c : host()->lua->data()->classes()) {
        int rank = rankOf(c->fullName);
        // Equal ranks pass, so order within a module is free; only a step back to an earlier
        // module fails.
        EXPECT_GE(rank, last) << c->fullName << " after a class of a later module";
        last = std::max(last, rank);
        seen.insert(rank);
    }
    // Guards against an empty or partial class list, which would pass the order check. Ranks 5 and
    // 6 are not required to appear.
    for (int rank : {0, 1, 2, 3, 4}) EXPECT_TRUE(seen.count(rank)) << rank;
}
