/*
 * Checks the SDK bridge without Java: texts that arrive through callToLumo reach the script, and
 * ucall is answered on the desktop road. A call with data is answered at once with an empty
 * string, and its callback follows on a later frame as JSON sent to the Driver object. The tests
 * therefore step the engine before they look at what the script received.
 */
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "src/bridge/sdk_manager.h"
#include "tests/support/chain_fixture.h"

using namespace chain_test;
using engine::RuntimePlatform;

namespace {
// Needs a loaded scene: the result of find is used without a null check, so call this after the
// start has been asserted.
Ambrel::SDKManager* sdkOf(engine::Engine& e) {
    return e.find("Driver", true)->getComponent<Ambrel::SDKManager>();
}
}  // namespace

TEST_F(ChainTest, CallToLumoReachesTheScriptAndIsAlwaysLogged) {
    startPlatform(RuntimePlatform::IPhone);
    engine->loadScene("InitScene");
    ASSERT_TRUE(runUntilStarted());
    auto* sdk = sdkOf(*engine);
    log.clear();
    sdk->callToLumo("x");
    EXPECT_TRUE(log.contains("callToLumo:x"));
    ASSERT_EQ(script("lumoCount").asInt(), 1);
    EXPECT_EQ(script("lumoAt", {1}).asString(), "x");

    // showLogEnable(false) silences log() but not the callback's own message.
    sdk->showLogEnable(false);
    log.clear();
    sdk->log("quiet");
    sdk->callToLumo("y");
    EXPECT_FALSE(log.contains("quiet"));
    EXPECT_TRUE(log.contains("callToLumo:y"));
    sdk->showLogEnable(true);
    sdk->log("loud");
    EXPECT_TRUE(log.contains("loud"));

    // With the host gone the text is logged and dropped.
    host()->destroy();
    // Gives the destruction a frame to take effect before the next text is sent.
    engine->step(0.01);
    log.clear();
    sdk->callToLumo("z");
    EXPECT_TRUE(log.contains("callToLumo:z"));
    EXPECT_EQ(log.count(engine::LogKind::Exception), 0u);
}

TEST_F(ChainTest, DesktopAnswersTheVersionAndSendsCallbackTextsAsJson) {
    startPlatform(RuntimePlatform::IPhone);
    // Has to be set before the scene loads, since the boot copies it to AppConst::Version and
    // builds the data path from it.
    engine::platform().appVersion = "2.3.1";
    engine->loadScene("InitScene");
    ASSERT_TRUE(runUntilStarted());
    EXPECT_EQ(Ambrel::AppConst::Version, "2.3.1");
    EXPECT_EQ(Ambrel::Util::DataPath(), data.string() + "/2_3_1/");
    // From a script, with and without the optional data.
    host()->LuaDoString(R"(
        local sdk = engine.SceneObject.Find("Driver"):GetComponent("SDKManager")
        version = sdk:ucall(4)
        other = sdk:ucall(7, 'say "hi" \\ bye')
    )");
    EXPECT_EQ(global("version").asString(), "2.3.1");
    EXPECT_EQ(global("other").asString(), "");
    engine->step(0.01);  // the callback arrives as a message to "Driver"
    ASSERT_EQ(script("lumoCount").asInt(), 1);
    // Parsed rather than compared as text, so the order of members and the spacing do not matter.
    // The code is a string, "7", not a number.
    auto j = nlohmann::json::parse(script("lumoAt", {1}).asString());
    EXPECT_EQ(j.size(), 2u);
    EXPECT_EQ(j["code"], "7");
    EXPECT_EQ(j["data"], "say \"hi\" \\ bye");  // escaped: cannot forge the code member
    // Pasted in unescaped, this data would close its own string and add a second code member with
    // the value 9.
    EXPECT_EQ(nlohmann::json::parse(Ambrel::desktopCallbackText(4, "\",\"code\":\"9"))["code"],
              "4");
}
