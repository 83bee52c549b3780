// Many threads logging at once: every record whole, in exactly one file, in its thread's order,
// and no file more than one record past the limit.
#include <gmock/gmock.h>

#include <atomic>
#include <charconv>
#include <map>
#include <thread>

#include "src/diag/log_write.h"
#include "tests/diag/diag_fixture.h"

namespace diag_test {
namespace {

using Ambrel::LogOutputWay;
using Ambrel::LogWrite;

class LogWriteThreads : public DiagTest {};

constexpr int kThreads = 8;
constexpr int kPerThread = 25000;
const std::string kHead = "[INFO][2024-05-01 08:30:15:042][worker] ";

// "t<thread> r<record> " padded with dots to a length that varies with the record number.
std::string recordText(int t, int r) {
    std::string s = "t" + std::to_string(t) + " r" + std::to_string(r) + " ";
    s.append(std::size_t(20 + r % 61), '.');
    return s;
}

TEST_F(LogWriteThreads, RecordsOfEightThreadsAreEachWholeInExactlyOneFile) {
    {
        LogWrite w(LogOutputWay::FILE, clock.fn());
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&w, t] {
                for (int r = 0; r < kPerThread; ++r) w.write("worker", "INFO", recordText(t, r));
            });
        for (auto& th : threads) th.join();
    }
    auto files = filesIn(logDir);
    ASSERT_GE(files.size(), 3u) << "the records should span at least two rotations";
    std::vector<int> next(kThreads, 0);  // the record each thread must show next
    std::size_t bad = 0;
    for (std::size_t n = 1; n <= files.size(); ++n) {
        std::string name = "log_20240501_" + std::to_string(n) + ".log";
        ASSERT_TRUE(fs::exists(logDir / name)) << name;
        std::string content = readFile(logDir / name);
        std::size_t lastLine = 0;
        for (std::size_t pos = 0; pos < content.size();) {
            std::size_t end = content.find('\n', pos);
            ASSERT_NE(end, std::string::npos) << name << ": file ends inside a line";
            std::string_view line(content.data() + pos, end - pos);
            int t = -1, r = -1;
            if (line.substr(0, kHead.size()) == kHead) {
                std::string_view rest = line.substr(kHead.size() + 1);
                auto p = std::from_chars(rest.data(), rest.data() + rest.size(), t);
                if (p.ptr + 2 < rest.data() + rest.size())
                    std::from_chars(p.ptr + 2, rest.data() + rest.size(), r);
            }
            if (t < 0 || t >= kThreads || r != next[t] ||
                std::string(line.substr(kHead.size())) != recordText(t, r)) {
                if (++bad < 5) ADD_FAILURE() << name << ": unexpected line " << line;
            } else {
                ++next[t];
            }
            lastLine = end + 1 - pos;
            pos = end + 1;
        }
        // Full files are left only at the next record: the size before the last line is under
        // the limit, and every file but the last has reached it.
        EXPECT_LT(std::int64_t(content.size() - lastLine), kLimit) << name;
        if (n < files.size()) {
            EXPECT_GE(std::int64_t(content.size()), kLimit) << name;
        }
    }
    EXPECT_EQ(bad, 0u);
    EXPECT_THAT(next, ::testing::Each(kPerThread));
}

TEST_F(LogWriteThreads, CloseWhileOthersWriteLeavesOnlyWholeLines) {
    LogWrite w(LogOutputWay::FILE, clock.fn());
    std::atomic<int> written{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int r = 0; r < 2000; ++r) {
                w.write("worker", "INFO", recordText(t, r));
                written.fetch_add(1);
            }
        });
    while (written.load() < 1000) std::this_thread::yield();
    w.close();
    for (auto& th : threads) th.join();
    w.write("worker", "INFO", "after close");
    std::string content = readFile(logDir / "log_20240501_1.log");
    ASSERT_FALSE(content.empty());
    EXPECT_EQ(content.back(), '\n');
    std::istringstream in(content);
    std::size_t lines = 0;
    for (std::string l; std::getline(in, l); ++lines) ASSERT_EQ(l.rfind(kHead + "t", 0), 0u) << l;
    EXPECT_GE(lines, 1000u);
}

}  // namespace
}  // namespace diag_test
