// Wraps one compiled PCRE2 expression together with a match buffer that is allocated once and
// reused. The constructor compiles the pattern and sizes the buffer for its groups. Each find then
// overwrites that buffer and copies the offsets out to the caller, so results survive the next
// call. Because a const find still writes shared state, one Pattern must not be used by two
// threads at once.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "src/ui/pattern.h"

#include <pcre2.h>

#include <stdexcept>
#include <string>

namespace Korvane::ui {

Pattern::Pattern(std::string_view pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                          PCRE2_UTF | PCRE2_UCP | PCRE2_DOTALL | PCRE2_MATCH_INVALID_UTF, &error,
                          &offset, nullptr);
    if (!code_) {
        PCRE2_UCHAR text[256];
        pcre2_get_error_message(error, text, sizeof text);
        throw std::invalid_argument("pattern does not compile at " + std::to_string(offset) + ": " +
                                    reinterpret_cast<const char*>(text));
    }
    // Without a JIT (some platforms) the interpreter matches the same.
    pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
    // Sized from the pattern, so there is a slot for the whole match and for each capture group.
    match_ = pcre2_match_data_create_from_pattern(code_, nullptr);
}

Pattern::~Pattern() {
    pcre2_match_data_free(match_);
    pcre2_code_free(code_);
}

bool Pattern::find(std::string_view subject, std::size_t from, std::vector<Group>& groups) const {
    const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                               from, 0, match_, nullptr);
    if (rc < 0) {
        // Only a plain miss gives false; other failures, such as a match limit being reached,
        // throw.
        if (rc == PCRE2_ERROR_NOMATCH) return false;
        PCRE2_UCHAR text[256];
        pcre2_get_error_message(rc, text, sizeof text);
        throw std::runtime_error(std::string("pattern match failed: ") +
                                 reinterpret_cast<const char*>(text));
    }
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(match_);
    const std::uint32_t n = pcre2_get_ovector_count(match_);
    groups.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (ov[2 * i] == PCRE2_UNSET)
            groups[i] = {};
        else
            groups[i] = {ov[2 * i], ov[2 * i + 1]};
    }
    return true;
}

}  // namespace Korvane::ui
