#pragma once
// This process's resident memory as the kernel counts it, for tests that bound it.
#include <fstream>
#include <stdexcept>
#include <string>

namespace reliability_test {

// Under AddressSanitizer freed blocks wait in its quarantine and stay resident, so peaks say
// nothing about the code; the bounds are checked in the plain builds only.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPeaksMeaningful = false;
#else
inline constexpr bool kPeaksMeaningful = true;
#endif

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
inline long statusKiB(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    throw std::runtime_error("no " + field + " in /proc/self/status");
}

// Measures the peak resident memory from now on: the kernel's high-water mark is set back to
// what is resident now.
class PeakMemory {
  public:
    PeakMemory() {
        std::ofstream("/proc/self/clear_refs") << "5";
        start_ = statusKiB("VmRSS");
    }
    // How far the peak rose above the start, in MiB.
    double growthMiB() const { return double(statusKiB("VmHWM") - start_) / 1024; }

  private:
    long start_ = 0;
};

}  // namespace reliability_test
