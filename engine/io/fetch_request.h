#pragma once
// The shared state of one fetch and the driver that runs the http(s) ones on libcurl's multi
// interface from the frame loop. Internal to engine/io.
#include <memory>
#include <optional>
#include <unordered_map>

#include "engine/core/frame_phases.h"
#include "engine/core/task.h"
#include "engine/io/curl_transfer.h"
#include "engine/io/digest.h"
#include "engine/io/fetch.h"
#include "engine/io/file_sink.h"

namespace engine::detail {

struct FetchRequest {
    FetchResult result;
    bool done = false;
    std::optional<TaskWaiter> waiter;
    unsigned long long awaitedInFrame = 0;
    std::unique_ptr<CurlTransfer> transfer;  // http(s) only, until it finishes
    std::unique_ptr<FileSink> sink;          // a fetch into a file, until it finishes
    std::uint64_t maxBytes = 0;              // a fetch into memory
    // Why the body was refused while it arrived (over the bound, a failed write); it stands
    // above the transfer's own error, which only says the transfer was aborted.
    std::optional<IoError> bodyError;
    // A continued file: the offset asked for, and whether the first piece settled it.
    std::uint64_t resumeFrom = 0;
    bool rangeSettled = false;
    bool keepPartial = false;
    std::optional<Sha256> hash;

    // Takes a piece of an http(s) body; false refuses it and aborts the transfer.
    bool take(const char* p, std::size_t n);
    // A continued file's first piece: keep the head when the answer is the rest asked for.
    bool settleRange();
    // Marks it done with `error` (or the body's own), settles the file, and wakes the task.
    void finish(std::optional<IoError> error = std::nullopt);
    // Schedules the waiting task of a request that is done.
    void wake();
};

class FetchDriver {
  public:
    static FetchDriver& instance();
    ~FetchDriver();

    void start(FetchRequest& r);
    void cancel(FetchRequest& r);
    // One frame's worth of work: move the transfers on, apply time-outs, finish the done ones.
    void poll();
    void wait(double seconds);
    // Registers the poll with the running engine (once per engine).
    void hookIntoEngine();

  private:
    FetchDriver();
    void complete(FetchRequest& r, std::optional<IoError> error);
    void ended(FetchRequest& r);  // leaves the profiler's count of running transfers

    CURLM* multi_ = nullptr;
    std::unordered_map<CURL*, FetchRequest*> running_;
    PhaseHandle hook_;  // leaves the frame with the engine that runs the poll
};

}  // namespace engine::detail
