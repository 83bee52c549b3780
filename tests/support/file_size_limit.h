#pragma once
// A full disk on demand: a file-size limit on this process, with SIGXFSZ ignored so that a
// write past it fails with EFBIG (as a full disk fails with ENOSPC) instead of ending the
// process. Children started before it are not bound by it.
#include <csignal>
#include <stdexcept>

#ifdef _WIN32
namespace testing_support {

// Windows limits no file's size per process, and a small volume of its own needs rights a test
// does not have: the full-disk cases run on the other systems.
inline constexpr bool kFileSizeLimitAvailable = false;
inline constexpr const char* kNoFileSizeLimit = "Windows has no per-process file-size limit";

class FileSizeLimit {
  public:
    explicit FileSizeLimit(long long) { throw std::logic_error(kNoFileSizeLimit); }
};

}  // namespace testing_support
#else
#include <sys/resource.h>

namespace testing_support {

inline constexpr bool kFileSizeLimitAvailable = true;
inline constexpr const char* kNoFileSizeLimit = "";

class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        if (::getrlimit(RLIMIT_FSIZE, &old_) != 0) throw std::runtime_error("getrlimit");
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = old_;
        r.rlim_cur = bytes;
        if (::setrlimit(RLIMIT_FSIZE, &r) != 0) throw std::runtime_error("setrlimit");
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
};

}  // namespace testing_support
#endif
