// The set of live boxes: every receiver check asks it, so it must answer exactly through growth
// and removals (removal moves later members of a probe run back).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "engine/lua/bind/box.h"

namespace {

using engine::lua::BoxSet;

const void* address(std::uintptr_t a) {
    return reinterpret_cast<const void*>(a);
}

TEST(BoxSetTest, AgreesWithAnOrderedSetThroughGrowthAndRemovals) {
    BoxSet set;
    std::set<std::uintptr_t> model;
    std::mt19937_64 rng(7);
    // Addresses like a heap's: 16-byte aligned and crowded, so probe runs form and wrap.
    std::vector<std::uintptr_t> pool;
    for (std::uintptr_t i = 1; i <= 3000; ++i) pool.push_back(0x7f0000000000ull + i * 16);
    for (int step = 0; step < 40000; ++step) {
        const std::uintptr_t a = pool[rng() % pool.size()];
        if (rng() % 3 == 0) {
            EXPECT_EQ(set.remove(address(a)), model.erase(a) == 1);
        } else {
            set.add(address(a));
            model.insert(a);
        }
        ASSERT_EQ(set.size(), model.size());
    }
    for (std::uintptr_t a : pool) ASSERT_EQ(set.contains(address(a)), model.count(a) == 1) << a;
    EXPECT_FALSE(set.contains(nullptr));
    set.add(nullptr);
    EXPECT_FALSE(set.contains(nullptr));
    EXPECT_FALSE(set.remove(nullptr));
    for (std::uintptr_t a : model) EXPECT_TRUE(set.remove(address(a)));
    EXPECT_EQ(set.size(), 0u);
    for (std::uintptr_t a : pool) ASSERT_FALSE(set.contains(address(a)));
}

}  // namespace
