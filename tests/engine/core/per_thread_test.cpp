// Per-thread objects with destructors, as the log writer and the Java bridge keep them. Under
// Wine this is also the check that a thread holding several such objects ends cleanly.
#include "engine/core/per_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<int> gLive{0};

struct Counted {
    Counted() { ++gLive; }
    ~Counted() { --gLive; }
    std::deque<std::string> lines;
};
struct Other {
    std::string text;
};

TEST(PerThread, EachThreadHasItsOwnAndItGoesWithTheThread) {
    Counted& mine = engine::PerThread<Counted>::get();
    const int base = gLive;
    mine.lines.assign(1, "main");
    EXPECT_EQ(&engine::PerThread<Counted>::get(), &mine);

    std::vector<std::thread> threads;
    std::atomic<int> distinct{0};
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            Counted& c = engine::PerThread<Counted>::get();
            if (&c != &mine && c.lines.empty()) ++distinct;
            c.lines.emplace_back(200, char('a' + i));  // on the heap, beyond any small buffer
            engine::PerThread<Other>::get().text.assign(300, 'x');
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(distinct, 8);
    EXPECT_EQ(gLive, base) << "the threads' objects outlived them";
    EXPECT_EQ(mine.lines.size(), 1u) << "another thread wrote into this thread's object";
}

TEST(PerThread, ThreadsComingAndGoingDoNotAccumulate) {
    engine::PerThread<Counted>::get();
    const int base = gLive;
    for (int round = 0; round < 50; ++round) {
        std::thread([] { engine::PerThread<Counted>::get().lines.emplace_back(100, 'y'); }).join();
        ASSERT_EQ(gLive, base) << "round " << round;
    }
}

}  // namespace
