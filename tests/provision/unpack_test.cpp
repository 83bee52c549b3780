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
std::string manyBody(int i, int huge) {
    std::string line = manyName(i) + "\n", out;
    for (int k = 0, n = i == huge ? 1000000 : i % 40 == 7 ? 30000 : 20; k < n; ++k) out += line;
    return out;
}

constexpr int kFiles = 200;

struct Case {
    const char* what;
    int damaged;   // -1: none
    int repeated;  // -1: none
    int huge;      // -1: none; an entry too large to hold whole, which is streamed
};

TEST(UnpackTest, ManyFiles) {
    const Case cases[] = {
        {"sound", -1, -1, -1},
        {"a small entry damaged", 90, -1, -1},
        {"a large entry damaged", 127, -1, -1},
        {"a name stored twice", -1, 33, -1},
        {"an entry too large to hold", -1, -1, 150},
        {"an entry too large to hold, damaged", 150, -1, 150},
        {"an entry too large to hold before a damaged one", 151, -1, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path zip = dir.path() / "many.zip";
        makeGame({"many", zip.string(), std::to_string(kFiles), std::to_string(c.damaged),
                  std::to_string(c.repeated), std::to_string(c.huge)});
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
                ASSERT_EQ(readFile(f), manyBody(i, c.huge)) << manyName(i);
        }
    }
}

// An archive of 4.5 MB that unpacks to 1 GiB once filled the disk with it; what an archive
// declares is weighed first now, so one over the bound writes nothing and names itself. The
// caller sets the bound: the same file of text passes or not by it.
TEST(UnpackTest, TheUnpackedTotalIsBoundedBeforeAnythingIsWritten) {
    TempDir dir;
    const fs::path bomb = dir.path() / "bomb.zip", small = dir.path() / "small.zip";
    testing_support::runOrThrow(
        {"python3", "-c",
         "import sys, zipfile\n"
         "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED, compresslevel=1) as z:\n"
         "    z.writestr('first.txt', 'a small file before it')\n"
         "    with z.open('bomb.bin', 'w', force_zip64=True) as f:\n"
         "        chunk = bytes(1 << 20)\n"
         "        for _ in range(1024): f.write(chunk)\n"
         "with zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED) as z:\n"
         "    z.writestr('a/one.txt', 'x' * 600)\n"
         "    z.writestr('two.txt', 'y' * 400)\n",
         bomb.string(), small.string()});
    struct Bound {
        fs::path zip;
        std::uint64_t bound;
        bool passes;
    };
    const Bound cases[] = {
        {bomb, Ambrel::kMaxUnpackedBytes, false},
        {small, 999, false},
        {small, 1000, true},
    };
    for (const Bound& c : cases) {
        SCOPED_TRACE(c.zip.filename().string() + " within " + std::to_string(c.bound));
        const fs::path out = dir.path() / "out";
        fs::remove_all(out);
        std::string error;
        try {
            Ambrel::unpackArchive(c.zip.string(), out.string() + "/", c.bound);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (c.passes) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(readFile(out / "a/one.txt"), std::string(600, 'x'));
        } else {
            EXPECT_EQ(error, "the archive " + c.zip.string() + " unpacks to more than the " +
                                 std::to_string(c.bound) + " bytes allowed");
            EXPECT_FALSE(fs::exists(out));
        }
    }
}

}  // namespace
}  // namespace provision_test
