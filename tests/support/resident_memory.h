#pragma once
// The test process's resident memory, from the kernel's own accounting: the peak since the last
// reset covers every moment in between, so a flood's worst instant cannot slip between samples.
#include <fstream>
#include <string>

namespace testing_support {

// Memory figures mean nothing under a sanitizer, which keeps freed memory and shadows the rest.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kMemoryMeasurable = false;
#elif defined(_WIN32)  // no /proc there, and no peak that can be reset
inline constexpr bool kMemoryMeasurable = false;
#else
inline constexpr bool kMemoryMeasurable = true;
#endif

namespace detail {
inline long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    return -1;
}
}  // namespace detail

inline long residentKiB() {
    return detail::statusKiB("VmRSS");
}
inline long peakResidentKiB() {
    return detail::statusKiB("VmHWM");
}
// Starts a new peak at the present resident size.
inline bool resetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return bool(clear.flush());
}

}  // namespace testing_support
