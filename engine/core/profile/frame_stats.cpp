/*
 * Keeps the newest frames in a ring held in one global, with the frame under way kept apart until
 * it ends. beginFrame clears the running record, addPhase adds to it, and endFrame stores it,
 * overwriting the oldest once the ring is full. A frame's full length is known only when the next
 * one begins, so beginFrame also corrects the record stored last.
 */
#include "engine/core/profile/frame_stats.h"

namespace engine::profile {
namespace {

struct History {
    std::array<FrameRecord, FrameStats::kHistory> frames{};
    std::size_t first = 0, count = 0;
    FrameRecord running;
    std::int64_t start = -1;      // of the running frame
    std::int64_t lastStart = -1;  // of the frame before it
};
History gHistory;

}  // namespace

void FrameStats::beginFrame() {
    History& h = gHistory;
    const std::int64_t now = nowNs();
    // The frame before ends where this one starts: its length includes the wait for its turn.
    if (h.lastStart >= 0 && h.count > 0)
        h.frames[(h.first + h.count - 1) % kHistory].frameMs = double(now - h.lastStart) / 1e6;
    // Phase time added since the last endFrame is dropped here.
    h.running = FrameRecord{};
    h.start = now;
}

void FrameStats::endFrame() {
    History& h = gHistory;
    if (h.start < 0) return;
    const std::int64_t now = nowNs();
    h.running.workMs = double(now - h.start) / 1e6;
    h.running.frameMs = h.running.workMs;  // until the next frame starts
    if (h.count < kHistory) {
        h.frames[(h.first + h.count) % kHistory] = h.running;
        ++h.count;
    } else {
        // With a full ring and first = 5, slot 5 takes the new frame and slot 6 becomes the
        // oldest.
        h.frames[h.first] = h.running;
        h.first = (h.first + 1) % kHistory;
    }
    h.lastStart = h.start;
    h.start = -1;
}

void FrameStats::addPhase(Phase p, std::int64_t ns) {
    if (p < Phase::None) gHistory.running.phaseMs[std::size_t(p)] += double(ns) / 1e6;
}

std::size_t FrameStats::size() {
    return gHistory.count;
}

const FrameRecord& FrameStats::at(std::size_t i) {
    return gHistory.frames[(gHistory.first + i) % kHistory];
}

const FrameRecord* FrameStats::last() {
    return gHistory.count ? &at(gHistory.count - 1) : nullptr;
}

// Weighted by time: frames of 10 and 30 ms give 2000 / 40 = 50.
double FrameStats::fps() {
    double total = 0;
    for (std::size_t i = 0; i < size(); ++i) total += at(i).frameMs;
    return total > 0 ? 1000.0 * double(size()) / total : 0;
}

void FrameStats::clear() {
    gHistory = History{};
}

}  // namespace engine::profile
