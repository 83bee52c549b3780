// The bridge against a real OpenJDK VM, with SdkStandIn (java/) in the role of the phone's
// native SDK layer.
#include "engine/jni/java_bridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "engine/core/engine.h"
#include "engine/jni/jni_access.h"
#include "engine/jni/player_class.h"
#include "tests/support/jni_calls.h"
#include "tests/support/log_capture.h"

using testing_support::callStatic;

namespace {

using engine::JavaBridge;
using engine::JavaError;
using engine::JavaObject;
using namespace std::string_literals;

constexpr const char* kStandIn = "org/ambrel/sdkstandin/SdkStandIn";

engine::JavaVmOptions vmOptions() {
    // -Xcheck:jni makes the VM report JNI misuse (a pending exception ignored, local references
    // piling up); its reports reach the message log, which the tests read.
    return {{AMBREL_TEST_PLAYER_JAR, AMBREL_TEST_STANDIN_JAR}, {"-Xcheck:jni"}};
}

class JavaBridgeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        bridge_ = &JavaBridge::start(vmOptions());
        bridge_->bindPlayer();
        callStatic(kStandIn, "install");
    }
    void TearDown() override {
        // Whatever a test did, the VM must not have complained about how it was used.
        for (auto& e : log.entries())
            EXPECT_EQ(e.text.find("Java VM:"), std::string::npos) << e.text;
    }

    JavaObject activity() {
        return bridge_->staticObjectField(engine::javaPlayer::kClass,
                                          engine::javaPlayer::kActivityField,
                                          engine::javaPlayer::kActivitySignature);
    }
    std::optional<std::string> ucall(int code, std::string_view data) {
        return bridge_->callStringMethod(activity(), "lumoToAndroid", code, data);
    }

    testing_support::LogCapture log;
    JavaBridge* bridge_ = nullptr;
};

TEST_F(JavaBridgeTest, ReadsTheCurrentActivityFromThePlayerClass) {
    JavaObject a = activity();
    ASSERT_TRUE(a);
    EXPECT_EQ(bridge_->callStringMethod(a, "lumoToAndroid", 4, ""), "1.0.3");
    EXPECT_EQ(JavaBridge::instance(), bridge_);

    callStatic(kStandIn, "uninstall");
    EXPECT_FALSE(activity());
    try {
        ucall(4, "");
        FAIL() << "a call on null went through";
    } catch (const JavaError& e) {
        EXPECT_STREQ(e.what(), "cannot call lumoToAndroid on a Java null reference");
    }
}

TEST_F(JavaBridgeTest, FieldLookupErrorsNameWhatIsMissing) {
    struct Case {
        const char* cls;
        const char* field;
        const char* signature;
        const char* error;  // how the text starts
        const char* names;  // what it names
    } cases[] = {
        {"org/ambrel/Missing", "currentActivity", "Ljava/lang/Object;",
         "java.lang.NoClassDefFoundError: ", "org/ambrel/Missing"},
        {engine::javaPlayer::kClass, "noSuchField", "Ljava/lang/Object;",
         "java.lang.NoSuchFieldError: ", "noSuchField"},
        {engine::javaPlayer::kClass, "currentActivity", "I", "not an object field type: ", "'I'"},
    };
    for (auto& c : cases) {
        try {
            bridge_->staticObjectField(c.cls, c.field, c.signature);
            ADD_FAILURE() << c.field << " was read";
        } catch (const JavaError& e) {
            EXPECT_THAT(e.what(), ::testing::StartsWith(c.error));
            EXPECT_THAT(e.what(), ::testing::HasSubstr(c.names));
        }
    }
    // Dotted class names are accepted too.
    EXPECT_TRUE(bridge_->staticObjectField("org.ambrel.player.Player", "currentActivity"));
}

TEST_F(JavaBridgeTest, TextCrossesBothWaysUnchanged) {
    for (std::string text : {"中文测试：登录成功"s, ""s, "😀 and 𠀀 outside the BMP"s,
                             "nul\0inside"s, "{\"code\":\"4\",\"data\":\"版本\"}"s}) {
        EXPECT_EQ(ucall(1, text), "回声:" + text);
    }
    // What Java sees, character by character, not just what comes back.
    EXPECT_EQ(ucall(5, "中😀\0a"s), "4e2d 1f600 0 61");
    EXPECT_EQ(ucall(5, "bad\xFF"), "62 61 64 fffd");
    EXPECT_EQ(ucall(2, "x"), std::nullopt);
}

TEST_F(JavaBridgeTest, JavaExceptionsBecomeErrorsWithTheirText) {
    try {
        ucall(3, "余额不足");
        FAIL() << "no error";
    } catch (const JavaError& e) {
        EXPECT_STREQ(e.what(), "java.lang.IllegalStateException: 拒绝:余额不足");
    }
    // Nothing was left pending: the next call works.
    EXPECT_EQ(ucall(4, ""), "1.0.3");

    JavaObject plain = bridge_->staticObjectField(kStandIn, "plain");
    try {
        bridge_->callStringMethod(plain, "lumoToAndroid", 4, "");
        FAIL() << "no error";
    } catch (const JavaError& e) {
        // The VM words the rest of it as it likes.
        EXPECT_THAT(e.what(), ::testing::StartsWith("java.lang.NoSuchMethodError: "));
        EXPECT_THAT(e.what(), ::testing::HasSubstr("lumoToAndroid"));
    }
}

