/*
 * Checks dotted version numbers and compares them part by part as integers; compareVersions relies
 * on isVersion having passed both.
 */
#include "src/update/version.h"

#include <cstdint>
#include <vector>

namespace Ambrel::update {
namespace {

std::vector<std::uint64_t> parts(std::string_view v) {
    std::vector<std::uint64_t> out;
    std::uint64_t n = 0;
    for (char c : v) {
        if (c == '.') {
            out.push_back(n);
            n = 0;
        } else {
            n = n * 10 + std::uint64_t(c - '0');
        }
    }
    out.push_back(n);
    return out;
}

}  // namespace

bool isVersion(std::string_view v) {
    int count = 0, digits = 0;
    for (char c : v) {
        if (c == '.') {
            if (digits == 0) return false;
            digits = 0;
            ++count;
        } else if (c >= '0' && c <= '9') {
            // Nine digits at most keep each part far from overflowing in parts.
            if (++digits > 9) return false;
        } else {
            return false;
        }
    }
    // count holds the dots, so seven of them make the eight parts allowed.
    return digits > 0 && count < 8;
}

int compareVersions(std::string_view a, std::string_view b) {
    auto x = parts(a), y = parts(b);
    const std::size_t n = std::max(x.size(), y.size());
    // Pads with zeros: "1.0" against "1.0.1" compares 0 with 1 and gives -1.
    x.resize(n);
    y.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    return 0;
}

}  // namespace Ambrel::update
