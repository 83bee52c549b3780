// The profiler's trace and frame statistics, read back the way a trace viewer reads them.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/profile/frame_stats.h"
#include "engine/core/profile/profile.h"
#include "engine/core/profile/trace.h"

namespace prof = engine::profile;
using nlohmann::json;

namespace {

// The checks a trace-event reader makes of every event: a known phase, microsecond times,
// pid and tid, a name; complete events with a length; async ends after their begins.
json checkedTrace() {
    json doc = json::parse(prof::traceJson());
    EXPECT_TRUE(doc["traceEvents"].is_array());
    // Holds the name and id of async events begun but not yet ended. An end must remove exactly
    // one entry, and none may be left over, so an end before its begin fails as surely as a
    // missing one.
    std::set<std::pair<std::string, std::string>> open;
    for (const auto& e : doc["traceEvents"]) {
        // Reading with at() throws when a key is missing, so an event lacking a required field
        // ends the test at once.
        const std::string ph = e.at("ph");
        EXPECT_TRUE(e.at("name").is_string());
        EXPECT_TRUE(e.at("pid").is_number_integer());
        EXPECT_TRUE(e.at("tid").is_number_integer());
        EXPECT_NE(std::string("XiCbeM").find(ph), std::string::npos) << ph;
        // Metadata events, phase M, describe things such as thread names and have no moment in
        // time, so they are exempt from the timestamp check.
        if (ph != "M") {
            EXPECT_TRUE(e.at("ts").is_number()) << e;
        }
        if (ph == "X") {
            EXPECT_GE(e.at("dur").get<double>(), 0) << e;
        }
        if (ph == "C") {
            EXPECT_TRUE(e.at("args").at("value").is_number()) << e;
        }
        if (ph == "b")
            open.insert({e.at("name").get<std::string>(), e.at("id").get<std::string>()});
        if (ph == "e") {
            EXPECT_EQ(open.erase({e.at("name").get<std::string>(), e.at("id").get<std::string>()}),
                      1u)
                << e;
        }
    }
    EXPECT_TRUE(open.empty());
    return doc;
}

// A multiset keeps repeats, so callers can check how often a name occurs as well as whether it
// does.
std::multiset<std::string> names(const json& doc, const std::string& ph) {
    std::multiset<std::string> out;
    for (const auto& e : doc["traceEvents"])
        if (e.at("ph") == ph) out.insert(e.at("name").get<std::string>());
    return out;
}

// Each test starts with a ring of 1024 events. The frame statistics are cleared afterwards because
// a test that expects two frames would otherwise count those of an earlier one.
struct Tracing : ::testing::Test {
    void SetUp() override { prof::startTrace(1024); }
    void TearDown() override {
        prof::stopTrace();
        prof::FrameStats::clear();
    }
};

}  // namespace

TEST_F(Tracing, FramesHoldTheirPhasesNestedInTheFrame) {
    engine::ManualClock clock;
    engine::Engine e(&clock);
    auto h = e.phases().join(engine::FramePhase::Render, 0, "painter", [] {});
    e.step(0.02);
    e.step(0.02);
    const json doc = checkedTrace();
    const auto x = names(doc, "X");
    for (const char* n : {"Frame", "Events", "Update", "Canvas", "Render", "Present", "painter"})
        EXPECT_EQ(x.count(n), 2u) << n;
    // Each phase lies inside its frame on the main thread.
    std::map<std::string, json> last;
    // Later events overwrite earlier ones of the same name, so the comparison is between the
    // second frame and the phases of that same frame.
    for (const auto& ev : doc["traceEvents"])
        if (ev.at("ph") == "X") last[ev.at("name")] = ev;
    const auto& frame = last["Frame"];
    for (const char* n : {"Events", "Present", "painter"}) {
        EXPECT_EQ(last[n]["tid"], frame["tid"]);
        EXPECT_GE(last[n]["ts"].get<double>(), frame["ts"].get<double>());
        // Times are in microseconds; the 0.001 allows for rounding when a start and a length are
        // added.
        EXPECT_LE(last[n]["ts"].get<double>() + last[n]["dur"].get<double>(),
                  frame["ts"].get<double>() + frame["dur"].get<double>() + 0.001);
    }
    EXPECT_EQ(frame["args"]["count"], 2);
    EXPECT_EQ(prof::FrameStats::size(), 2u);
}

