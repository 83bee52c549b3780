// Unpacking archives of many files, which several threads share: every file whole, the entries
// after a damaged one left as they were, and a name stored twice ending with its later entry.
#include <gtest/gtest.h>

#include "src/provision/unpack.h"
#include "tests/provision/provision_fixture.h"

namespace provision_test {
namespace {

std::string manyName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "lua/d%02d/f%04d.lua", i % 10, i);
    return name;
}

// As make_game.py writes it.
std::string manyBody(int i) {
    std::string line = manyName(i) + "\n", out;
    for (int k = 0, n = i % 40 == 7 ? 30000 : 20; k < n; ++k) out += line;
    return out;
}

constexpr int kFiles = 200;

struct Case {
    const char* what;
    int damaged;   // -1: none
    int repeated;  // -1: none
};

TEST(UnpackTest, ManyFiles) {
    const Case cases[] = {
        {"sound", -1, -1},
        {"a small entry damaged", 90, -1},
        {"a large entry damaged", 127, -1},
        {"a name stored twice", -1, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path zip = dir.path() / "many.zip";
        makeGame({"many", zip.string(), std::to_string(kFiles), std::to_string(c.damaged),
                  std::to_string(c.repeated)});
        const fs::path out = dir.path() / "out";
        // A file of an entry after the damage, there from before: it keeps its old bytes.
        const int later = c.damaged >= 0 ? c.damaged + 11 : 0;
        if (c.damaged >= 0) writeFile(out / manyName(later), "old\n");
        std::string error;
        try {
            Ambrel::unpackArchive(zip.string(), out.string() + "/");
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (c.damaged < 0) {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error.find(manyName(c.damaged)), std::string::npos) << error;
            EXPECT_NE(error.find(zip.string()), std::string::npos) << error;
        }
        for (int i = 0; i < kFiles; ++i) {
            const fs::path f = out / manyName(i);
            if (c.damaged >= 0 && i == later)
                EXPECT_EQ(readFile(f), "old\n");
            else if (c.damaged >= 0 && i >= c.damaged)
                EXPECT_FALSE(fs::exists(f)) << manyName(i);
            else if (i == c.repeated)
                EXPECT_EQ(readFile(f), "the later entry\n");
            else
                ASSERT_EQ(readFile(f), manyBody(i)) << manyName(i);
        }
    }
}

}  // namespace
}  // namespace provision_test
