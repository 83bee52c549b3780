#include "src/provision/unpack.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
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
#include "engine/platform/utf8_path.h"
#include "src/provision/archive_paths.h"

namespace fs = std::filesystem;
using engine::pathFromUtf8;

namespace Ambrel {
namespace {

// Bytes asked of the entry and handed to the file at a time: a system call, and a call into
// the inflater, for every 2048 bytes would cost more than the inflating itself.
constexpr std::size_t kBlock = 64 * 1024;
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

// An entry to unpack, in stored order.
struct Job {
    std::size_t index;
    std::string name;
    std::string dir;  // its folder part, "" for none
    bool file;        // false for a folder entry
    std::uint64_t size;
};

// Folders made during this unpacking: most entries share the folder of an earlier one.
class Folders {
  public:
    explicit Folders(const std::string& root) : root_(root) {}
    void make(const std::string& dir) {
        if (dir.empty() || made_.count(dir)) return;
        fs::create_directories(pathFromUtf8(root_ + dir));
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

void streamEntry(const engine::ZipArchive& archive, std::size_t index, const std::string& target,
                 std::vector<char>& buffer) {
    writeFile(target, [&](OutFile& out) {
        auto stream = archive.open(index);
        while (std::size_t n = stream.read(std::span<char>(buffer)))
            if (!out.write(buffer.data(), n)) throw writeError(target);
    });
}

// Creating the files costs as much as inflating them, and both spread over threads; but the
// entries after a damaged one must not be written (the next start takes the archive's start-up
// script for the sign of a whole unpacking). So helpers, each with an archive of its own (one
// is not shared between threads), take entries in stored order and inflate each one, which
// checks it, and write an entry only once every entry before it has passed that check. A small
// entry is kept in memory meanwhile; a large one is inflated once more into its file, unless
// everything before it had passed when it was taken. Only a failing write (a full disk) can
// leave entries after it written.
class Unpacker {
  public:
    Unpacker(const std::string& zipFilePath, const std::vector<Job>& jobs,
             const std::string& unZipDir)
        : zipFilePath_(zipFilePath), jobs_(jobs), unZipDir_(unZipDir), ok_(jobs.size()) {}

    // Throws the error of the first entry that failed, in stored order.
    void run(const engine::ZipArchive& archive, unsigned threads) {
        // Each helper reads through an archive of its own, opened here: opening converts the
        // entries' times through mktime, whose time zone set-up the C library guards with a
        // lock that thread checkers cannot see.
        std::vector<std::unique_ptr<engine::ZipArchive>> archives;
        for (unsigned h = 1; h < threads; ++h) {
            try {
                archives.push_back(
                    std::make_unique<engine::ZipArchive>(pathFromUtf8(zipFilePath_)));
            } catch (...) {
                break;  // the others unpack its share
            }
        }
        struct Joined {
            std::vector<std::thread> threads;
            ~Joined() {
                for (auto& t : threads) t.join();
            }
        } helpers;
        for (auto& own : archives) {
            try {
                helpers.threads.emplace_back([this, a = own.get()] {
                    try {
                        work(*a);
                    } catch (...) {
                        // Only its buffer can fail before it takes an entry: the others go on.
                    }
                });
            } catch (...) {
                break;  // fewer helpers, no less work done
            }
        }
        work(archive);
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
    // What may stay in memory while the entries before it are checked.
    static constexpr std::uint64_t kInMemory = 256 * 1024;

    void work(const engine::ZipArchive& archive) {
        std::vector<char> buffer(kBlock), held;
        for (;;) {
            const std::size_t i = next_.fetch_add(1);
            if (i >= jobs_.size() || i > failedAtNow()) return;
            const Job& job = jobs_[i];
            held.clear();
            const bool large = job.file && job.size > kInMemory;
            // Everything before it has passed: the entry is checked as it goes into its file.
            const bool direct = large && checkedUpTo() >= i;
            if (!direct) {
                try {
                    if (job.file) check(archive, job, buffer, large ? nullptr : &held);
                } catch (...) {
                    fail(i, std::current_exception(), false);
                    return;
                }
                passed(i);
            }
            if (!waitForTurn(i)) return;
            try {
                makeFolder(job.dir);
                if (job.file) {
                    const std::string target = unZipDir_ + job.name;
                    if (large) {
                        streamEntry(archive, job.index, target, buffer);
                    } else {
                        writeFile(target, [&](OutFile& out) {
                            if (!out.write(held.data(), held.size())) throw writeError(target);
                        });
                    }
                }
            } catch (...) {
                fail(i, std::current_exception(), true);
                return;
            }
            if (direct) passed(i);
        }
    }

    // Inflates the whole entry, into `keep` when given: a damaged entry throws.
    static void check(const engine::ZipArchive& archive, const Job& job, std::vector<char>& buffer,
                      std::vector<char>* keep) {
        auto stream = archive.open(job.index);
        if (keep) keep->reserve(std::size_t(job.size));
        while (std::size_t n = stream.read(std::span<char>(buffer)))
            if (keep) keep->insert(keep->end(), buffer.data(), buffer.data() + n);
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

    const std::string& zipFilePath_;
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
    engine::ZipArchive archive(pathFromUtf8(zipFilePath));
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
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // A name stored twice must end with its later entry: those archives go in stored order.
    const unsigned threads =
        repeated || files.size() < kParallelFiles ? 1 : std::min(cores, kMaxWorkers);
    if (threads == 1) {
        Folders folders(unZipDir);
        std::vector<char> buffer(kBlock);
        for (const Job& job : jobs) {
            folders.make(job.dir);
            if (job.file) streamEntry(archive, job.index, unZipDir + job.name, buffer);
        }
        return;
    }
    Unpacker(zipFilePath, jobs, unZipDir).run(archive, threads);
}

}  // namespace Ambrel
