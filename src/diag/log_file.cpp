#include "src/diag/log_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace Ambrel {
namespace {

[[noreturn]] void fail(int err, const std::string& what) {
    throw std::system_error(err, std::generic_category(), what);
}

}  // namespace

LogFile::LogFile(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) fail(errno, "cannot open " + path);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        int err = errno;
        ::close(fd_);
        fd_ = -1;
        fail(err, "cannot read the size of " + path);
    }
    length_ = st.st_size;
    measuredAt_ = std::chrono::steady_clock::now();
}

LogFile::~LogFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::int64_t LogFile::measure() {
    struct stat st {};
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0) length_ = st.st_size;
    unmeasured_ = 0;
    measuredAt_ = std::chrono::steady_clock::now();
    return length_;
}

void LogFile::measureIfDue() {
    constexpr std::int64_t kEveryBytes = 4096;
    constexpr auto kEveryPause = std::chrono::milliseconds(10);
    if (unmeasured_ >= kEveryBytes || std::chrono::steady_clock::now() - measuredAt_ >= kEveryPause)
        measure();
}

void LogFile::append(std::span<const std::string_view> pieces) {
    if (fd_ < 0) fail(EBADF, "log file " + path_ + " is closed");
    constexpr std::size_t kMaxIov = IOV_MAX < 256 ? IOV_MAX : 256;
    iovec iov[kMaxIov];
    std::size_t next = 0;    // first piece not yet handed to the system
    std::size_t offset = 0;  // bytes of pieces[next] already written
    while (next < pieces.size()) {
        std::size_t n = 0;
        for (std::size_t i = next; i < pieces.size() && n < kMaxIov; ++i) {
            std::size_t skip = i == next ? offset : 0;
            if (pieces[i].size() == skip) continue;
            iov[n].iov_base = const_cast<char*>(pieces[i].data() + skip);
            iov[n].iov_len = pieces[i].size() - skip;
            ++n;
        }
        if (n == 0) break;
        // One piece is the common case; a plain write spares the kernel the vector.
        ssize_t written =
            n == 1 ? ::write(fd_, iov[0].iov_base, iov[0].iov_len) : ::writev(fd_, iov, int(n));
        if (written < 0) {
            if (errno == EINTR) continue;
            fail(errno, "cannot write to " + path_);
        }
        length_ += written;
        unmeasured_ += written;
        // Step over what went out; a short write resumes inside a piece.
        auto left = static_cast<std::size_t>(written);
        while (next < pieces.size()) {
            std::size_t rest = pieces[next].size() - offset;
            if (left < rest) {
                offset += left;
                break;
            }
            left -= rest;
            ++next;
            offset = 0;
        }
    }
}

void LogFile::close() {
    if (fd_ < 0) return;
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) fail(errno, "cannot close " + path_);
}

}  // namespace Ambrel
