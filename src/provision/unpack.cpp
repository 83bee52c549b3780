#include "src/provision/unpack.h"

#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/posix_files.h"
#include "engine/io/zip_archive.h"
#include "engine/io/zip_inflater.h"
#include "engine/platform/utf8_path.h"
#include "src/provision/archive_paths.h"

namespace fs = std::filesystem;
using engine::pathFromUtf8;

namespace Ambrel {
namespace {

// Bytes asked of a streamed entry and handed to the file at a time: a system call, and a call
// into the inflater, for every 2048 bytes would cost more than the inflating itself.
constexpr std::size_t kBlock = 64 * 1024;
// Entries up to this size are inflated whole, in one call, and written in one: about twice as
// fast as streaming. Each thread holds one such entry at a time, so this bounds the memory.
constexpr std::uint64_t kWhole = 16 << 20;
// Archives with fewer files than this are unpacked on the calling thread alone: starting
// workers would cost more than they save.
constexpr std::size_t kParallelFiles = 64;
constexpr unsigned kMaxWorkers = 4;

// Windows has no close-on-exec flag, and would write a file opened without O_BINARY as text,
// every \n turned into \r\n.
#ifdef _WIN32
constexpr int kOutFlags = O_WRONLY | O_CREAT | O_TRUNC | O_BINARY;
#else
constexpr int kOutFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
#endif

// The cores this process may run on: more threads than that only take turns on them.
unsigned usableCores() {
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

// A file being written, closed (if still open) when it goes.
class OutFile {
  public:
    explicit OutFile(const std::string& path)
        : fd_(engine::files::openPath(pathFromUtf8(path), kOutFlags, 0666)) {}
    ~OutFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;
    bool opened() const { return fd_ >= 0; }
    // All of it, or false.
    bool write(const char* p, std::size_t n) {
        while (n > 0) {
            const ssize_t w = ::write(fd_, p, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            p += w;
            n -= std::size_t(w);
        }
        return true;
    }
    bool close() {
        if (fd_ < 0) return false;
        const int fd = std::exchange(fd_, -1);
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

std::runtime_error writeError(const std::string& target) {
    return std::runtime_error("cannot write " + target + ": " + std::strerror(errno));
}

// Room for one entry's data, kept from entry to entry: growing it does not fill it first.
class EntryBuffer {
  public:
    std::span<char> take(std::size_t n) {
        if (n > capacity_) {
            data_ = std::make_unique_for_overwrite<char[]>(n);
            capacity_ = n;
        }
        return {data_.get(), n};
    }

  private:
    std::unique_ptr<char[]> data_;
    std::size_t capacity_ = 0;
};

// An entry to unpack, in stored order.
struct Job {
    std::size_t index;
    std::string name;
    std::string dir;  // its folder part, "" for none
    bool file;        // false for a folder entry
    std::uint64_t size;
};

// Folders made during this unpacking: most entries share the folder of an earlier one, and a
// new one mostly has its parent made already, so it costs one system call.
class Folders {
  public:
    explicit Folders(const std::string& root) : root_(root) {}
    void make(const std::string& dir) {
        if (dir.empty() || made_.count(dir)) return;
        std::error_code ec;
        fs::create_directory(pathFromUtf8(root_ + dir), ec);
        if (ec == std::errc::no_such_file_or_directory) {
            const auto slash = dir.rfind('/');
            if (slash != std::string::npos) make(dir.substr(0, slash));
            ec.clear();
            fs::create_directory(pathFromUtf8(root_ + dir), ec);
        }
        // Whatever stands in the way (a file of that name, no room) is the error to report.
        if (ec) fs::create_directories(pathFromUtf8(root_ + dir));
        made_.insert(dir);
    }

  private:
    const std::string& root_;
    std::unordered_set<std::string> made_;
};

// Creates (or truncates) the entry's file and fills it by `fill(OutFile&)`; a failure removes
// the file, so that a damaged entry does not stay behind half written: the next start would
// take a truncated script for an unpacked one. Plain system calls: every write is a whole
// block or a whole entry, which a stream's buffer would only pass on.
template <class Fill>
void writeFile(const std::string& target, Fill&& fill) {
    OutFile out(target);
    if (!out.opened()) throw writeError(target);
    try {
        fill(out);
        if (!out.close()) throw writeError(target);
    } catch (...) {
        out.close();
        std::error_code ec;
        fs::remove(pathFromUtf8(target), ec);
        throw;
    }
}

// The one archive, which the threads take turns at: reading an entry's stored bytes is a copy,
// the inflating is done outside. Only entries streamed through it (too large to hold, or of
// another method) inflate under its lock.
class SharedArchive {
  public:
    explicit SharedArchive(const engine::ZipArchive& archive) : archive_(archive) {}

    // False for an entry to stream.
    bool readStored(std::size_t index, engine::ZipStoredEntry& out) {
        std::lock_guard lock(mutex_);
        return archive_.readStored(index, out);
    }

    // Hands the entry's data to `sink(const char*, std::size_t)` a block at a time.
    template <class Sink>
    void stream(std::size_t index, std::vector<char>& buffer, Sink&& sink) {
        std::unique_lock lock(mutex_);
        std::optional<engine::ZipEntryStream> entry(archive_.open(index));
        // It closes under the lock too, when it goes: on an error as well.
        struct Close {
            std::unique_lock<std::mutex>& lock;
            std::optional<engine::ZipEntryStream>& entry;
            ~Close() {
                if (!lock.owns_lock()) lock.lock();
                entry.reset();
            }
        } close{lock, entry};
        for (;;) {
            const std::size_t n = entry->read(std::span<char>(buffer));
            if (n == 0) break;
            lock.unlock();
            sink(buffer.data(), n);
            lock.lock();
        }
    }

  private:
    const engine::ZipArchive& archive_;
    std::mutex mutex_;
};

// Creating the files costs as much as inflating them, and both spread over threads; but the
// entries after a damaged one must not be written (the next start takes the archive's start-up
// script for the sign of a whole unpacking). So the threads take entries in stored order and
// inflate each one, which checks it, and write an entry only once every entry before it has
// passed that check. An entry inflated whole is held meanwhile; one streamed is inflated once
// more into its file, unless everything before it had passed when it was taken. Only a
// failing write (a full disk) can leave entries after it written. With one thread this is the
// plain walk in stored order.
class Unpacker {
  public:
    Unpacker(const engine::ZipArchive& archive, const std::vector<Job>& jobs,
             const std::string& unZipDir)
        : archive_(archive), jobs_(jobs), unZipDir_(unZipDir), ok_(jobs.size()) {}

    // Throws the error of the first entry that failed, in stored order.
    void run(unsigned threads) {
        struct Joined {
            std::vector<std::thread> threads;
            ~Joined() {
                for (auto& t : threads) t.join();
            }
        } helpers;
        for (unsigned h = 1; h < threads; ++h) {
            try {
                helpers.threads.emplace_back([this] {
                    try {
                        work();
                    } catch (...) {
                        // Only its buffers can fail before it takes an entry: the others go on.
                    }
                });
            } catch (...) {
                break;  // fewer helpers, no less work done
            }
        }
        work();
        for (auto& t : helpers.threads) t.join();
        helpers.threads.clear();
        if (failedAt_ == SIZE_MAX) return;
        const Job& job = jobs_[failedAt_];
        if (!writeFailed_) {
            // As when the entry is read straight into its file: the file is made, and removed.
            makeFolder(job.dir);
            writeFile(unZipDir_ + job.name, [&](OutFile&) { std::rethrow_exception(error_); });
        }
        std::rethrow_exception(error_);
    }

  private:
    void work() {
        std::vector<char> buffer;
        engine::ZipStoredEntry stored;
        engine::ZipInflater inflater;
        EntryBuffer held;
        for (;;) {
            const std::size_t i = next_.fetch_add(1);
            if (i >= jobs_.size() || i > failedAtNow()) return;
            const Job& job = jobs_[i];
            std::span<char> data;
            bool streamed = false, direct = false;
            try {
                if (job.file && job.size <= kWhole && archive_.readStored(job.index, stored)) {
                    data = held.take(std::size_t(job.size));
                    inflater.inflate(stored, data);
                } else if (job.file) {
                    streamed = true;
                    buffer.resize(kBlock);
                    // Everything before it has passed: it is checked as it goes into its file.
                    direct = checkedUpTo() >= i;
                    if (!direct)
                        archive_.stream(job.index, buffer, [](const char*, std::size_t) {});
                }
            } catch (...) {
                fail(i, std::current_exception(), false);
                return;
            }
            if (!direct) passed(i);
            if (!waitForTurn(i)) return;
            try {
                makeFolder(job.dir);
                if (job.file) {
                    const std::string target = unZipDir_ + job.name;
                    writeFile(target, [&](OutFile& out) {
                        const auto put = [&](const char* p, std::size_t n) {
                            if (!out.write(p, n)) throw writeError(target);
                        };
                        if (streamed)
                            archive_.stream(job.index, buffer, put);
                        else
                            put(data.data(), data.size());
                    });
                }
            } catch (...) {
                fail(i, std::current_exception(), true);
                return;
            }
            if (direct) passed(i);
        }
    }

    void passed(std::size_t i) {
        {
            std::lock_guard lock(mutex_);
            ok_[i] = true;
            while (checked_ < ok_.size() && ok_[checked_]) ++checked_;
        }
        turn_.notify_all();
    }

    // Waits until every entry before i has passed its check; false when one failed first.
    bool waitForTurn(std::size_t i) {
        std::unique_lock lock(mutex_);
        turn_.wait(lock, [&] { return checked_ >= i || failedAt_ < i; });
        return failedAt_ > i;
    }

    void fail(std::size_t i, std::exception_ptr e, bool write) {
        {
            std::lock_guard lock(mutex_);
            if (i < failedAt_) {
                failedAt_ = i;
                error_ = std::move(e);
                writeFailed_ = write;
            }
        }
        turn_.notify_all();
    }

    std::size_t checkedUpTo() {
        std::lock_guard lock(mutex_);
        return checked_;
    }
    std::size_t failedAtNow() {
        std::lock_guard lock(mutex_);
        return failedAt_;
    }

    void makeFolder(const std::string& dir) {
        if (dir.empty()) return;
        std::lock_guard lock(folderMutex_);
        folders_.make(dir);
    }

    SharedArchive archive_;
    const std::vector<Job>& jobs_;
    const std::string& unZipDir_;
    std::atomic<std::size_t> next_{0};
    std::mutex mutex_;
    std::condition_variable turn_;
    std::vector<bool> ok_;             // under mutex_: entries that passed their check
    std::size_t checked_ = 0;          // under mutex_: every entry before it passed
    std::size_t failedAt_ = SIZE_MAX;  // under mutex_: the first entry that failed
    std::exception_ptr error_;         // under mutex_: its error
    bool writeFailed_ = false;         // under mutex_: it failed in writing, not in its check
    std::mutex folderMutex_;
    Folders folders_{unZipDir_};
};

}  // namespace

void unpackArchive(const std::string& zipFilePath, const std::string& unZipDir,
                   std::uint64_t maxUnpackedBytes) {
    engine::ZipArchive archive(pathFromUtf8(zipFilePath), engine::ZipHolding::Memory);
    std::vector<Job> jobs;
    std::unordered_set<std::string> files;
    bool repeated = false;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < archive.entryCount(); ++i) {
        engine::ZipEntryInfo info = archive.entry(i);
        if (!isSafeEntryName(info.name)) {
            engine::messageLog::warning("skipped archive entry outside the folder: " + info.name);
            continue;
        }
        const auto slash = info.name.rfind('/');
        std::string dir = slash == std::string::npos ? "" : info.name.substr(0, slash);
        const bool file = slash == std::string::npos || slash + 1 < info.name.size();
        if (file && !files.insert(info.name).second) repeated = true;
        if (file) total += std::min(info.size, maxUnpackedBytes + 1);  // cannot wrap around
        jobs.push_back({i, std::move(info.name), std::move(dir), file, info.size});
    }
    if (total > maxUnpackedBytes)
        throw std::runtime_error("the archive " + zipFilePath + " unpacks to more than the " +
                                 std::to_string(maxUnpackedBytes) + " bytes allowed");
    // A name stored twice must end with its later entry: those archives go in stored order.
    const unsigned threads =
        repeated || files.size() < kParallelFiles ? 1 : std::min(usableCores(), kMaxWorkers);
    Unpacker(archive, jobs, unZipDir).run(threads);
}

}  // namespace Ambrel
