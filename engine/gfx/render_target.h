#pragma once
// A texture the device draws into: a colour buffer (RGBA, 8 bits a channel) and, when asked
// for, a depth buffer. Sampled like any texture once drawn.
#include <memory>

#include "engine/gfx/device_shared.h"
#include "engine/gfx/texture.h"

namespace engine {

struct RenderTargetDesc {
    int width = 0;
    int height = 0;
    int depthBits = 0;  // 0: no depth buffer; otherwise at least this many bits
    TextureFilter filter = TextureFilter::Bilinear;
    TextureWrap wrap = TextureWrap::Clamp;
};

class RenderTarget : public Texture {
  public:
    int depthBits() const { return depthBits_; }
    bool isRenderTarget() const override { return true; }

    // Its present contents need not be kept: the device drops them (glInvalidateFramebuffer)
    // when the target is next drawn into, which spares a tiled GPU reading them back in.
    void discardContents() { discardPending_ = true; }
    bool discardPending() const { return discardPending_; }

    // Whether it belongs to the device's temporary pool.
    bool temporary() const { return temporary_; }

  protected:
    RenderTarget(std::shared_ptr<DeviceShared> device, const RenderTargetDesc& d)
        : Texture(d.width, d.height, d.filter, d.wrap),
          device_(std::move(device)),
          depthBits_(d.depthBits) {}
    // Backends call this from their destructor and when they free the target's memory.
    void leaveDevice() {
        if (device_->currentTarget == this) device_->currentTarget = nullptr;
    }

    std::shared_ptr<DeviceShared> device_;

  private:
    friend class Device;
    friend class TargetPool;
    int depthBits_;
    bool discardPending_ = false;
    bool temporary_ = false;
};

}  // namespace engine
