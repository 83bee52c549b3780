#pragma once
// A regular expression compiled once and matched many times on the main thread (PCRE2, with
// its JIT where the platform has one). The link widgets' patterns are written in the regex
// language's own syntax (\n, \s, \d, lazy quantifiers), in UTF-8 mode with Unicode classes,
// and "." matching a newline. Invalid UTF-8 in a subject is not an error: no match covers it.
#include <cstddef>
#include <string_view>
#include <vector>

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;

namespace Korvane::ui {

// Byte offsets into the subject; a group that took no part in the match has start == npos.
struct Group {
    std::size_t start = std::string_view::npos, end = std::string_view::npos;
    bool matched() const { return start != std::string_view::npos; }
    std::string_view in(std::string_view subject) const {
        return matched() ? subject.substr(start, end - start) : std::string_view{};
    }
};

class Pattern {
  public:
    // Throws std::invalid_argument with PCRE2's message when `pattern` does not compile.
    explicit Pattern(std::string_view pattern);
    ~Pattern();
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    // The next match at or after byte `from`, left to right and without overlap when called
    // with the previous match's end: groups[0] is the whole match. False when there is none.
    bool find(std::string_view subject, std::size_t from, std::vector<Group>& groups) const;

    // Calls fn(groups) for every match, left to right.
    template <class F>
    void forEach(std::string_view subject, F&& fn) const {
        std::vector<Group>& g = scratch_;
        std::size_t from = 0;
        while (from <= subject.size() && find(subject, from, g)) {
            fn(static_cast<const std::vector<Group>&>(g));
            // An empty match would find itself again.
            from = g[0].end > g[0].start ? g[0].end : g[0].end + 1;
        }
    }

  private:
    pcre2_real_code_8* code_ = nullptr;
    pcre2_real_match_data_8* match_ = nullptr;
    mutable std::vector<Group> scratch_;
};

}  // namespace Korvane::ui
