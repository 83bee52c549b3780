#include "engine/io/file_sink.h"

#include <cerrno>
#include <cstring>

#include "engine/io/posix_files.h"
#include "engine/platform/utf8_path.h"

namespace engine {
namespace {

// Network pieces come in a few KiB at a time; gathering them spares a system call each.
constexpr std::size_t kBufferSize = 256 * 1024;

// Writes all of [p, p + n) at the file's offset: 0, or the errno of the failure.
int writeAll(int fd, const char* p, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t k = ::write(fd, p + done, n - done);
        if (k < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A write that takes nothing would loop for ever; the disk is as good as full.
        if (k == 0) return ENOSPC;
        done += static_cast<std::size_t>(k);
    }
    return 0;
}

}  // namespace

FileSink::FileSink(std::string path) : FileSink(std::move(path), std::nullopt) {}

FileSink::FileSink(std::string path, std::uint64_t keep)
    : FileSink(std::move(path), std::optional<std::uint64_t>(keep)) {}

FileSink::FileSink(std::string path, std::optional<std::uint64_t> keep)
    : path_(std::move(path)), native_(pathFromUtf8(path_)) {
    // Non-blocking: opening a FIFO for writing would wait for a reader. It changes nothing for
    // a regular file.
    files::Status st{};
#ifdef _WIN32
    // Opening a device of Windows for writing succeeds, and writes to the port or console.
    if (files::isDeviceName(native_))
        throw IoError(IoErrorKind::Write, "is not a regular file, cannot write to it: " + path_);
#endif
    fd_ = files::openPath(
        native_, O_WRONLY | O_CREAT | (keep ? 0 : O_TRUNC) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
        0644);
    if (fd_ < 0) {
        const int e = errno;
        if (e == ENXIO || (files::statPath(native_, st) == 0 && !S_ISREG(st.st_mode)))
            throw IoError(IoErrorKind::Write,
                          "is not a regular file, cannot write to it: " + path_);
        throw IoError(IoErrorKind::Write, "cannot create " + path_ + ": " + std::strerror(e));
    }
    // Only a regular file is written, and so only a regular file is ever removed: a failed
    // fetch into a device's name must not take the device node with it.
    if (files::statDescriptor(fd_, st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        finished_ = true;
        throw IoError(IoErrorKind::Write, "is not a regular file, cannot write to it: " + path_);
    }
    if (keep) {
        if (std::uint64_t(st.st_size) < *keep) {
            ::close(fd_);
            fd_ = -1;
            finished_ = true;
            throw IoError(IoErrorKind::Write,
                          "holds " + std::to_string(st.st_size) + " bytes, fewer than the " +
                              std::to_string(*keep) + " to continue after: " + path_);
        }
        if (files::resizeDescriptor(fd_, std::int64_t(*keep)) != 0) {
            const int e = errno;
            ::close(fd_);
            fd_ = -1;
            finished_ = true;
            throw IoError(IoErrorKind::Write, "cannot continue " + path_ + ": " + std::strerror(e));
        }
        size_ = *keep;
    }
    buffer_.resize(kBufferSize);
}

void FileSink::restart() {
    if (error_ || finished_ || fd_ < 0) return;
    if (!waitForWriter()) return;
    used_ = 0;
    size_ = 0;
    if (files::resizeDescriptor(fd_, 0) != 0) fail(errno, "cannot empty");
}

FileSink::~FileSink() {
    if (!finished_) discard();
    stopWriter();
}

void FileSink::fail(int err, const char* what) {
    if (!error_)
        error_ = IoError(IoErrorKind::Write,
                         std::string(what) + " " + path_ + ": " + std::strerror(err));
}

bool FileSink::waitForWriter() {
    if (!writer_.joinable()) return !error_;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !pending_; });
    if (writerErrno_ != 0) fail(writerErrno_, "cannot write");
    return !error_;
}

bool FileSink::handOff() {
    if (!waitForWriter()) return false;
    if (spare_.size() != buffer_.size()) spare_.resize(buffer_.size());
    {
        std::lock_guard lock(mutex_);
        buffer_.swap(spare_);
        spareUsed_ = used_;
        pending_ = true;
    }
    used_ = 0;
    if (writer_.joinable())
        changed_.notify_all();
    else
        writer_ = std::thread([this] { writerLoop(); });
    return true;
}

void FileSink::writerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return pending_ || stopping_; });
        if (!pending_) return;
        lock.unlock();
        const int err = writeAll(fd_, spare_.data(), spareUsed_);
        lock.lock();
        if (err != 0 && writerErrno_ == 0) writerErrno_ = err;
        pending_ = false;
        changed_.notify_all();
    }
}

void FileSink::stopWriter() {
    if (!writer_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    writer_.join();
}

bool FileSink::flush() {
    if (!waitForWriter()) return false;
    if (const int err = writeAll(fd_, buffer_.data(), used_); err != 0) {
        fail(err, "cannot write");
        return false;
    }
    used_ = 0;
    return true;
}

bool FileSink::write(const char* p, std::size_t n) {
    if (error_ || finished_ || fd_ < 0) return false;
    while (n > 0) {
        if (used_ == buffer_.size() && !handOff()) return false;
        const std::size_t k = std::min(n, buffer_.size() - used_);
        std::memcpy(buffer_.data() + used_, p, k);
        used_ += k;
        size_ += k;
        p += k;
        n -= k;
    }
    return true;
}

void FileSink::finish() {
    if (finished_) return;
    const bool flushed = !error_ && fd_ >= 0 && flush();
    stopWriter();
    if (flushed) {
        const int fd = fd_;
        fd_ = -1;
        // The last chance to hear of a write the disk could not keep.
        if (::close(fd) != 0 && errno != EINTR) fail(errno, "cannot write");
    }
    if (error_) {
        discard();
        throw *error_;
    }
    finished_ = true;
}

void FileSink::discard() {
    if (keep_ && !error_ && fd_ >= 0)
        flush();
    else
        waitForWriter();  // the thread still writes into fd_
    stopWriter();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // A failed write leaves a piece of unknown length: that is not worth continuing.
    if (!keep_ || error_) files::removePath(native_);
    finished_ = true;
}

}  // namespace engine
