// The SDK bridge on the Android road against a real Java VM: the stand-in SDK layer answers
// lumoToAndroid and sends callbacks from Java threads.
#include <gmock/gmock.h>

#include "engine/jni/java_bridge.h"
#include "engine/jni/jni_access.h"
#include "src/bridge/sdk_manager.h"
#include "tests/support/chain_fixture.h"
#include "tests/support/jni_calls.h"

using namespace chain_test;

using testing_support::callStatic;

namespace {

class SdkJniTest : public ChainTest {
  protected:
    void SetUp() override {
        ChainTest::SetUp();
        auto& bridge = engine::JavaBridge::start(
            {{AMBREL_TEST_PLAYER_JAR, AMBREL_TEST_STANDIN_JAR}, {"-Xcheck:jni"}});
        bridge.bindPlayer();
        callStatic("org/ambrel/sdkstandin/SdkStandIn", "install");
    }
};

}  // namespace

TEST_F(SdkJniTest, VersionComesFromJavaAndJavaThreadsCallBackOnTheMainThread) {
    startPlatform(engine::RuntimePlatform::Android);
    engine->loadScene("InitScene");
    ASSERT_TRUE(runUntilStarted());
    EXPECT_EQ(Ambrel::AppConst::Version, "1.0.3");  // the stand-in's answer to code 4
    EXPECT_EQ(Ambrel::Util::DataPath(), data.string() + "/1_0_3/");
    auto* sdk = engine->find("Driver")->getComponent<Ambrel::SDKManager>();
    EXPECT_EQ(sdk->ucall(1, "你好"), "回声:你好");
    EXPECT_EQ(sdk->ucall(2), std::nullopt);  // Java's null
    EXPECT_THROW(sdk->ucall(3, "x"), engine::JavaError);
    // Two Java threads send 5 callbacks each to Driver.callToLumo, then the test waits for them.
    EXPECT_EQ(sdk->ucall(7, "Driver|callToLumo|2|5"), "started");
    EXPECT_EQ(sdk->ucall(8), "joined");
    EXPECT_EQ(script("lumoCount").asInt(), 0);  // nothing runs on the Java threads
    engine->step(0.01);
    EXPECT_EQ(script("lumoCount").asInt(), 10);
    EXPECT_TRUE(log.contains("callToLumo:"));
}
