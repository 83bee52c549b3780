// The caller prefix from compiler signatures, and the text clean-up of record lines.
#include <gtest/gtest.h>

#include "src/diag/record_line.h"
#include "src/diag/stack_info.h"

namespace diag_test {
namespace {

// Supplies real call sites for stackInfoPrefix. Both methods go through here(), and the names
// expected later are those of the two methods, so the prefix has to describe the caller and not
// the helper.
struct Named {
    // A default argument is evaluated where the call is written, so w holds the location of
    // whoever calls here(). Calling current() inside the body would name here() every time.
    static std::string here(std::source_location w = std::source_location::current()) {
        return std::string(Ambrel::stackInfoPrefix(w));
    }
    std::string fromMethod() const { return here(); }
    std::string fromLambda() {
        // The call now sits in the lambda's own call operator, yet the expected prefix still names
        // fromLambda, the function around it.
        auto f = [] { return here(); };
        return f();
    }
};

// Return type, parameters and trailing qualifiers go, the last "::" before the function name
// becomes "-" and the earlier ones become ".". The pair<int, int> cases have spaces and commas
// outside the parameter list, and the operator cases have "()" or "<" in the name itself, so
// cutting at the first such character would fail.
TEST(StackInfo, NamesScopeAndMethodOfTheSignature) {
    struct Case {
        const char* signature;
        const char* prefix;
    } cases[] = {
        {"static void Ambrel::Util::Log(std::string_view)", "Ambrel.Util-Log(): "},
        {"void Ambrel::GameLog::ProcessExceptionReport(std::string_view, std::string_view, "
         "engine::LogKind)",
         "Ambrel.GameLog-ProcessExceptionReport(): "},
        {"std::pair<int, int> Korvane::socket::SocketNative::connect(const std::string&) const",
         "Korvane.socket.SocketNative-connect(): "},
        {"T Ambrel::Box<T>::get(T) [with T = std::pair<int, int>]", "Ambrel.Box<T>-get(): "},
        {"Ambrel::Util::lam()::<lambda(int)>", "Ambrel.Util-lam(): "},
        {"Ambrel::Util::Util()", "Ambrel.Util-Util(): "},
        {"Ambrel::Util::~Util()", "Ambrel.Util-~Util(): "},
        {"bool Ambrel::Util::operator()(int)", "Ambrel.Util-operator()(): "},
        {"bool Ambrel::Util::operator<(const Ambrel::Util&) const", "Ambrel.Util-operator<(): "},
        {"void Ambrel::{anonymous}::helper()", "Ambrel.{anonymous}-helper(): "},
        {"void Ambrel::freeFunction()", "Ambrel-freeFunction(): "},
        // Nothing to name: a global function, or no signature at all.
        {"int main()", ""},
        {"main()::<lambda()>", ""},
        {"", ""},
    };
    for (auto& c : cases) EXPECT_EQ(Ambrel::stackInfoPrefix(c.signature), c.prefix) << c.signature;
}

TEST(StackInfo, CallSitesNameTheirOwnFunction) {
    EXPECT_EQ(Named().fromMethod(), "diag_test.{anonymous}.Named-fromMethod(): ");
    EXPECT_EQ(Named().fromLambda(), "diag_test.{anonymous}.Named-fromLambda(): ");
}

// Each rejected byte gets its own EF BF BD, not one per sequence: the cut E4 B8 gives two, the
// surrogate ED A0 80 three, and F4 90 80 80, which would be U+110000 and past the last code point,
// four. The NUL case passes its length, 3 + 1 + 6 = 10, because a plain literal would end at the
// NUL.
TEST(RecordText, InvalidUtf8IsReplacedAndValidTextKept) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain ascii text, long enough for the fast path",
         "plain ascii text, long enough for the fast path"},
        {"\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80", "\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80"},
        {"cut \xE4\xB8", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xC0\xAF overlong", "\xEF\xBF\xBD\xEF\xBF\xBD overlong"},
        {"\xED\xA0\x80 surrogate", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD surrogate"},
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {std::string("nul\0inside", 10), std::string("nul\0inside", 10)},
    };
    for (auto& c : cases) {
        // appendUtf8 adds to what is there, so every case needs a fresh string.
        std::string out;
        Ambrel::appendUtf8(out, c.in);
        EXPECT_EQ(out, c.out) << c.in;
    }
}

}  // namespace
}  // namespace diag_test
