/*
 * Turns finished tests into the terminal's running report and, on request, a JUnit XML file. Each
 * result passes through add, which prints it, counts it and keeps it; close prints the totals, and
 * writeJUnit builds its XML from the kept results, so it covers just the tests added before it.
 * Both outputs share the same failure text, which the XML escapes.
 */
#include "src/devtools/test_report.h"

#include <fstream>
#include <map>
#include <stdexcept>

namespace Ambrel::devtools {
namespace {

constexpr const char* kIndent = "      ";

// Indents the first line and whatever follows each line break, so a traceback stays under its
// test; a text ending in a break gets a last line of spaces alone.
std::string indent(const std::string& text) {
    std::string out = kIndent;
    for (char c : text) {
        out += c;
        if (c == '\n') out += kIndent;
    }
    return out;
}

std::string secondsText(double s) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", s);
    return b;
}

// The failure's text as the terminal shows it under the test's line.
std::string details(const TestResult& r) {
    std::string out = indent(r.why) + "\n";
    if (!r.notes.empty()) {
        out += std::string(kIndent) + "the game's warnings and errors in this test:\n";
        for (auto& n : r.notes) out += indent("| " + n) + "\n";
    }
    if (!r.tail.empty()) {
        out += std::string(kIndent) + "the game's last log lines";
        // The dropped count is told only along with a tail.
        if (r.dropped) out += " (" + std::to_string(r.dropped) + " earlier lines not kept)";
        out += ":\n";
        for (auto& l : r.tail) out += indent("| " + l) + "\n";
    }
    return out;
}

}  // namespace

std::string xmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Unsigned, so that bytes of 0x80 and above do not turn negative and pass for control
    // characters: UTF-8 text goes through unchanged. An escape byte 0x1b comes out as the four
    // characters \x1b.
    for (unsigned char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                // XML 1.0 has no place for the other control characters, not even escaped.
                if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                    out += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) +
                           "0123456789abcdef"[c & 15];
                else
                    out += char(c);
        }
    }
    return out;
}

void TestReport::add(TestResult r) {
    std::string line = r.file + ": " + r.name + " (" + secondsText(r.seconds) + " s)";
    if (r.passed) {
        ++passed_;
        std::fprintf(out_, "ok    %s\n", line.c_str());
    } else {
        ++failed_;
        std::fprintf(out_, "FAIL  %s\n%s", line.c_str(), details(r).c_str());
    }
    // Flushed after each test, so the line is out even if the next test hangs or brings the
    // process down.
    std::fflush(out_);
    // The move comes last, because the printing above still reads r.
    results_.push_back(std::move(r));
}

void TestReport::close(const std::string& stoppedBecause) {
    std::fprintf(out_, "%d passed, %d failed", passed_, failed_);
    if (!stoppedBecause.empty()) std::fprintf(out_, " (stopped: %s)", stoppedBecause.c_str());
    std::fprintf(out_, "\n");
    std::fflush(out_);
}

void TestReport::writeJUnit(const std::filesystem::path& file) const {
    // The pointers stay valid because results_ does not change during this call. The map orders
    // the suites by file name, while tests within a suite keep the order they ran in.
    std::map<std::string, std::vector<const TestResult*>> byFile;
    double total = 0;
    for (auto& r : results_) {
        byFile[r.file].push_back(&r);
        total += r.seconds;
    }
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += "<testsuites name=\"ambrel\" tests=\"" + std::to_string(results_.size()) +
           "\" failures=\"" + std::to_string(failed_) + "\" time=\"" + secondsText(total) + "\">\n";
    for (auto& [name, results] : byFile) {
        int failures = 0;
        double time = 0;
        for (auto* r : results) {
            failures += !r->passed;
            time += r->seconds;
        }
        xml += "  <testsuite name=\"" + xmlEscape(name) + "\" tests=\"" +
               std::to_string(results.size()) + "\" failures=\"" + std::to_string(failures) +
               "\" time=\"" + secondsText(time) + "\">\n";
        for (auto* r : results) {
            // Cuts the last extension only: "menu.load.lua" becomes "menu.load". A name without a
            // dot stays whole, since rfind then gives npos.
            std::string suite = name.substr(0, name.rfind('.'));
            xml += "    <testcase classname=\"" + xmlEscape(suite) + "\" name=\"" +
                   xmlEscape(r->name) + "\" time=\"" + secondsText(r->seconds) + "\"";
            if (r->passed) {
                xml += "/>\n";
                continue;
            }
            // The message attribute takes just the first line of the reason; the element's body
            // holds all of it, with the notes and the log tail.
            xml += ">\n      <failure message=\"" + xmlEscape(r->why.substr(0, r->why.find('\n'))) +
                   "\">" + xmlEscape(details(*r)) + "</failure>\n    </testcase>\n";
        }
        xml += "  </testsuite>\n";
    }
    xml += "</testsuites>\n";
    // Whole or not at all: a CI server reading a half-written file would see a broken run.
    auto partial = file;
    // The partial file lies beside the target, so the rename stays within one folder.
    partial += ".partial";
    {
        // The inner scope closes the stream before the rename, which Windows may refuse for an
        // open file.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        // A failed open or write leaves the stream in a failed state, so the one check after the
        // flush catches these too.
        out << xml;
        if (!out.flush())
            throw std::runtime_error("cannot write the JUnit report '" + file.string() + "'");
    }
    std::error_code ec;
    std::filesystem::rename(partial, file, ec);
    if (ec) {
        // Some file systems will not rename over a file: the old report goes first.
        std::filesystem::remove(file, ec);
        // This overwrites what remove left in ec, so the check below judges the last rename alone.
        std::filesystem::rename(partial, file, ec);
    }
    if (ec)
        throw std::runtime_error("cannot write the JUnit report '" + file.string() +
                                 "': " + ec.message());
}

}  // namespace Ambrel::devtools
