// A build without a JDK: the bridge says so instead of pretending.
#include <gtest/gtest.h>

#include "engine/jni/java_bridge.h"

TEST(JavaBridgeWithoutJdk, RefusesToStart) {
    EXPECT_FALSE(engine::JavaBridge::supported());
    EXPECT_THROW(engine::JavaBridge::start({}), engine::JavaError);
    GTEST_SKIP() << "no JDK was found when this build was configured: the tests against a real "
                    "Java VM are skipped (install default-jdk-headless and configure again)";
}
