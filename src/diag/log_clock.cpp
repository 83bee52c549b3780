#include "src/diag/log_clock.h"

#include <ctime>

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
    auto day = floor<days>(t);
    year_month_day ymd{day};
    hh_mm_ss hms{t - day};
    int y = int(ymd.year());
    put2(out, unsigned(y / 100));
    put2(out + 2, unsigned(y % 100));
    out[4] = '-';
    put2(out + 5, unsigned(ymd.month()));
    out[7] = '-';
    put2(out + 8, unsigned(ymd.day()));
    out[10] = ' ';
    put2(out + 11, unsigned(hms.hours().count()));
    out[13] = ':';
    put2(out + 14, unsigned(hms.minutes().count()));
    out[16] = ':';
    put2(out + 17, unsigned(hms.seconds().count()));
    out[19] = ':';
    unsigned ms = unsigned(hms.subseconds().count());
    out[20] = char('0' + ms / 100);
    put2(out + 21, ms % 100);
}

}  // namespace Ambrel
