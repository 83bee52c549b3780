// Copying over a file that may be there already, the way provisioning and the script watcher do.
#include <gtest/gtest.h>

#include "engine/io/copy_over.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::writeFile;

TEST(CopyFileOver, ReplacesOrCreatesTheTargetAndLeavesNoTemporaryName) {
    testing_support::TempDir dir("ambrel-copy");
    writeFile(dir / "new.txt", "new contents");
    writeFile(dir / "old.txt", "old, and longer than the new contents");
    for (const char* target : {"old.txt", "fresh.txt"}) {
        SCOPED_TRACE(target);
        engine::copyFileOver(dir / "new.txt", dir / target);
        EXPECT_EQ(readFile(dir / target), "new contents");
    }
    EXPECT_EQ(readFile(dir / "new.txt"), "new contents");
    std::size_t files = 0;
    for (auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 3u);
}

TEST(CopyFileOver, AFailedCopyKeepsTheOldFileWhole) {
    testing_support::TempDir dir("ambrel-copy");
    writeFile(dir / "old.txt", "old");
    // A missing source, and a source that is the target itself.
    EXPECT_THROW(engine::copyFileOver(dir / "missing.txt", dir / "old.txt"), fs::filesystem_error);
    std::error_code ec;
    engine::copyFileOver(dir / "old.txt", dir / "old.txt", ec);
    EXPECT_TRUE(ec);
    EXPECT_EQ(readFile(dir / "old.txt"), "old");
    EXPECT_FALSE(fs::exists(dir / "old.txt.copying"));
    // An unfinished copy an earlier run left is no obstacle.
    writeFile(dir / "new.txt", "new");
    writeFile(dir / "old.txt.copying", "half");
    engine::copyFileOver(dir / "new.txt", dir / "old.txt");
    EXPECT_EQ(readFile(dir / "old.txt"), "new");
    EXPECT_FALSE(fs::exists(dir / "old.txt.copying"));
}

}  // namespace
