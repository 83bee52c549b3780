// One data folder, one player: the claim, the message of a second claim, release and takeover.
#include "src/boot/paths/data_folder.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::HasSubstr;

struct DataFolderTest : ::testing::Test {
    fs::path dir =
        fs::temp_directory_path() / ("ambrel-data-folder-" + std::to_string(getpid())) / "data";
    void TearDown() override { fs::remove_all(dir.parent_path()); }
    std::string holder() {
        std::ifstream in(dir / Ambrel::DataFolderLock::kFileName);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(DataFolderTest, ASecondClaimStopsNamingTheFolderAndTheHolder) {
    std::optional<Ambrel::DataFolderLock> first(std::in_place, dir.string());  // made when missing
    EXPECT_TRUE(first->takenOverFrom().empty());
    std::string me = "process " + std::to_string(getpid());
    EXPECT_THAT(holder(), HasSubstr(me));
    try {
        Ambrel::DataFolderLock second(dir.string());
        FAIL() << "two claims on one folder";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), AllOf(HasSubstr("the data folder " + dir.string() + " is in use"),
                                    HasSubstr(me), HasSubstr("--data-dir")));
    }
    // A released folder is free again, and says nobody holds it.
    first.reset();
    EXPECT_EQ(holder(), "");
    Ambrel::DataFolderLock third(dir.string());
    EXPECT_TRUE(third.takenOverFrom().empty());
}

TEST_F(DataFolderTest, TheLockOfAProcessThatIsGoneIsTakenOver) {
    // What a killed player leaves: its line in the file, no lock held on it.
    fs::create_directories(dir);
    std::ofstream(dir / Ambrel::DataFolderLock::kFileName) << "process 4194999 (/gone/ambrel)";
    Ambrel::DataFolderLock lock(dir.string());
    EXPECT_EQ(lock.takenOverFrom(), "process 4194999 (/gone/ambrel)");
    EXPECT_THAT(holder(), HasSubstr("process " + std::to_string(getpid())));
}

}  // namespace
