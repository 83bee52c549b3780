// The unpacking's refusal of entry names that would land outside its folder, on a zip written
// here with the names exactly as given, so it runs on every platform the shell is built for
// (Windows, where "\" and drive letters are the separators and roots of the system, above all).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/platform/utf8_path.h"
#include "src/provision/unpack.h"
#include "tests/support/log_capture.h"
#include "tests/support/stored_zip.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(ArchiveNames, EntriesThatWouldLandOutsideTheFolderAreSkippedEachWithAWarning) {
    const fs::path root = testing_support::makeTempDir("ambrel-names-");
    const fs::path into = root / "data" / "unpacked";
    fs::create_directories(into);
    const std::vector<std::string> hostile = {
        "../escaped-1.txt",
        "lua/../../escaped-2.txt",
        "lua\\..\\..\\escaped-3.txt",
        "..\\escaped-4.txt",
        "\\escaped-5.txt",
        "/escaped-6.txt",
        "C:/escaped-7.txt",
        "C:escaped-8.txt",
        "c:\\escaped-9.txt",
        "\\\\server\\share\\escaped-10.txt",
        (root / "escaped-11.txt").string(),  // this system's own absolute form
        (root / "escaped-12.txt").generic_string(),
    };
    std::vector<std::pair<std::string, std::string>> entries;
    for (auto& name : hostile) entries.emplace_back(name, "out");
    entries.emplace_back("lua/kept.lua", "return 1\r\n");
    entries.emplace_back("dots..in..name.txt", "in");
    const std::string zip = (root / "hostile.zip").string();
    testing_support::writeStoredZip(zip, entries);

    testing_support::LogCapture log;
    Ambrel::unpackArchive(
        zip, into.string() + "/");  // the folder with its separator, as the shell passes it

    // Written byte for byte: no line-end translation on the way out.
    std::ifstream kept(into / "lua" / "kept.lua", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "return 1\r\n");
    EXPECT_TRUE(fs::exists(into / "dots..in..name.txt"));
    for (auto& e : fs::recursive_directory_iterator(root))
        EXPECT_EQ(e.path().filename().string().find("escaped"), std::string::npos) << e.path();
    for (auto& drive : {fs::path("C:/"), fs::path("/")})
        for (int i = 1; i <= 12; ++i)
            EXPECT_FALSE(fs::exists(drive / ("escaped-" + std::to_string(i) + ".txt"))) << drive;
    std::size_t warned = 0;
    for (auto& e : log.entries()) {
        if (e.kind != engine::LogKind::Warning) continue;
        ++warned;
        EXPECT_NE(e.text.find("skipped archive entry outside the folder: "), std::string::npos)
            << e.text;
    }
    EXPECT_EQ(warned, hostile.size());
    std::error_code ec;
    fs::remove_all(root, ec);
}

// Game packages name their files in UTF-8, Chinese names common among them: the archive, the
// folder and the entries reach the files of those names, which the system lists back (as
// UTF-16 on Windows, not through its legacy code page).
TEST(ArchiveNames, ChineseNamesLandUnderTheNamesStored) {
    const fs::path root = testing_support::makeTempDir("ambrel-names-");
    const std::string base = engine::utf8FromPath(root);
    const std::string zip = base + "/资源包.zip", into = base + "/数据/";
    testing_support::writeStoredZip(
        zip, {{"脚本/主程序.lua", "return 1\n"}, {"说明.txt", "正在解包文件\n"}});
    fs::create_directories(engine::pathFromUtf8(into));
    Ambrel::unpackArchive(zip, into);

    std::ifstream script(root / u8"数据" / u8"脚本" / u8"主程序.lua", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(script), {}), "return 1\n");
    std::vector<std::string> listed;
    for (auto& e : fs::recursive_directory_iterator(root / u8"数据")) {
        std::string name = engine::utf8FromPath(fs::relative(e.path(), root));
        std::replace(name.begin(), name.end(), '\\', '/');
        listed.push_back(name);
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed,
              (std::vector<std::string>{"数据/脚本", "数据/脚本/主程序.lua", "数据/说明.txt"}));
    std::error_code ec;
    fs::remove_all(root, ec);
}

}  // namespace
