#include "src/diag/stack_info.h"

#include <unordered_map>

#include "engine/core/per_thread.h"

namespace Ambrel {
namespace {

// Index of the '(' that opens the parameter list closed at `close`, or npos.
std::size_t openingParen(std::string_view s, std::size_t close) {
    int depth = 0;
    for (std::size_t i = close + 1; i-- > 0;) {
        if (s[i] == ')') ++depth;
        if (s[i] == '(' && --depth == 0) return i;
    }
    return std::string_view::npos;
}

// Start of the last name in `s` that is not inside template arguments: the character after the
// last space at bracket depth 0 (return types stand before it).
std::size_t nameStart(std::string_view s) {
    int depth = 0;
    for (std::size_t i = s.size(); i-- > 0;) {
        char c = s[i];
        if (c == '>' || c == ')') ++depth;
        if (c == '<' || c == '(') --depth;
        if (c == ' ' && depth == 0) return i + 1;
    }
    return 0;
}

// Position of "operator" as a whole word in a qualified name, or npos.
std::size_t operatorWord(std::string_view s) {
    for (std::size_t p = s.find("operator"); p != std::string_view::npos;
         p = s.find("operator", p + 1)) {
        bool startOk = p == 0 || s[p - 1] == ':' || s[p - 1] == ' ';
        char after = p + 8 < s.size() ? s[p + 8] : '\0';
        bool endOk = !(after == '_' || (after >= 'a' && after <= 'z') ||
                       (after >= 'A' && after <= 'Z') || (after >= '0' && after <= '9'));
        if (startOk && endOk) return p;
    }
    return std::string_view::npos;
}

std::string dotted(std::string_view scope) {
    std::string out;
    out.reserve(scope.size());
    for (std::size_t i = 0; i < scope.size(); ++i) {
        if (scope[i] == ':' && i + 1 < scope.size() && scope[i + 1] == ':') {
            out += '.';
            ++i;
        } else {
            out += scope[i];
        }
    }
    return out;
}

}  // namespace

std::string stackInfoPrefix(std::string_view sig) {
    if (auto with = sig.find(" [with "); with != std::string_view::npos) sig = sig.substr(0, with);
    // A lambda's signature is its enclosing function's followed by "::<lambda(...)>".
    if (auto lambda = sig.find("::<lambda"); lambda != std::string_view::npos)
        sig = sig.substr(0, lambda);
    auto close = sig.rfind(')');
    if (close == std::string_view::npos) return {};
    auto open = openingParen(sig, close);
    if (open == std::string_view::npos || open == 0) return {};
    std::string_view head = sig.substr(0, open);  // return type and qualified name

    std::string_view scope, method;
    if (auto op = operatorWord(head); op != std::string_view::npos) {
        method = head.substr(op);
        std::string_view before = head.substr(0, op);
        if (before.size() < 2 || before.substr(before.size() - 2) != "::") return {};
        before.remove_suffix(2);
        scope = before.substr(nameStart(before));
    } else {
        std::string_view qualified = head.substr(nameStart(head));
        // The last "::" outside template arguments separates the scope from the method.
        int depth = 0;
        std::size_t split = std::string_view::npos;
        for (std::size_t i = 0; i + 1 < qualified.size(); ++i) {
            char c = qualified[i];
            if (c == '<' || c == '(') ++depth;
            if (c == '>' || c == ')') --depth;
            if (depth == 0 && c == ':' && qualified[i + 1] == ':') split = i++;
        }
        if (split == std::string_view::npos) return {};
        scope = qualified.substr(0, split);
        method = qualified.substr(split + 2);
    }
    if (scope.empty() || method.empty()) return {};
    std::string out = dotted(scope);
    out += '-';
    out += method;
    out += "(): ";
    return out;
}

namespace {
// Views into it stay valid while the thread lives: map nodes never move, and an entry is never
// replaced. Call sites are few, so it stays small.
struct KnownPrefixes {
    const char* lastSignature = nullptr;
    std::string_view last;
    std::unordered_map<const char*, std::string> bySignature;
};
}  // namespace

std::string_view stackInfoPrefix(const std::source_location& where) {
    KnownPrefixes& known = engine::PerThread<KnownPrefixes>::get();
    const char* sig = where.function_name();
    if (sig == known.lastSignature && sig) return known.last;
    auto [entry, fresh] = known.bySignature.try_emplace(sig);
    if (fresh) entry->second = stackInfoPrefix(std::string_view(sig ? sig : ""));
    known.lastSignature = sig;
    known.last = entry->second;
    return known.last;
}

}  // namespace Ambrel
