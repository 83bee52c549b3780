#include <gtest/gtest.h>

#include "app/options.h"

using player::parseOptions;

TEST(PlayerOptions, ReadsEveryOption) {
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
    for (auto& c : std::vector<Case>{
             {{}, "no package given"},
             {{"--platform", "amiga", "p"}, "unknown platform 'amiga'"},
             {{"--frames", "ten", "p"}, "--frames expects a non-negative number, got 'ten'"},
             {{"--frames", "-1", "p"}, "--frames expects a non-negative number, got '-1'"},
             {{"--fixed-dt", "0", "p"}, "--fixed-dt must be above 0"},
             {{"--fixed-dt", "-0", "p"}, "--fixed-dt must be above 0"},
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
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}
