/*
 * Sorts log messages as they arrive into a bounded list of recent lines, counted notes of those
 * that are not plain, and exceptions waiting to be taken. Lines have running numbers that go on
 * through trimming and clear(), so a caller can search on from where find() last got to. Every
 * method holds lock_, so one thread may add messages while another reads.
 */
#include "src/devtools/test_log.h"

#include <algorithm>
#include <utility>

namespace Ambrel::devtools {
namespace {

// The game logger's record prefix "[LEVEL][time][caller] ": the kind is shown already, and
// with the time in it no repeated warning would ever be the same text.
std::string_view withoutRecordPrefix(std::string_view line) {
    // "[W][12:00][a.lua] lost" becomes "lost"; a line without all three groups comes back whole.
    std::size_t at = 0;
    for (int group = 0; group < 3; ++group) {
        if (at >= line.size() || line[at] != '[') return line;
        auto close = line.find(']', at);
        if (close == std::string_view::npos) return line;
        at = close + 1;
    }
    if (at < line.size() && line[at] == ' ') ++at;
    return line.substr(at);
}

}  // namespace

void TestLog::add(const engine::LogMessage& m) {
    std::lock_guard g(lock_);
    recent_.emplace_back(m.text);
    if (recent_.size() > limits_.recentLines) {
        recent_.pop_front();
        ++first_;
        ++dropped_;
    }
    if (m.kind == engine::LogKind::Exception) {
        std::string e(m.text);
        if (!m.stackTrace.empty()) e += "\n(" + std::string(m.stackTrace) + ")";
        // One is enough to fail the test; a game raising every frame must not pile them up.
        if (exceptions_.size() < limits_.notes) exceptions_.push_back(std::move(e));
    }
    if (m.kind == engine::LogKind::Plain) return;
    std::string note = "[" + std::string(engine::logKindName(m.kind)) + "] " +
                       std::string(withoutRecordPrefix(m.text.substr(0, m.text.find('\n'))));
    // A repeat is counted even when the list is full; only new texts go to moreNotes_.
    for (auto& n : notes_)
        if (n.text == note) {
            ++n.count;
            return;
        }
    if (notes_.size() < limits_.notes)
        notes_.push_back({std::move(note), 1});
    else
        ++moreNotes_;
}

void TestLog::clear() {
    std::lock_guard g(lock_);
    first_ += int(recent_.size());
    recent_.clear();
    dropped_ = 0;
    notes_.clear();
    moreNotes_ = 0;
    exceptions_.clear();
}

TestLog::Found TestLog::find(const std::vector<std::string>& texts, int after) const {
    std::lock_guard g(lock_);
    // With nothing held, last is first_ - 1 and the loop does not run.
    int last = first_ + int(recent_.size()) - 1;
    for (int n = std::max(after + 1, first_); n <= last; ++n) {
        const std::string& line = recent_[std::size_t(n - first_)];
        for (auto& t : texts)
            if (line.find(t) != std::string::npos) return {n, line, n};
    }
    // Nothing found: the third value is the last line looked at, to be passed as the next call's
    // after, and it never goes back behind the one given.
    return {0, {}, std::max(after, last)};
}

std::vector<std::string> TestLog::takeExceptions() {
    std::lock_guard g(lock_);
    return std::exchange(exceptions_, {});
}

std::vector<std::string> TestLog::notes() const {
    std::lock_guard g(lock_);
    std::vector<std::string> out;
    for (auto& n : notes_)
        out.push_back(n.count > 1 ? n.text + " (" + std::to_string(n.count) + " times)" : n.text);
    if (moreNotes_) out.push_back("... and " + std::to_string(moreNotes_) + " more");
    return out;
}

std::vector<std::string> TestLog::tail() const {
    std::lock_guard g(lock_);
    // With 50 lines held and a tail of 20 the copy starts at index 30.
    std::size_t from = recent_.size() > limits_.tail ? recent_.size() - limits_.tail : 0;
    return {recent_.begin() + std::ptrdiff_t(from), recent_.end()};
}

std::size_t TestLog::dropped() const {
    std::lock_guard g(lock_);
    return dropped_;
}

}  // namespace Ambrel::devtools
