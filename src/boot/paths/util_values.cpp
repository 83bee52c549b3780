/*
 * Converts loosely typed script values to numbers and supplies random numbers, id suffixes and the
 * clock. Int() and Long() share toInteger(), which rounds numbers but accepts only whole-number
 * texts; Float() rounds to two decimal places. Both Random() forms draw from one generator.
 */
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>

#include "src/boot/paths/util.h"

namespace Ambrel {
namespace {

// Rounds to the nearest integer, a half to the even neighbour (the FPU's default mode).
double roundHalfEven(double v) {
    return std::nearbyint(v);
}

template <class I>
I toInteger(const UtilValue& o, const char* what) {
    auto fromDouble = [&](double d) -> I {
        if (!std::isfinite(d))
            throw std::out_of_range(std::string("value is not a finite ") + what);
        // Rounding comes before the range test: for Int, 2147483647.4 becomes 2147483647 and
        // passes, while 2147483647.5 becomes 2147483648 and is rejected.
        double r = roundHalfEven(d);
        // The upper bound is the negated minimum, a power of two that a double holds exactly. The
        // 64-bit maximum would itself round up to 2^63 and let that value through to an
        // overflowing cast.
        if (r < double(std::numeric_limits<I>::min()) ||
            r >= -double(std::numeric_limits<I>::min()))
            throw std::out_of_range(std::string("value was either too large or too small for ") +
                                    what);
        return I(r);
    };
    if (std::holds_alternative<std::monostate>(o)) return 0;
    if (auto* b = std::get_if<bool>(&o)) return *b ? 1 : 0;
    if (auto* d = std::get_if<double>(&o)) return fromDouble(*d);
    const auto& s = std::get<std::string>(o);
    std::string_view t = s;
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    // from_chars accepts neither leading blanks nor a plus sign, so both are removed first.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    I v{};
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec == std::errc::result_out_of_range)
        throw std::out_of_range(std::string("value was either too large or too small for ") + what);
    // The whole text must be used up: "12a" and "1.5" both stop early and are rejected.
    if (t.empty() || ec != std::errc{} || end != t.data() + t.size())
        throw std::invalid_argument("input string '" + s + "' was not in a correct format");
    return v;
}

std::mt19937& generator() {
    static std::mt19937 g{std::random_device{}()};
    return g;
}

}  // namespace

std::int32_t Util::Int(const UtilValue& o) {
    return toInteger<std::int32_t>(o, "an Int32");
}
std::int64_t Util::Long(const UtilValue& o) {
    return toInteger<std::int64_t>(o, "an Int64");
}

float Util::Float(const UtilValue& o) {
    // Nil matches none of the branches and keeps this 0.
    double d = 0;
    if (auto* b = std::get_if<bool>(&o)) {
        d = *b ? 1 : 0;
    } else if (auto* n = std::get_if<double>(&o)) {
        d = *n;
    } else if (auto* s = std::get_if<std::string>(&o)) {
        char* end = nullptr;
        d = std::strtod(s->c_str(), &end);
        while (end && std::isspace(static_cast<unsigned char>(*end))) ++end;
        if (s->empty() || !end || *end != '\0')
            throw std::invalid_argument("input string '" + *s + "' was not in a correct format");
    }
    // The value is a 32-bit float first; that float is what gets rounded to two places.
    double f = double(float(d));
    if (!std::isfinite(f)) return float(f);
    // 0.125 gives 12.5, which rounds to the even 12 and returns 0.12. 1.005 is slightly below that
    // as a float, so it returns 1.
    return float(roundHalfEven(f * 100.0) / 100.0);
}

float Util::Random(float min, float max) {
    if (max < min) std::swap(min, max);
    // The distribution excludes its upper end, so the end is moved one float up to make max itself
    // reachable; the min() below caps the result.
    std::uniform_real_distribution<float> d(min,
                                            std::nextafter(max, std::numeric_limits<float>::max()));
    return std::min(d(generator()), max);
}

std::int32_t Util::Random(std::int32_t min, std::int32_t max) {
    // An empty range returns min, because the distribution requires its lower end not to exceed
    // its upper. That upper end is inclusive, hence max - 1: Random(1, 4) gives 1, 2 or 3.
    if (max <= min) return min;
    return std::uniform_int_distribution<std::int32_t>(min, max - 1)(generator());
}

std::string Util::Uid(const std::string& uid) {
    auto at = uid.rfind('_');
    // "a_b_12" gives "12", and a text ending in an underscore gives an empty one.
    return at == std::string::npos ? uid : uid.substr(at + 1);
}

std::int64_t Util::GetTime() {
    using namespace std::chrono;
    // 100-nanosecond ticks since the epoch, as milliseconds, truncated.
    auto ticks = duration_cast<duration<std::int64_t, std::ratio<1, 10000000>>>(
                     system_clock::now().time_since_epoch())
                     .count();
    return std::int64_t(double(ticks) / 10000.0);
}

}  // namespace Ambrel
