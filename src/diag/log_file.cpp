#include "src/diag/log_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <share.h>

#include <string>

#include "engine/platform/utf8_path.h"
#else
#include <sys/uio.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <system_error>
#include <vector>

namespace Ambrel {
namespace {

#ifdef _WIN32
// The C runtime's descriptors stand in for the POSIX calls. Binary mode: the lines carry their
// own line ends, and text mode would turn each "\n" into "\r\n" behind the length count.
constexpr int IOV_MAX = 256;
struct iovec {
    void* iov_base;
    std::size_t iov_len;
};

int openForAppend(const std::string& utf8Path) {
    int fd = -1;
    errno = _wsopen_s(&fd, engine::pathFromUtf8(utf8Path).c_str(),
                      _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT, _SH_DENYNO,
                      _S_IREAD | _S_IWRITE);
    return errno == 0 ? fd : -1;
}

int fileSize(int fd, std::int64_t& size) {
    struct _stat64 st {};
    if (_fstat64(fd, &st) != 0) return -1;
    size = st.st_size;
    return 0;
}

long long writeAll(int fd, const void* data, std::size_t size) {
    return _write(fd, data, unsigned(size));
}

// No gathering write on Windows: the pieces go out as one buffer, which keeps one append one
// write as other players on the same file see it.
long long writePieces(int fd, const iovec* iov, int n) {
    // Not kept per thread: with mingw-w64's GCC 12 a thread_local object that has a destructor
    // crashes its thread at exit.
    std::string joined;
    for (int i = 0; i < n; ++i)
        joined.append(static_cast<const char*>(iov[i].iov_base), iov[i].iov_len);
    return writeAll(fd, joined.data(), joined.size());
}

int closeFile(int fd) {
    return _close(fd);
}
#else
int openForAppend(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

int fileSize(int fd, std::int64_t& size) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -1;
    size = st.st_size;
    return 0;
}

long long writeAll(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}

long long writePieces(int fd, const iovec* iov, int n) {
    return ::writev(fd, iov, n);
}

int closeFile(int fd) {
    return ::close(fd);
}
#endif

[[noreturn]] void fail(int err, const std::string& what) {
    throw std::system_error(err, std::generic_category(), what);
}

}  // namespace

LogFile::LogFile(const std::string& path) : path_(path) {
    fd_ = openForAppend(path);
    if (fd_ < 0) fail(errno, "cannot open " + path);
    if (fileSize(fd_, length_) != 0) {
        int err = errno;
        closeFile(fd_);
        fd_ = -1;
        fail(err, "cannot read the size of " + path);
    }
    measuredAt_ = std::chrono::steady_clock::now();
}

LogFile::~LogFile() {
    if (fd_ >= 0) closeFile(fd_);
}

std::int64_t LogFile::measure() {
    std::int64_t size = 0;
    if (fd_ >= 0 && fileSize(fd_, size) == 0) length_ = size;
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
        long long written =
            n == 1 ? writeAll(fd_, iov[0].iov_base, iov[0].iov_len) : writePieces(fd_, iov, int(n));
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
    if (closeFile(fd) != 0 && errno != EINTR) fail(errno, "cannot close " + path_);
}

}  // namespace Ambrel
