#include <gtest/gtest.h>
#include "engine/lua/state.h"
#include "engine/lua/bind.h"
TEST(Smoke, Runs) {
    engine::lua::State s;
    auto r = s.doString("return 1 + 2");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].asInt(), 3);
}