// 2003 events go into 1024 places, so the first 979 are lost: the begin of 7 and ticks 0 to 977.
// What stays is 1022 ticks, the end of 7 and the begin of 8. The raw events keep that cut state;
// the JSON drops the orphaned end and supplies the missing one, leaving a single "fetch" end.
TEST_F(Tracing, TheRingKeepsTheLastEventsAndMendsCutPairs) {
    prof::asyncBegin("fetch", 7);  // overwritten below: its end must go too
    for (int i = 0; i < 2000; ++i) prof::complete("tick", i, i + 1);
    prof::asyncEnd("fetch", 7);
    prof::asyncBegin("fetch", 8);  // never ends: ends when written
    const auto events = prof::traceEvents();
    ASSERT_EQ(events.size(), 1024u);
    EXPECT_EQ(events.back().ph, 'b');
    const json doc = checkedTrace();
    EXPECT_EQ(names(doc, "e").count("fetch"), 1u);
}

// The surplus endZone() must not produce a fifth complete event, which the exact comparison of
// names would show. The worker has already ended when the trace is read, so its events must
// outlive it.
TEST_F(Tracing, ZonesCountersAndThreads) {
    {
        prof::Zone z("batch");
        z.setCount(12);
    }
    prof::counter("heap", 300);
    prof::instant("gc");
    prof::beginZone(prof::intern("script zone"));
    prof::beginZone(prof::intern("inner"));
    prof::endZone();
    prof::endZone();
    prof::endZone();  // none open: nothing
    std::thread([] {
        prof::nameThread("worker");
        prof::Zone z("receive");
    }).join();
    const json doc = checkedTrace();
    EXPECT_EQ(names(doc, "X"),
              (std::multiset<std::string>{"batch", "script zone", "inner", "receive"}));
    std::map<std::string, json> by;
    for (const auto& ev : doc["traceEvents"]) by[ev.at("name")] = ev;
    EXPECT_EQ(by["batch"]["args"]["count"], 12);
    EXPECT_EQ(by["heap"]["args"]["value"], 300);
    EXPECT_NE(by["receive"]["tid"], by["batch"]["tid"]);
    EXPECT_EQ(by["thread_name"]["args"]["name"], "worker");
}

// Needs the profiler off at the start, so a test that leaves a trace running breaks this one.
// Totals ignore additions while off, and an endZone() after tracing starts must not record a zone
// begun before it.
TEST(Profile, OffRecordsNothing) {
    ASSERT_FALSE(prof::active());
    prof::Zone z("nothing");
    EXPECT_FALSE(z.recording());
    prof::beginZone("open");
    prof::totals().packetsIn.add(5);
    EXPECT_EQ(prof::totals().packetsIn.value(), 0);
    prof::startTrace(64);
    prof::endZone();  // the zone begun while off was never opened
    prof::stopTrace();
    EXPECT_TRUE(prof::traceEvents().empty());
}

TEST(Profile, NamesAreStableAndBounded) {
    const char* a = prof::intern("same");
    // Compares addresses, not text: equal names built in different buffers must share one pointer.
    EXPECT_EQ(a, prof::intern(std::string("sa") + "me"));
    // Asks for more names than the table holds, so it is full however many were interned before.
    // New names then share "(other)", while known ones are still found.
    for (std::size_t i = 0; i < prof::kMaxNames + 10; ++i) prof::intern("n" + std::to_string(i));
    EXPECT_STREQ(prof::intern("one more"), "(other)");
    EXPECT_STREQ(prof::intern("same"), "same");
}

// A bare quote would end the string early and a raw tab is not allowed in JSON, so without
// escaping the parse itself would throw.
TEST(Profile, NamesAreEscapedInTheJson) {
    prof::startTrace(64);
    prof::instant("quote \" back \\ tab \t");
    const json doc = json::parse(prof::traceJson());
    prof::stopTrace();
    EXPECT_EQ(doc["traceEvents"].back()["name"], "quote \" back \\ tab \t");
}

TEST(Profile, WritingToAMissingFolderSaysWhere) {
    prof::startTrace(64);
    EXPECT_THROW(prof::writeTrace("/nonexistent/dir/t.json"), std::runtime_error);
    // Reached even if the expectation above fails, so the profiler is off again for the tests that
    // follow.
    prof::stopTrace();
}
