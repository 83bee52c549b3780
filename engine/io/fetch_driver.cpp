/*
 * Runs the http(s) transfers on one libcurl multi handle, driven from the frame loop. start() adds
 * a request's easy handle and records it in running_, poll() moves the transfers on and hands
 * finished or timed-out ones to complete(), and cancel() detaches one without finishing it.
 * running_ holds plain pointers, so a request must outlive its entry there.
 */
#include <cmath>
#include <stdexcept>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/profile/profile.h"
#include "engine/io/fetch_request.h"

namespace engine::detail {

FetchDriver& FetchDriver::instance() {
    static FetchDriver driver;
    return driver;
}

FetchDriver::FetchDriver() {
    ensureCurl();
    multi_ = curl_multi_init();
    if (!multi_) throw std::runtime_error("libcurl could not make a multi handle");
}

FetchDriver::~FetchDriver() {
    // libcurl wants easy handles detached before the multi handle goes; the handles themselves
    // stay with their requests.
    for (auto& [easy, r] : running_) curl_multi_remove_handle(multi_, easy);
    running_.clear();
    curl_multi_cleanup(multi_);
}

void FetchDriver::start(FetchRequest& r) {
    CURL* easy = r.transfer->handle();
    if (const CURLMcode c = curl_multi_add_handle(multi_, easy); c != CURLM_OK)
        throw std::runtime_error(std::string("libcurl refused a request: ") +
                                 curl_multi_strerror(c));
    running_[easy] = &r;
    profile::totals().downloadsRunning.adjust(1);
    profile::asyncBegin("fetch", std::uint64_t(reinterpret_cast<std::uintptr_t>(&r)));
    hookIntoEngine();
}

void FetchDriver::cancel(FetchRequest& r) {
    if (!r.transfer) return;
    CURL* easy = r.transfer->handle();
    curl_multi_remove_handle(multi_, easy);
    // erase() gives 0 for a transfer that has already left the map, so the profiler's count drops
    // once per start.
    if (running_.erase(easy)) ended(r);
    r.transfer.reset();
}

void FetchDriver::hookIntoEngine() {
    if (hook_.joined()) return;
    Engine* e = Engine::current();
    if (!e) return;  // picked up when a task awaits it under a running engine
    hook_ = e->phases().join(FramePhase::Events, PhaseOrder::transfers, "fetch",
                             [] { FetchDriver::instance().poll(); });
}

void FetchDriver::complete(FetchRequest& r, std::optional<IoError> error) {
    CURL* easy = r.transfer->handle();
    r.result.httpStatus = r.transfer->status();
    curl_multi_remove_handle(multi_, easy);
    if (running_.erase(easy)) ended(r);
    r.finish(std::move(error));
}

void FetchDriver::ended(FetchRequest& r) {
    profile::totals().downloadsRunning.adjust(-1);
    profile::totals().downloadsDone.adjust(1);
    profile::asyncEnd("fetch", std::uint64_t(reinterpret_cast<std::uintptr_t>(&r)));
}

void FetchDriver::poll() {
    if (running_.empty()) return;
    int still = 0;
    curl_multi_perform(multi_, &still);

    CURLMsg* msg;
    int left = 0;
    // Collected before any is completed: complete() removes the easy handle, and libcurl's message
    // does not outlive that removal.
    std::vector<std::pair<CURL*, CURLcode>> finished;
    while ((msg = curl_multi_info_read(multi_, &left)))
        if (msg->msg == CURLMSG_DONE) finished.emplace_back(msg->easy_handle, msg->data.result);
    for (auto& [easy, code] : finished) {
        auto it = running_.find(easy);
        if (it == running_.end()) continue;
        FetchRequest& r = *it->second;
        complete(r, r.transfer->outcome(code));
    }

    Engine* e = Engine::current();
    if (!e) return;
    const double now = e->clock().now();
    // complete() erases from running_, which would invalidate the iterator of a loop over it, so
    // the expired ones are gathered first.
    std::vector<std::pair<FetchRequest*, IoError>> expired;
    for (auto& [easy, r] : running_)
        if (auto err = r->transfer->checkTimeouts(now)) expired.emplace_back(r, *err);
    for (auto& [r, err] : expired) complete(*r, err);
}

void FetchDriver::wait(double seconds) {
    if (running_.empty()) return;
    // Negative waits become 0 and the rest round to the nearest millisecond: 0.0166 s gives 17.
    // The wait ends early on socket activity but moves no transfer; poll() does that.
    const int ms = static_cast<int>(std::lround(std::max(0.0, seconds) * 1000));
    curl_multi_poll(multi_, nullptr, 0, ms, nullptr);
}

}  // namespace engine::detail
