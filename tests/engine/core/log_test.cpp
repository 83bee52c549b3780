/*
 * Checks who hears a log message and on which thread: listeners register with a scope, and a
 * message is passed to them on the thread that logged it. LogCapture is such a listener that keeps
 * what it hears for later comparison. Worker threads are joined before the captured entries are
 * read.
 */
#include <gmock/gmock.h>

#include <thread>

#include "engine/core/log.h"
#include "tests/support/log_capture.h"

using engine::ListenerScope;
using engine::LogKind;
namespace ml = engine::messageLog;

TEST(MessageLog, MainThreadListenersHearOnlyTheMainThreadAnyThreadListenersHearAll) {
    // Main-thread scope is relative to this call, so it comes before any logging.
    ml::setMainThread();
    testing_support::LogCapture main(ListenerScope::MainThread);
    testing_support::LogCapture any(ListenerScope::AnyThread);
    std::thread::id heardOn;
    auto id = ml::addListener(ListenerScope::AnyThread, [&](const engine::LogMessage& m) {
        if (m.text == "from worker") heardOn = std::this_thread::get_id();
    });
    ml::warning("from main");
    std::thread::id worker;
    std::thread t([&] {
        worker = std::this_thread::get_id();
        ml::error("from worker");
    });
    t.join();
    ml::removeListener(id);
    EXPECT_EQ(main.entries().size(), 1u);
    EXPECT_EQ(main.entries()[0].kind, LogKind::Warning);
    EXPECT_EQ(any.entries().size(), 2u);
    EXPECT_EQ(heardOn, worker);  // called on the logging thread
}

TEST(MessageLog, ManyThreadsLogWithoutLosingMessages) {
    testing_support::LogCapture any;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 500; ++i) ml::plain("x");
        });
    for (auto& t : threads) t.join();
    // 8 threads times 500 messages.
    EXPECT_EQ(any.count(LogKind::Plain), 4000u);
}

TEST(MessageLog, ListenerThatLogsOrRemovesItselfDoesNotDeadlockOrRecurseForever) {
    testing_support::LogCapture any;
    int calls = 0;
    ml::ListenerId id = 0;
    id = ml::addListener(ListenerScope::AnyThread, [&](const engine::LogMessage&) {
        ++calls;
        ml::plain("echo");  // heard by others, nested at most once
    });
    ml::plain("first");
    ml::removeListener(id);
    ml::plain("second");
    // The listener hears its own echo once, but the echo logged during that nested call no longer
    // reaches it; otherwise the count would never settle. "second" comes after the removal and
    // adds nothing.
    EXPECT_EQ(calls, 2);  // "first" and its echo
    EXPECT_TRUE(any.contains("second"));
}

TEST(MessageLog, ExceptionsCarryTheirOrigin) {
    testing_support::LogCapture any;
    ml::exception("bad thing", "Driver.update on 'Driver'");
    auto e = any.entries().at(0);
    EXPECT_EQ(e.kind, LogKind::Exception);
    EXPECT_EQ(e.stack, "Driver.update on 'Driver'");
}
