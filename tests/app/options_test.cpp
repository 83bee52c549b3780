/*
 * Feeds lists of command-line words to parseOptions and checks both outcomes: the fields of the
 * options it returns, and the std::invalid_argument it throws for a bad list. The rejection tables
 * compare whole messages, so rewording an error in the parser means changing its row here too.
 * boundedRun works on the parsed result and tells whether a run ends by itself. The tests share no
 * state, and a new rule is usually one more row in a table.
 */
#include <gtest/gtest.h>

#include "app/options.h"

using player::parseOptions;

TEST(PlayerOptions, ReadsEveryOption) {
    // The package is the one word that belongs to no option. --apk is accepted here because the
    // platform is android; on its own it is refused, as the next test shows.
    auto o = parseOptions({"--platform", "android", "--apk", "g.apk", "--data-dir", "/tmp/d",
                           "--headless", "--frames", "10", "--seconds", "2.5", "--fixed-dt", "0.02",
                           "--app-version", "2.1.0", "pkg"});
    EXPECT_EQ(o.platform, engine::RuntimePlatform::Android);
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 10u);
    EXPECT_DOUBLE_EQ(o.seconds, 2.5);
    EXPECT_DOUBLE_EQ(o.fixedDt, 0.02);
    EXPECT_EQ(o.appVersion, "2.1.0");
    EXPECT_EQ(o.package, "pkg");
    EXPECT_EQ(o.apk, "g.apk");
}

