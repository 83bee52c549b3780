/*
 * Boots the game from InitScene on a chosen platform and checks what the Driver chain does at
 * start, on each frame, on restart and after script failures. The tests first set the platform,
 * then load the scene, then step frames or call runUntilStarted, because the platform decides
 * which paths and branches the boot takes. Results are read back on two sides: C++ objects found
 * in the engine, and script functions and globals reached through the host. The host exists only
 * after the background picture has been handled, so script checks come after the start.
 */
#include <gmock/gmock.h>

#include "tests/support/chain_fixture.h"

using namespace chain_test;
using engine::LogKind;
using engine::RuntimePlatform;

namespace {
// Gives null both when the object is absent and when it lacks the component, so tests assert the
// result before using it.
Ambrel::Driver* driverOf(engine::Engine& e) {
    auto* o = e.find("Driver", true);
    return o ? o->getComponent<Ambrel::Driver>() : nullptr;
}
}  // namespace

TEST_F(ChainTest, FramesReachTheScriptHookWithTheArgumentsOfEachEventCode) {
    startPlatform(RuntimePlatform::IPhone);
    engine->loadScene("InitScene");
    ASSERT_TRUE(runUntilStarted());
    // Drops the calls recorded during the boot, which would otherwise shift the positions checked
    // below.
    script("clearCalls");
    engine->queuePause(true);
    engine->queuePause(false);
    engine->step(0.05);  // two or three fixed steps, by what the accumulator held
    std::vector<std::tuple<int, int, std::string>> got;
    int n = int(script("callCount").asInt());
    for (int i = 1; i <= n; ++i) {
        // A recorded call comes back as the event code, the number of arguments with the code
        // included, the type of the second argument, and then its value. A fixed step passes the
        // code alone and so reads 2, 1, "nil".
        auto r = scriptAll("callAt", {i});
        got.emplace_back(int(r[0].asInt()), int(r[1].asInt()), r[2].asString());
    }
    using T = std::tuple<int, int, std::string>;
    // Must stop the test here: the next line subtracts 4 from an unsigned size, which would wrap
    // to a huge number for a shorter list.
    ASSERT_GE(got.size(), 6u);
    // Four calls are not fixed steps: two with code 4 and one each with codes 1 and 3. Seven
    // recorded calls thus mean three fixed steps.
    std::size_t fixed = got.size() - 4;
    EXPECT_TRUE(fixed == 2 || fixed == 3) << fixed;
    EXPECT_EQ(got[0], (T{4, 2, "boolean"}));  // pause, then resume, before the fixed steps
    EXPECT_EQ(got[1], (T{4, 2, "boolean"}));
    for (std::size_t i = 2; i < 2 + fixed; ++i) EXPECT_EQ(got[i], (T{2, 1, "nil"}));  // code alone
    EXPECT_EQ(got[2 + fixed], (T{1, 2, "number"}));
    EXPECT_EQ(got[3 + fixed], (T{3, 2, "number"}));
    EXPECT_TRUE(scriptAll("callAt", {1})[3].asBool());
    EXPECT_FALSE(scriptAll("callAt", {2})[3].asBool());
    // callAt counts from 1 while got counts from 0, so got[2 + fixed] is call 3 + fixed. Its value
    // is the length given to step.
    EXPECT_NEAR(scriptAll("callAt", {int(3 + fixed)})[3].asNumber(), 0.05, 1e-6);
}

TEST_F(ChainTest, BeforeTheHostExistsFramesPassSilently) {
    startPlatform(RuntimePlatform::IPhone);
    engine->loadScene("InitScene");
    EXPECT_EQ(host(), nullptr);  // the background picture is still being fetched
    engine->step(0.01);
    engine->step(0.01);
    for (auto& e : log.entries())
        EXPECT_TRUE(e.kind == LogKind::Plain || e.kind == LogKind::Warning) << e.text;
    EXPECT_TRUE(runUntilStarted());
    EXPECT_EQ(global("started").asInt(), 1);
    EXPECT_EQ(global("startedWith").asString(), "Driver");
}

TEST_F(ChainTest, LoadingBackgroundIsFetchedPerPlatform) {
    for (auto p : {RuntimePlatform::IPhone, RuntimePlatform::Android}) {
        SCOPED_TRACE(std::string(engine::platformName(p)));
        // The framework has already set the fixture up once, so each pass tears that state down
        // and builds a new engine. The state of the last pass is left to the framework's own
        // TearDown.
        TearDown();
        SetUp();
        startPlatform(p);
        engine->loadScene("InitScene");
        auto* d = driverOf(*engine);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(d->loadBg);
        EXPECT_FALSE(d->imgGo->activeSelf());  // hidden until the picture is in
        engine->step(0.01);
        engine->step(0.01);
        ASSERT_TRUE(d->loadBg->sprite());
        EXPECT_EQ(d->loadBg->sprite()->texture()->width(), 480);  // iOS read it via "file:/"+path
        EXPECT_EQ(d->loadBg->sprite()->rect().height, 270.0f);
        EXPECT_TRUE(d->imgGo->activeSelf());
        EXPECT_TRUE(engine->find("loadingGo")->persistent());
    }
}

