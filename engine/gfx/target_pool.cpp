/*
 * Lends out render targets from a list of entries and makes a new one when no idle entry fits. A
 * returned entry keeps its device memory and is stamped with the frame number last given to
 * endFrame, which later measures its age from that stamp and frees it. When the device keeps a
 * log, gets, releases and expiries are recorded there.
 */
#include "engine/gfx/target_pool.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/gfx/device.h"

namespace engine {

std::shared_ptr<RenderTarget> TargetPool::get(int width, int height, int depthBits,
                                              TextureFilter filter, TextureWrap wrap) {
    if (!device_.supportsRenderTargets()) return nullptr;
    if (width < 1 || height < 1)
        throw std::invalid_argument("a temporary render target of " + std::to_string(width) + "x" +
                                    std::to_string(height));
    // Filter and wrap are not compared, because a reused target can simply be set to the wanted
    // ones.
    for (auto& e : entries_) {
        auto& t = *e.target;
        if (e.inUse || t.released() || t.width() != width || t.height() != height ||
            t.depthBits() != depthBits)
            continue;
        e.inUse = true;
        t.setFilter(filter);
        t.setWrap(wrap);
        // What a previous user drew is of no use to the next one.
        t.discardPending_ = false;
        if (auto* log = device_.log()) {
            log->push_back({DeviceEvent::Kind::TemporaryGet, stateOf(&t), {}, {}, {}, {}, true});
        }
        return e.target;
    }
    auto t = device_.makeRenderTarget({width, height, depthBits, filter, wrap});
    t->temporary_ = true;
    entries_.push_back({t, true, 0});
    if (auto* log = device_.log())
        log->push_back({DeviceEvent::Kind::TemporaryGet, stateOf(t.get()), {}, {}, {}, {}, false});
    return t;
}

void TargetPool::release(const std::shared_ptr<RenderTarget>& t) {
    if (!t) return;
    for (auto& e : entries_)
        if (e.target == t && e.inUse) {
            e.inUse = false;
            e.releasedAt = frame_;
            if (auto* log = device_.log())
                log->push_back(
                    {DeviceEvent::Kind::TemporaryRelease, stateOf(t.get()), {}, {}, {}, {}, false});
            return;
        }
}

void TargetPool::endFrame(std::uint64_t frame) {
    frame_ = frame;
    // A count of 1 means only the pool's own pointer is left, so a target dropped without
    // release(), for example during an exception, becomes reusable.
    for (auto& e : entries_)
        if (e.inUse && e.target.use_count() == 1) {
            e.inUse = false;
            e.releasedAt = frame;
        }
    auto stale = [&](const Entry& e) {
        if (e.target->released()) return true;
        // Released with stamp 10, a target survives endFrame(13), as 13 - 10 is 3, and is freed at
        // endFrame(14). The subtraction is unsigned, so frame numbers must not run backwards.
        if (e.inUse || frame - e.releasedAt <= kKeepFrames) return false;
        if (auto* log = device_.log())
            log->push_back(
                {DeviceEvent::Kind::TemporaryFree, stateOf(e.target.get()), {}, {}, {}, {}, false});
        e.target->release();
        return true;
    };
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), stale), entries_.end());
}

void TargetPool::clear() {
    for (auto& e : entries_) e.target->release();
    entries_.clear();
}

std::size_t TargetPool::inUse() const {
    return std::size_t(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.inUse; }));
}

}  // namespace engine
