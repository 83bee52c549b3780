#include "src/diag/log_clock.h"

#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>

namespace Ambrel {
namespace {

using namespace std::chrono;

void put2(char* p, unsigned v) {
    p[0] = char('0' + v / 10 % 10);
    p[1] = char('0' + v % 10);
}

}  // namespace

LocalMillis systemLocalTime() {
    // The zone offset is looked up once per second and thread: the C library's local-time
    // conversion takes a process-wide lock, which many logging threads would queue on.
    thread_local seconds cachedSecond{-1};
    thread_local seconds cachedOffset{0};
    auto now = time_point_cast<milliseconds>(system_clock::now());
    auto sec = floor<seconds>(now.time_since_epoch());
    if (sec != cachedSecond) {
        std::time_t tt = static_cast<std::time_t>(sec.count());
        std::tm tm{};
#ifdef _WIN32
        // No zone offset in Windows' broken-down time: the local fields read back as UTC
        // differ from the instant by exactly that offset.
        localtime_s(&tm, &tt);
        cachedOffset = seconds(_mkgmtime(&tm) - tt);
#else
        localtime_r(&tt, &tm);
        cachedOffset = seconds(tm.tm_gmtoff);
#endif
        cachedSecond = sec;
    }
    return LocalMillis(now.time_since_epoch() + cachedOffset);
}

std::string logDay(LocalMillis t) {
    year_month_day ymd{floor<days>(t)};
    std::string s(8, '0');
    int y = int(ymd.year());
    put2(&s[0], unsigned(y / 100));
    put2(&s[2], unsigned(y % 100));
    put2(&s[4], unsigned(ymd.month()));
    put2(&s[6], unsigned(ymd.day()));
    return s;
}

void formatLogTime(LocalMillis t, char* out) {
    // "yyyy-MM-dd HH:mm:ss" changes once a second: each thread keeps the last one written and
    // only puts the milliseconds behind it.
    constexpr std::size_t kSecondLength = 19;
    thread_local std::int64_t cachedSecond = std::numeric_limits<std::int64_t>::min();
    thread_local char cached[kSecondLength];
    auto second = floor<seconds>(t);
    if (second.time_since_epoch().count() != cachedSecond) {
        auto day = floor<days>(second);
        year_month_day ymd{day};
        hh_mm_ss hms{second - day};
        int y = int(ymd.year());
        put2(cached, unsigned(y / 100));
        put2(cached + 2, unsigned(y % 100));
        cached[4] = '-';
        put2(cached + 5, unsigned(ymd.month()));
        cached[7] = '-';
        put2(cached + 8, unsigned(ymd.day()));
        cached[10] = ' ';
        put2(cached + 11, unsigned(hms.hours().count()));
        cached[13] = ':';
        put2(cached + 14, unsigned(hms.minutes().count()));
        cached[16] = ':';
        put2(cached + 17, unsigned(hms.seconds().count()));
        cachedSecond = second.time_since_epoch().count();
    }
    std::memcpy(out, cached, kSecondLength);
    out[19] = ':';
    auto ms = unsigned((t - second).count());
    out[20] = char('0' + ms / 100);
    put2(out + 21, ms % 100);
}

}  // namespace Ambrel
