/*
 * Exercises the Util helpers: number conversion, random values and time, scene lookups, digests
 * and file text, logging, and network state. The conversions are plain calls, while the scene test
 * runs on the engine of its fixture. The logging and network tests change process-wide state, the
 * GameLog instance and the platform record, and put it back before they end. Code added here that
 * touches either one has to do the same, or later tests in the process will see it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/platform/platform.h"
#include "src/boot/paths/util.h"
#include "src/diag/game_log.h"
#include "tests/support/core_fixture.h"

using Ambrel::Util;
using Ambrel::UtilValue;

// An empty value converts to 0 and true to 1. Halves go to the even neighbour, so 2.5 gives 2 but
// 3.5 gives 4. Texts must hold a whole number, with a sign and surrounding blanks allowed.
TEST(UtilValues, IntAndLongRoundHalfToEvenAndParseTexts) {
    struct Case {
        UtilValue in;
        std::int64_t out;
    };
    for (auto& c : std::vector<Case>{{{}, 0},
                                     {2.5, 2},
                                     {3.5, 4},
                                     {-2.5, -2},
                                     {-3.7, -4},
                                     {true, 1},
                                     {std::string("42"), 42},
                                     {std::string(" -7 "), -7},
                                     {std::string("+5"), 5}}) {
        EXPECT_EQ(Util::Int(c.in), c.out);
        EXPECT_EQ(Util::Long(c.in), c.out);
    }
    EXPECT_EQ(Util::Long(9007199254740992.0), 9007199254740992LL);
    // No double holds this number exactly; the nearest is one higher and out of range. The text
    // must therefore be parsed as an integer, not by way of a double.
    EXPECT_EQ(Util::Long(std::string("9223372036854775807")), INT64_MAX);
    // Text that is not a whole number gives invalid_argument, while a readable number that does
    // not fit the type gives out_of_range.
    EXPECT_THROW(Util::Int(std::string("2.5")), std::invalid_argument);
    EXPECT_THROW(Util::Int(std::string("abc")), std::invalid_argument);
    EXPECT_THROW(Util::Int(std::string("")), std::invalid_argument);
    EXPECT_THROW(Util::Int(3e9), std::out_of_range);
    EXPECT_THROW(Util::Int(std::string("3000000000")), std::out_of_range);
    EXPECT_THROW(Util::Long(1e19), std::out_of_range);
    // NaN compares false with both limits, so a check written as "below the minimum or above the
    // maximum" would let it through.
    EXPECT_THROW(Util::Int(std::nan("")), std::out_of_range);
    EXPECT_EQ(Util::Int(2147483647.0), INT32_MAX);
    EXPECT_EQ(Util::Int(-2147483648.0), INT32_MIN);
}

// 0.125 and 0.375 are exact in binary, so they are true halves: 12.5 goes to 12 and 37.5 to 38.
// 2.675 as a float lies just under its half and gives 2.67.
TEST(UtilValues, FloatRoundsTheSinglePrecisionValueToTwoPlaces) {
    struct Case {
        UtilValue in;
        float out;
    };
    for (auto& c : std::vector<Case>{{{}, 0.0f},
                                     {0.125, 0.12f},  // exact half: to even
                                     {0.375, 0.38f},
                                     {1.005, 1.0f},  // 1.005f lies just below the half
                                     {2.675, 2.67f},
                                     {-1.239, -1.24f},
                                     {std::string("1.234"), 1.23f}}) {
        EXPECT_FLOAT_EQ(Util::Float(c.in), c.out);
    }
    EXPECT_THROW(Util::Float(std::string("x1")), std::invalid_argument);
}

TEST(UtilValues, UidRandomAndTime) {
    // The text after the last underscore counts; splitting at the first one would give "1001_77".
    EXPECT_EQ(Util::Uid("role_1001_77"), "77");
    EXPECT_EQ(Util::Uid("plain"), "plain");
    EXPECT_EQ(Util::Uid("ends_"), "");
    for (int i = 0; i < 1000; ++i) {
        // The argument types pick the overload. The float form may return its upper bound, the int
        // form never reaches it.
        float f = Util::Random(1.0f, 2.0f);
        EXPECT_TRUE(f >= 1.0f && f <= 2.0f);
        int n = Util::Random(3, 6);
        EXPECT_TRUE(n >= 3 && n < 6);
    }
    // Equal bounds leave the half-open range empty, yet the lower bound is returned.
    EXPECT_EQ(Util::Random(5, 5), 5);
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    // The time is in milliseconds since 1970, and a second of slack covers the delay between the
    // two clock readings.
    EXPECT_NEAR(double(Util::GetTime()), double(now), 1000.0);
}

class UtilSceneTest : public core_test::CoreTest {};

TEST_F(UtilSceneTest, ChildPeerAndClearChild) {
    auto& root = engine.createObject("root");
    auto& a = engine.createObject("a", &root);
    auto& b = engine.createObject("b", &root);
    auto& deep = engine.createObject("deep", &b);
    EXPECT_EQ(Util::Child(&root, "b/deep"), &deep);
    EXPECT_EQ(Util::Child(&root, "b/none"), nullptr);
    // Peer resolves the path from the parent, so from a it goes up to root and then down through b
    // to deep.
    EXPECT_EQ(Util::Peer(&a, "b/deep"), &deep);
    EXPECT_EQ(Util::Peer(&root, "a"), nullptr);  // no parent
    EXPECT_EQ(Util::Child(nullptr, "a"), nullptr);
    recorder(a, "a");
    recorder(b, "b");
    // Discards the events noted so far, leaving only those of the removal for the comparison
    // below.
    take();
    Util::ClearChild(&root);
    Util::ClearChild(nullptr);
    engine.step(0.001);
    EXPECT_EQ(root.childCount(), 0u);
    // last child first
    EXPECT_EQ(take(), (std::vector<std::string>{"b.onDisable", "b.onDestroy", "a.onDisable",
                                                "a.onDestroy"}));
}

TEST(UtilFiles, Md5AndFileText) {
    EXPECT_EQ(Util::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Util::md5("正在解包文件"), Util::md5(std::string("正在解包文件")));
    EXPECT_EQ(Util::md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    auto dir =
        std::filesystem::temp_directory_path() / ("ambrel_util_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto f = dir / "bom.txt";
    // The literal is split because a hex escape takes in as many hex digits as follow, and a, b
    // and c are hex digits.
    std::ofstream(f, std::ios::binary) << "\xEF\xBB\xBF"
                                       << "abc";
    // The digest covers the raw bytes, mark included, unlike the text returned below.
    EXPECT_EQ(Util::md5file(f.string()), Util::md5("\xEF\xBB\xBF"
                                                   "abc"));
    EXPECT_EQ(Util::GetFileText(f.string()), "abc");  // the mark selects UTF-8 and is dropped
    // FF FE marks little-endian UTF-16, so the bytes 2D 4E form U+4E2D, which comes back as UTF-8.
    std::ofstream(dir / "le.txt", std::ios::binary) << std::string("\xFF\xFE\x2D\x4E", 4);
    EXPECT_EQ(Util::GetFileText((dir / "le.txt").string()), "中");
    // Caught by hand because the start of the message is checked too, not just the exception type.
    try {
        Util::md5file((dir / "missing").string());
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("md5file() fail, error:", 0), 0u) << e.what();
    }
    EXPECT_THROW(Util::GetFileText((dir / "missing").string()), std::exception);
    std::filesystem::remove_all(dir);
}

TEST(UtilLog, ForwardsToTheGameLogOrTheEngineLog) {
    testing_support::LogCapture log;
    Util::Log("plain one");
    Util::LogWarning("warned");
    Util::LogError("failed");
    auto e = log.entries();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].kind, engine::LogKind::Plain);
    EXPECT_EQ(e[0].text, "plain one");
    EXPECT_EQ(e[1].kind, engine::LogKind::Warning);
    EXPECT_EQ(e[2].kind, engine::LogKind::Error);
    log.clear();
    Ambrel::GameLog::instance = std::make_unique<Ambrel::GameLog>(Ambrel::LogOutputWay::CONSLE);
    Ambrel::GameLog::instance->AddLevel(Ambrel::LogLevel::ALL);
    Util::Log("through the game log");
    // The instance is global, so leaving it set would route the log calls of later tests through
    // it.
    Ambrel::GameLog::instance.reset();
    ASSERT_FALSE(log.entries().empty());
    EXPECT_NE(log.entries()[0].text.find("[Ambrel.Util-Log(): ] through the game log"),
              std::string::npos)
        << log.entries()[0].text;
}

TEST(UtilNetwork, ReachabilityAsThePlatformReportsIt) {
    using R = engine::NetworkReachability;
    struct Case {
        R r;
        bool available, wifi;
    };
    for (auto c : {Case{R::NotReachable, false, false}, Case{R::ViaCarrier, true, false},
                   Case{R::ViaLocalArea, true, true}}) {
        // A carrier connection counts as available but not as wifi.
        engine::platform().reachability = c.r;
        EXPECT_EQ(Util::NetAvailable(), c.available);
        EXPECT_EQ(Util::IsWifi(), c.wifi);
    }
    engine::resetPlatform();
    EXPECT_TRUE(Util::CheckEnvironment());
}