TEST_F(JavaBridgeTest, WorksFromThreadsTheVmDoesNotKnow) {
    JavaObject a = activity();
    std::string seen, threadsInside;
    std::thread t([&] {
        // Many calls on one attached thread: -Xcheck:jni reports any local reference left behind.
        for (int i = 0; i < 200; ++i)
            seen = bridge_->callStringMethod(a, "lumoToAndroid", 1, "线程").value();
        threadsInside = bridge_->callStringMethod(a, "lumoToAndroid", 6, "ambrel-native").value();
    });
    t.join();
    EXPECT_EQ(seen, "回声:线程");
    EXPECT_EQ(threadsInside, "1");
    // The thread was detached when it ended.
    EXPECT_EQ(ucall(6, "ambrel-native"), "0");
}

// The VM handles SIGSEGV itself (null checks in compiled code, safepoint polls); under the
// sanitizers that must still work, with native calls going on beside it.
TEST_F(JavaBridgeTest, TheVmKeepsItsOwnSignalsBesideNativeCalls) {
    JavaObject a = activity();
    std::string sum;
    std::thread t(
        [&] { sum = bridge_->callStringMethod(a, "lumoToAndroid", 12, "400000").value(); });
    for (int i = 0; i < 50; ++i) EXPECT_EQ(ucall(1, "并行"), "回声:并行");
    t.join();
    EXPECT_EQ(sum, "400");
}

TEST_F(JavaBridgeTest, ASecondStartMustAskForTheSameVm) {
    EXPECT_EQ(&JavaBridge::start(vmOptions()), bridge_);
    engine::JavaVmOptions other = vmOptions();
    other.extra.push_back("-Xmx64m");
    EXPECT_THROW(JavaBridge::start(other), std::logic_error);
}

TEST_F(JavaBridgeTest, MessagesWithoutARunningEngineAreDroppedWithAWarning) {
    ASSERT_EQ(engine::Engine::current(), nullptr);
    EXPECT_EQ(ucall(9, "Driver|callToLumo|登录"), "sent");
    EXPECT_TRUE(
        log.contains("message callToLumo for 'Driver' (6 bytes) from Java dropped: no "
                     "engine is running"));
    EXPECT_FALSE(log.contains("登录"));  // callback texts may carry account data
}

// --- messages through the frame loop

class Receiver : public engine::Component {
  public:
    struct Got {
        std::string method, text;
        bool mainThread;
        std::uint64_t frame;
    };
    std::vector<Got> got;

  protected:
    bool onMessage(std::string_view method, std::string_view text) override {
        got.push_back({std::string(method), std::string(text), engine::messageLog::onMainThread(),
                       engine::Engine::current()->time().frameCount});
        return true;
    }
};

class JavaMessageTest : public JavaBridgeTest {
  protected:
    engine::ManualClock clock;
    engine::Engine engine{&clock};
    Receiver& driver = engine.createObject("Driver").addComponent<Receiver>();
};

TEST_F(JavaMessageTest, ArrivesOnTheMainThreadInTheNextFrame) {
    engine.step(0.1);
    EXPECT_EQ(ucall(9, "Driver|callToLumo|{\"code\":\"7\",\"data\":\"支付完成\"}"), "sent");
    EXPECT_EQ(ucall(11, "Driver|log"), "sent");  // a null text arrives as an empty one
    EXPECT_TRUE(driver.got.empty());
    std::uint64_t frame = engine.time().frameCount;
    engine.step(0.1);
    ASSERT_EQ(driver.got.size(), 2u);
    EXPECT_EQ(driver.got[0].method, "callToLumo");
    EXPECT_EQ(driver.got[0].text, "{\"code\":\"7\",\"data\":\"支付完成\"}");
    EXPECT_TRUE(driver.got[0].mainThread);
    EXPECT_EQ(driver.got[0].frame, frame + 1);
    EXPECT_EQ(driver.got[1].method, "log");
    EXPECT_EQ(driver.got[1].text, "");
}

TEST_F(JavaMessageTest, KeepsTheOrderOfEachSendingThread) {
    constexpr int kThreads = 4, kCount = 300;
    EXPECT_EQ(
        ucall(7, "Driver|callToLumo|" + std::to_string(kThreads) + "|" + std::to_string(kCount)),
        "started");
    for (int i = 0; i < 5; ++i) engine.step(0.02);  // frames while the senders run
    EXPECT_EQ(ucall(8, ""), "joined");
    engine.step(0.02);

    ASSERT_EQ(driver.got.size(), std::size_t{kThreads * kCount});
    std::map<std::string, int> next;
    for (auto& g : driver.got) {
        ASSERT_TRUE(g.mainThread);
        auto colon = g.text.find(':');
        std::string sender = g.text.substr(0, colon);
        EXPECT_EQ(std::stoi(g.text.substr(colon + 1)), next[sender]++) << "sender " << sender;
    }
    EXPECT_EQ(next.size(), std::size_t{kThreads});
}

TEST_F(JavaMessageTest, AMessageForAMissingObjectIsReported) {
    EXPECT_EQ(ucall(9, "Nobody|callToLumo|x"), "sent");
    engine.step(0.1);
    EXPECT_TRUE(driver.got.empty());
    EXPECT_TRUE(log.contains("message callToLumo for missing object 'Nobody'"));
}

TEST_F(JavaMessageTest, ASenderWithoutNamesGetsANullPointerException) {
    EXPECT_EQ(ucall(10, "x"), "refused: sendMessage needs a scene object name and a method name");
    engine.step(0.1);
    EXPECT_TRUE(driver.got.empty());
}

}  // namespace
