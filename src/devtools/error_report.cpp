#include "src/devtools/error_report.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "engine/platform/utf8_path.h"
#include "src/diag/record_line.h"

namespace Ambrel::devtools {
namespace {

constexpr std::string_view kTracebackMark = "stack traceback:";

std::string trimEnd(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
}

// The first "NAME.lua:DIGITS:" in the text; the name runs back to a space, quote or line start.
std::optional<SourceLocation> findLocation(std::string_view text) {
    for (std::size_t at = text.find(".lua:"); at != std::string_view::npos;
         at = text.find(".lua:", at + 1)) {
        std::size_t digits = at + 5, end = digits;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        if (end == digits || end >= text.size() || text[end] != ':') continue;
        std::size_t begin = at;
        while (begin > 0 && !std::isspace(static_cast<unsigned char>(text[begin - 1])) &&
               text[begin - 1] != '"' && text[begin - 1] != '\'' && text[begin - 1] != '@')
            --begin;
        std::string chunk(text.substr(begin, at + 4 - begin));
        if (chunk.starts_with("[")) continue;  // "[string ...]" chunks have no file
        int line = 0;
        // Stops once the number has nine digits, which keeps it within an int: 12345678901 is read
        // as 123456789.
        for (std::size_t i = digits; i < end && line < 100000000; ++i)
            line = line * 10 + (text[i] - '0');
        return SourceLocation{std::move(chunk), line};
    }
    return std::nullopt;
}

}  // namespace

ErrorReport readError(std::string_view kind, std::string_view text, std::string_view where) {
    ErrorReport r;
    r.kind = std::string(kind);
    r.where = trimEnd(where);
    // The shell's logger hands its record lines on whole; the level, the time and the caller's
    // name are the log file's business, and the time would make every repeat a new error.
    if (auto record = readRecordLine(text)) text = record->text;
    auto mark = text.find(kTracebackMark);
    if (mark == std::string_view::npos) {
        r.message = trimEnd(text);
    } else {
        r.message = trimEnd(text.substr(0, mark));
        r.traceback = trimEnd(text.substr(mark));
    }
    r.location = findLocation(r.message);
    if (!r.location) r.location = findLocation(r.traceback);
    return r;
}

// Reads from the top on every call. An existing blank line gives an empty text, not nullopt.
std::optional<std::string> lineOf(const std::string& path, int line) {
    if (line < 1) return std::nullopt;
    std::ifstream in(engine::pathFromUtf8(path), std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    for (int n = 1; std::getline(in, text); ++n) {
        if (n < line) continue;
        std::string out;
        for (char c : text) {
            // The file is opened as binary, so the carriage return of a Windows line end is
            // dropped here by hand.
            if (c == '\t')
                out += "    ";
            else if (c != '\r')
                out += c;
        }
        return out;
    }
    return std::nullopt;
}

// The returned reference points into the vector and holds only until the next add().
const ErrorReport& ErrorList::add(ErrorReport report) {
    auto same = std::find_if(reports_.begin(), reports_.end(), [&](const ErrorReport& r) {
        return r.message == report.message && r.traceback == report.traceback;
    });
    if (same != reports_.end()) {
        // The new report replaces the old one but inherits its history: a report at count 3 that
        // was dismissed comes back at the end with count 4, still dismissed.
        report.count = same->count + 1;
        report.dismissed = same->dismissed;
        // The first sighting's source line stays: the file may be gone or edited since.
        if (report.sourceLine.empty()) report.sourceLine = same->sourceLine;
        reports_.erase(same);
    }
    // Checked after a repeat's old entry is removed, so a repeat in a full list pushes out no
    // other error.
    if (reports_.size() >= keep_) reports_.erase(reports_.begin());
    reports_.push_back(std::move(report));
    return reports_.back();
}

const ErrorReport* ErrorList::showing() const {
    for (auto it = reports_.rbegin(); it != reports_.rend(); ++it)
        if (!it->dismissed) return &*it;
    return nullptr;
}

void ErrorList::dismissAll() {
    // The reports are marked, not removed, so that add() can still recognise their repeats.
    for (auto& r : reports_) r.dismissed = true;
}

}  // namespace Ambrel::devtools
