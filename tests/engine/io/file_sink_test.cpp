// A file sink past its first buffer, where a thread of its own writes while the next buffer
// fills: the bytes land whole and in order, a restart or a release waits for that thread, and
// a write the disk refuses there comes back through the sink.
#include <gmock/gmock.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/io/file_sink.h"
#include "tests/engine/io/io_fixture.h"
#include "tests/support/file_size_limit.h"

namespace fs = std::filesystem;

namespace {

// Bytes that show a piece out of place: each 4-byte word is its own index.
std::string counted(std::size_t words, std::uint32_t from = 0) {
    std::string s(words * 4, '\0');
    for (std::size_t i = 0; i < words; ++i) {
        const std::uint32_t v = from + std::uint32_t(i);
        std::memcpy(s.data() + i * 4, &v, 4);
    }
    return s;
}

std::string readAll(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Writes `s` in pieces of a network read's size.
bool pour(engine::FileSink& sink, const std::string& s, std::size_t piece = 16 * 1024 + 3) {
    for (std::size_t at = 0; at < s.size(); at += piece)
        if (!sink.write(s.data() + at, std::min(piece, s.size() - at))) return false;
    return true;
}

TEST(FileSinkTest, ManyBuffersLandWholeAndInOrder) {
    io_test::TempDir dir;
    const std::string bytes = counted(1'000'000);  // 4 MB: sixteen buffers
    engine::FileSink sink((dir / "out"));
    ASSERT_TRUE(pour(sink, bytes));
    EXPECT_EQ(sink.size(), bytes.size());
    sink.finish();
    EXPECT_TRUE(readAll(dir / "out") == bytes);
}

TEST(FileSinkTest, ARestartOrAReleaseWaitsForTheWriterThread) {
    io_test::TempDir dir;
    {
        engine::FileSink sink((dir / "restarted"));
        ASSERT_TRUE(pour(sink, counted(300'000)));
        sink.restart();  // a buffer may still be on its way to the file
        const std::string second = counted(200'000, 7'000'000);
        ASSERT_TRUE(pour(sink, second));
        sink.finish();
        EXPECT_TRUE(readAll(dir / "restarted") == second);
    }
    const std::string kept = counted(300'000);
    {
        engine::FileSink sink((dir / "kept"));
        sink.keepOnRelease();
        ASSERT_TRUE(pour(sink, kept));
    }
    EXPECT_TRUE(readAll(dir / "kept") == kept);
    {
        engine::FileSink sink((dir / "dropped"));
        ASSERT_TRUE(pour(sink, kept));
    }
    EXPECT_FALSE(fs::exists(dir / "dropped"));
}

TEST(FileSinkTest, AWriteTheDiskRefusesInTheWriterThreadFailsTheSink) {
    if (!testing_support::kFileSizeLimitAvailable)
        GTEST_SKIP() << testing_support::kNoFileSizeLimit;
    io_test::TempDir dir;
    const std::string path = dir / "out";
    testing_support::FileSizeLimit limit(1 << 20);
    engine::FileSink sink(path);
    EXPECT_FALSE(pour(sink, counted(1'000'000)));  // refused a buffer or more after the limit
    ASSERT_TRUE(sink.error());
    EXPECT_EQ(sink.error()->what(), "cannot write " + path + ": File too large");
    EXPECT_FALSE(sink.write("x", 1));
    EXPECT_THROW(sink.finish(), engine::IoError);
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace
