#pragma once
// Temporary render targets: get one by size and depth, release it when done; a released target
// of the same description is handed out again, and one left unused for a few frames is freed.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/gfx/render_target.h"

namespace engine {

class Device;

class TargetPool {
  public:
    // Frames a released target is kept for reuse before it is freed.
    static constexpr std::uint64_t kKeepFrames = 3;

    explicit TargetPool(Device& device) : device_(device) {}

    // A target of this size and depth (filter and wrap reset to the description's); nullptr
    // when the device has no render-target support. Throws std::invalid_argument for a size
    // below 1.
    std::shared_ptr<RenderTarget> get(int width, int height, int depthBits = 0,
                                      TextureFilter filter = TextureFilter::Bilinear,
                                      TextureWrap wrap = TextureWrap::Clamp);
    // Back to the pool; releasing nullptr, a target that is not a temporary or one released
    // already does nothing.
    void release(const std::shared_ptr<RenderTarget>& t);

    // Called once a frame: frees targets released more than kKeepFrames frames ago. A target
    // handed out whose every other holder let go counts as released from then on.
    void endFrame(std::uint64_t frame);
    void clear();

    std::size_t size() const { return entries_.size(); }
    std::size_t inUse() const;

  private:
    struct Entry {
        std::shared_ptr<RenderTarget> target;
        bool inUse = false;
        std::uint64_t releasedAt = 0;
    };
    Device& device_;
    std::vector<Entry> entries_;
    std::uint64_t frame_ = 0;
};

}  // namespace engine
