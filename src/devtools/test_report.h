#pragma once
// The test runner's report: a line a test as it ends (with the reason, the game's warnings
// and errors and its last log lines under a failure), the closing count, and on request the
// results as JUnit XML, the form CI servers read.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace Ambrel::devtools {

struct TestResult {
    std::string file;  // the test file's name
    std::string name;
    bool passed = false;
    double seconds = 0;              // as the time limit counts it
    std::string why;                 // of a failure: the reason, then its traceback
    std::vector<std::string> notes;  // the game's warnings and errors during the test
    std::vector<std::string> tail;   // its last log lines
    std::size_t dropped = 0;         // log lines no longer kept
};

class TestReport {
  public:
    explicit TestReport(std::FILE* out) : out_(out) {}

    void add(TestResult r);
    // "N passed, N failed", and why the run stopped early when it did.
    void close(const std::string& stoppedBecause = {});
    // Throws std::runtime_error when the file cannot be written.
    void writeJUnit(const std::filesystem::path& file) const;

    int passed() const { return passed_; }
    int failed() const { return failed_; }

  private:
    std::FILE* out_;
    std::vector<TestResult> results_;
    int passed_ = 0, failed_ = 0;
};

// Text made safe for XML 1.0 character data and attribute values.
std::string xmlEscape(std::string_view text);

}  // namespace Ambrel::devtools