TEST(PlayerOptions, RejectsBadInputWithAMessage) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Each row carries one mistake, so the expected message does not depend on which check comes
    // first. "-0" is not below zero, so it passes the sign check and is stopped by the 0.0001
    // minimum, while "-0.02" already fails as negative. "1e999" is too large for a double and is
    // reported like an infinity. An option that stands last, as in "p --seconds", has no value
    // left to take.
    for (auto& c : std::vector<Case>{
             {{}, "no package given"},
             {{"--platform", "amiga", "p"}, "unknown platform 'amiga'"},
             {{"--frames", "ten", "p"}, "--frames expects a non-negative number, got 'ten'"},
             {{"--frames", "-1", "p"}, "--frames expects a non-negative number, got '-1'"},
             {{"--fixed-dt", "0", "p"}, "--fixed-dt must be at least 0.0001 seconds"},
             {{"--fixed-dt", "-0", "p"}, "--fixed-dt must be at least 0.0001 seconds"},
             // Too small to move the clock: the run would never reach --seconds.
             {{"--fixed-dt", "1e-300", "p"}, "--fixed-dt must be at least 0.0001 seconds"},
             {{"--fixed-dt", "0.00009", "p"}, "--fixed-dt must be at least 0.0001 seconds"},
             {{"--seconds", "nan", "p"},
              "--seconds expects a finite non-negative number, got 'nan'"},
             {{"--seconds", "-inf", "p"},
              "--seconds expects a finite non-negative number, got '-inf'"},
             {{"--seconds", "1e999", "p"},
              "--seconds expects a finite non-negative number, got '1e999'"},
             {{"--seconds", "-2", "p"}, "--seconds expects a finite non-negative number, got '-2'"},
             {{"--fixed-dt", "nan", "p"},
              "--fixed-dt expects a finite non-negative number, got 'nan'"},
             {{"--fixed-dt", "inf", "p"},
              "--fixed-dt expects a finite non-negative number, got 'inf'"},
             {{"--fixed-dt", "-0.02", "p"},
              "--fixed-dt expects a finite non-negative number, got '-0.02'"},
             {{"p", "--seconds"}, "--seconds needs a value"},
             {{"--bogus", "p"}, "unknown option '--bogus'"},
             {{"p", "q"}, "more than one package given: 'q'"},
             {{"--apk", "g.apk", "p"}, "--apk is for --platform android"},
             {{"--platform", "android", "p"},
              "an android run needs its application package: --apk FILE"},
         }) {
        try {
            parseOptions(c.args);
            // Reached only when nothing was thrown. It records the failure without leaving the
            // loop, so the remaining rows still run; an exception of another type would end the
            // whole test.
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const std::invalid_argument& e) {
            // Both sides are C strings, so the text has to be compared with STREQ; EXPECT_EQ would
            // compare the two pointers.
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(PlayerOptions, ReadsTheGraphicsOptions) {
    // --screenshot-every takes two words, the frame count 5 and the folder film.
    // --unsupported-shader may be repeated, and each use adds a name to the list.
    auto o = parseOptions({"--size", "640x360", "--renderer", "null", "--screenshot", "s.png",
                           "--screenshot-every", "5", "film", "--no-render-targets",
                           "--no-image-effects", "--unsupported-shader", "A/B",
                           "--unsupported-shader", "C", "pkg"});
    EXPECT_EQ(o.graphics.width, 640);
    EXPECT_EQ(o.graphics.height, 360);
    EXPECT_EQ(o.graphics.screenshot, "s.png");
    EXPECT_EQ(o.graphics.screenshotEvery, 5u);
    EXPECT_EQ(o.graphics.screenshotDir, "film");
    EXPECT_TRUE(o.graphics.noRenderTargets);
    EXPECT_TRUE(o.graphics.noImageEffects);
    // The outer parentheses keep the comma between the two names from splitting the macro's
    // arguments. The order must be that of the command line.
    EXPECT_EQ(o.graphics.unsupportedShaders, (std::vector<std::string>{"A/B", "C"}));
    EXPECT_EQ(o.graphics.renderer, player::Renderer::Null);
    // These two need parses of their own: --window is refused together with --headless, and also
    // with the null renderer used above.
    EXPECT_TRUE(parseOptions({"--headless", "p"}).graphics.headless);
    EXPECT_TRUE(parseOptions({"--window", "p"}).graphics.window);
}

TEST(PlayerOptions, RejectsBadGraphicsOptions) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // "0x10" is not read as a hexadecimal number: it means width 0 and height 10, and 0 is below
    // the minimum of 1. The row with count 0 also gives the folder d, so the count is its only
    // mistake, while "--screenshot-every 3" has its count but lacks the folder.
    for (auto& c : std::vector<Case>{
             {{"--size", "640", "p"}, "--size expects WIDTHxHEIGHT (1 to 16384 each), got '640'"},
             {{"--size", "0x10", "p"}, "--size expects WIDTHxHEIGHT (1 to 16384 each), got '0x10'"},
             {{"--size", "10x", "p"}, "--size expects WIDTHxHEIGHT (1 to 16384 each), got '10x'"},
             {{"--renderer", "vulkan", "p"}, "unknown renderer 'vulkan' (gl or null)"},
             {{"--screenshot-every", "0", "d", "p"},
              "--screenshot-every expects a frame count above 0, got '0'"},
             {{"p", "--screenshot-every", "3"}, "--screenshot-every needs a value"},
             {{"--window", "--headless", "p"}, "--window and --headless exclude each other"},
             {{"--window", "--renderer", "null", "p"}, "--window needs the gl renderer"},
         }) {
        try {
            parseOptions(c.args);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// Which runs end by themselves, and so stop at a broken start-up instead of staying open with
// the error on screen.
TEST(PlayerOptions, BoundedRuns) {
    struct Case {
        std::vector<std::string> args;
        bool bounded;
    };
    // A frame or time limit is not the only thing that bounds a run: --headless, the null renderer
    // and --run-tests do so without one. --window and --watch alone leave it open.
    for (auto& c : std::vector<Case>{
             {{"p"}, false},
             {{"--window", "p"}, false},
             {{"--watch", "p"}, false},
             {{"--frames", "3", "p"}, true},
             {{"--seconds", "2", "p"}, true},
             {{"--headless", "p"}, true},
             {{"--renderer", "null", "p"}, true},
             {{"--run-tests", "t", "p"}, true},
         }) {
        EXPECT_EQ(boundedRun(parseOptions(c.args)), c.bounded) << testing::PrintToString(c.args);
    }
}

TEST(PlayerOptions, ReadsTheDebuggerOptions) {
    struct Case {
        std::vector<std::string> args;
        bool on, wait;
        int port;
    };
    // The port stays 4711 even when debugging is off. A number after --debug is taken as the port,
    // and 0 is a valid one. --debug-wait turns debugging on by itself, so it needs no --debug
    // beside it.
    for (const Case& c : std::vector<Case>{
             {{"p"}, false, false, 4711},
             {{"--debug", "p"}, true, false, 4711},  // the port is optional: p is the package
             {{"--debug", "9000", "p"}, true, false, 9000},
             {{"p", "--debug", "0"}, true, false, 0},
             {{"--debug", "--debug-wait", "p"}, true, true, 4711},
             {{"--debug-wait", "p"}, true, true, 4711},
         }) {
        auto o = parseOptions(c.args);
        EXPECT_EQ(o.debug.on, c.on) << c.args[0];
        EXPECT_EQ(o.debug.wait, c.wait) << c.args[0];
        EXPECT_EQ(o.debug.port, c.port) << c.args[0];
        EXPECT_EQ(o.package, "p");
    }
    // 70000 is above 65535, the highest TCP port. Only the exception's type is checked here, not
    // its message.
    EXPECT_THROW(parseOptions({"--debug", "70000", "p"}), std::invalid_argument);
}

TEST(PlayerOptions, ProfilingOptions) {
    auto o = parseOptions({"--trace", "t.json", "--trace-events", "5000", "--stats",
                           "--profile-lua", "l.folded", "p"});
    EXPECT_EQ(o.profile.trace, "t.json");
    EXPECT_EQ(o.profile.traceEvents, 5000u);
    EXPECT_TRUE(o.profile.stats);
    EXPECT_EQ(o.profile.profileLua, "l.folded");
    EXPECT_FALSE(parseOptions({"p"}).profile.stats);

    struct Case {
        std::vector<std::string> args;
        // Either a whole message or just the end of the range message, which the loop below
        // completes.
        const char* message;
    };
    const char* count = "--trace-events expects a count from 16 to 67108864, got '";
    // 100 lies within the range, so the first row fails only because --trace is absent.
    // 99999999999 does not fit in 32 bits and must still get the range message, with the number
    // quoted as it was typed.
    for (auto& c : std::vector<Case>{
             {{"--trace-events", "100", "p"}, "--trace-events is for --trace"},
             {{"--trace", "t", "--trace-events", "8", "p"}, "8'"},
             {{"--trace", "t", "--trace-events", "-1", "p"}, "-1'"},
             {{"--trace", "t", "--trace-events", "1e9", "p"}, "1e9'"},
             {{"--trace", "t", "--trace-events", "99999999999", "p"}, "99999999999'"},
             {{"p", "--trace"}, "--trace needs a value"},
             {{"p", "--profile-lua"}, "--profile-lua needs a value"},
         }) {
        try {
            parseOptions(c.args);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const std::invalid_argument& e) {
            std::string want = c.message;
            // A text that ends in a quote and has no space is only an ending: "8'" becomes
            // "--trace-events expects a count from 16 to 67108864, got '8'". Whole messages
            // contain spaces and stay as they are, so a new shortened row must not contain one.
            if (want.back() == '\'' && want.find(' ') == std::string::npos) want = count + want;
            EXPECT_EQ(e.what(), want);
        }
    }
}
