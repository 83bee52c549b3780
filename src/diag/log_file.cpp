#include "src/diag/log_file.h"

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include "engine/platform/utf8_path.h"
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <ctime>
#include <system_error>

namespace Ambrel {
namespace {

#ifdef _WIN32
// The C runtime's descriptors stand in for the POSIX calls. Binary mode: the lines carry their
// own line ends, and text mode would turn each "\n" into "\r\n" behind the length count.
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

int closeFile(int fd) {
    return _close(fd);
}
#else
int openForAppend(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

// The end of the file, not fstat: a stat marks the file's times as seen, so the next append
// stamps a finer time and dirties the inode, one journal entry a measure (a tenth of the cost
// of every record at one measure in 4 KiB).
int fileSize(int fd, std::int64_t& size) {
    off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) return -1;
    size = std::int64_t(end);
    return 0;
}

long long writeAll(int fd, const void* data, std::size_t size) {
#ifdef __linux__
    // Linux appends a positioned write to a file opened for appending, whatever the offset, and
    // without the lock on the shared file position that a plain write takes once the process
    // has a second thread.
    return ::pwrite(fd, data, size, 0);
#else
    return ::write(fd, data, size);
#endif
}

int closeFile(int fd) {
    return ::close(fd);
}
#endif

// Milliseconds on a monotonic clock that need not be fine: the pause between measures is ten of
// them, and the coarse clock is read without the time counter.
std::int64_t coarseMillis() {
#ifdef CLOCK_MONOTONIC_COARSE
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
#else
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
#endif
}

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
    measuredAtMs_ = coarseMillis();
}

LogFile::~LogFile() {
    if (fd_ >= 0) closeFile(fd_);
}

std::int64_t LogFile::measure() {
    std::int64_t size = 0;
    if (fd_ >= 0 && fileSize(fd_, size) == 0) length_ = size;
    unmeasured_ = 0;
    measuredAtMs_ = coarseMillis();
    return length_;
}

void LogFile::measureIfDue() {
    constexpr std::int64_t kEveryBytes = 4096;
    constexpr std::int64_t kEveryPauseMs = 10;
    if (unmeasured_ >= kEveryBytes || coarseMillis() - measuredAtMs_ >= kEveryPauseMs) measure();
}

void LogFile::append(std::span<const std::string_view> pieces) {
    if (fd_ < 0) fail(EBADF, "log file " + path_ + " is closed");
    std::string_view out;
    if (pieces.size() == 1) {
        out = pieces[0];
    } else {
        // Several lines go out as one buffer and one plain write: a gathering write costs the
        // kernel more than the copy, and on Windows there is none.
        joined_.clear();
        for (std::string_view piece : pieces) joined_ += piece;
        out = joined_;
    }
    while (!out.empty()) {
        long long written = writeAll(fd_, out.data(), out.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            fail(errno, "cannot write to " + path_);
        }
        length_ += written;
        unmeasured_ += written;
        out.remove_prefix(std::size_t(written));  // a short write resumes where it stopped
    }
    if (joined_.capacity() > 64 * 1024) std::string().swap(joined_);  // no huge batch kept
}

void LogFile::close() {
    if (fd_ < 0) return;
    int fd = fd_;
    fd_ = -1;
    if (closeFile(fd) != 0 && errno != EINTR) fail(errno, "cannot close " + path_);
}

}  // namespace Ambrel
