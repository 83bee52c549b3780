#pragma once
// A file written from the front as its bytes arrive (a fetch into a file). It reports a failed
// write (a full disk, a file-size limit) as an error naming the file, and a sink that is let go
// unfinished removes what it wrote: a fetch that failed or was cancelled leaves no piece behind.
//
// Bytes are gathered into a buffer; a full buffer is written by a thread of the sink's own while
// the next one fills, so a long download into a file neither stops the frame loop for its disk
// writes nor waits for the disk between network reads. A sink that never fills one buffer never
// starts that thread. A write the disk refuses is reported by the first call after it.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/error.h"

namespace engine {

class FileSink {
  public:
    // Creates the file, or empties an existing one. Throws IoError(Write) naming it, also when
    // the name is a device, FIFO or directory (which is left alone): every failure of the
    // target side has that kind, so a caller tells it from a failure of the source. `path`
    // is UTF-8.
    explicit FileSink(std::string path);
    // Continues a file: the first `keep` bytes of an existing file stay (it is made when
    // missing and cut when longer) and writes go after them. Throws as the other constructor,
    // and IoError(Write) when the file holds fewer than `keep` bytes.
    FileSink(std::string path, std::uint64_t keep);
    ~FileSink();
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    // False once a write has failed (this one or an earlier buffer's, which the writer thread
    // reports here); error() then says why, and later writes are refused.
    bool write(const char* p, std::size_t n);
    // Everything written goes to the file and the file is closed for good. Throws
    // IoError(Write) (the file is removed then).
    void finish();

    // Drops everything, what was kept included: the file is empty again.
    void restart();
    // A sink let go unfinished keeps what reached it (flushed to the file) instead of removing
    // it, so a transfer cut off can be continued later.
    void keepOnRelease() { keep_ = true; }

    // The file's length as written so far, kept bytes included.
    std::uint64_t size() const { return size_; }
    const std::optional<IoError>& error() const { return error_; }
    const std::string& path() const { return path_; }

  private:
    FileSink(std::string path, std::optional<std::uint64_t> keep);
    bool flush();
    bool handOff();
    bool waitForWriter();
    void stopWriter();
    void writerLoop();
    void fail(int err, const char* what);
    void discard();

    std::string path_;
    std::filesystem::path native_;
    int fd_ = -1;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    // The writer thread's side: `spare_` holds `spareUsed_` bytes to write while `pending_`;
    // `writerErrno_` is its failure, taken up by the owner in waitForWriter().
    std::vector<char> spare_;
    std::size_t spareUsed_ = 0;
    std::thread writer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool pending_ = false;
    bool stopping_ = false;
    int writerErrno_ = 0;
    std::uint64_t size_ = 0;
    std::optional<IoError> error_;
    bool finished_ = false;
    bool keep_ = false;
};

}  // namespace engine