TEST_F(ChainTest, RestartKeepsTheLoadingViewAndTheLoggerAndStartsAgainFromTheScene) {
    startPlatform(RuntimePlatform::IPhone);
    engine->loadScene("InitScene");
    ASSERT_TRUE(runUntilStarted());
    // These references turn false when their object is destroyed, so the end of the old host can
    // be checked after the fact without a dangling pointer.
    engine::Ref<Ambrel::LuaManager> first(host());
    engine::Ref<engine::SceneObject> view(engine->find("loadingGo"));
    engine->createObject("restarter").addComponent<Ambrel::Restart>();
    engine->step(0.01);  // Restart starts, destroys Driver; the scene loads at the frame's end
    EXPECT_FALSE(first);
    EXPECT_TRUE(view);
    auto* d = driverOf(*engine);
    ASSERT_NE(d, nullptr);
    // The restart road: straight to configuration, no template, no picture.
    EXPECT_FALSE(d->loadBg);
    EXPECT_FALSE(d->imgGo);
    EXPECT_TRUE(Ambrel::GameLog::instance);
    // Everything is in place now, so the game started inside the creation step.
    ASSERT_NE(host(), nullptr);
    EXPECT_TRUE(host()->loop);
    EXPECT_EQ(global("started").asInt(), 1);
    // Counts the roots by name, because a lookup that returns one object could not reveal a second
    // loading view.
    int views = 0;
    for (std::size_t i = 0; i < engine->rootCount(); ++i)
        views += engine->root(i)->name() == "loadingGo";
    EXPECT_EQ(views, 1);
}

TEST_F(ChainTest, ConsoleOnlyOnTheWindowsDesktopApplication) {
    for (auto p :
         {RuntimePlatform::WindowsDesktop, RuntimePlatform::WindowsEditor, RuntimePlatform::Android,
          RuntimePlatform::IPhone, RuntimePlatform::LinuxDesktop}) {
        SCOPED_TRACE(std::string(engine::platformName(p)));
        TearDown();
        SetUp();
        startPlatform(p);
        engine->loadScene("InitScene");
        runUntilStarted();
        auto* d = driverOf(*engine);
        ASSERT_NE(d, nullptr);
        // The Windows editor is among the cases to show that running on Windows is not enough; the
        // flag and the switch are expected on the desktop application alone.
        bool windows = p == RuntimePlatform::WindowsDesktop;
        EXPECT_EQ(d->useConsole, windows);
        EXPECT_EQ(bool(d->_consoleSwitch), windows);
    }
}

TEST_F(ChainTest, AScriptErrorInAForwardedCallIsReportedAndTheNextCallIsMade) {
    startPlatform(RuntimePlatform::IPhone);
    engine->loadScene("InitScene");
    ASSERT_TRUE(runUntilStarted());
    host()->LuaDoString(
        "n = 0; function cshapeCallLua(code) if code == 1 then n = n + 1; error('boom ' .. n) end "
        "end");
    log.clear();
    engine->step(0.001);
    engine->step(0.001);
    // The script raises n before it fails, so n counts attempts. A value of 2 shows that the first
    // error did not stop the call of the next frame; other event codes leave n alone.
    EXPECT_EQ(global("n").asInt(), 2);
    EXPECT_GE(log.count(LogKind::Exception), 2u);
    EXPECT_TRUE(log.contains("boom 2"));
}

TEST_F(ChainTest, MissingLoadingViewOrStartDoNotStopTheChain) {
    fs::remove(package / "templates/loadingView/loadingGo.json");
    startPlatform(RuntimePlatform::IPhone);
    writeFile(app / "Raw/gamelua/Game.lua",
              "loaded = true\nfunction get(n) return _G[n] end\n");  // no Start
    engine->loadScene("InitScene");
    auto* d = driverOf(*engine);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->loadBg);
    EXPECT_EQ(engine->find("loadingGo", true), nullptr);
    EXPECT_TRUE(Ambrel::GameLog::instance);  // configured without waiting for a picture
    // This holds although Game.lua has no Start, so a true result means the chain got through, not
    // that a Start function ran.
    ASSERT_TRUE(runUntilStarted());
    EXPECT_TRUE(global("loaded").asBool());
    EXPECT_TRUE(log.contains("Game.lua defines no function Start"));
}
