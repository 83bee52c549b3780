#pragma once
// The OpenGL ES 3.0 device. It draws on the context that is current when it is made (the
// window library makes one: a window's, or a pbuffer of SDL's offscreen driver) and must be
// destroyed while that context still is.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/gfx/device.h"

namespace engine {

class GlDevice final : public Device {
  public:
    // Throws std::runtime_error when no context of at least OpenGL ES 3.0 is current.
    GlDevice(int screenWidth, int screenHeight);
    ~GlDevice() override;
    std::string_view backendName() const override { return "opengl"; }
    // The GL_RENDERER and GL_VERSION strings, for the log.
    const std::string& description() const { return description_; }
    // After GL calls made around the device (a peer program, a library): forget what it
    // believes is bound, so its next draw sets everything again.
    void resetStateCache();

  protected:
    std::shared_ptr<Texture> makeTexture(int w, int h, const std::uint8_t* rgba, TextureFilter f,
                                         TextureWrap wr) override;
    std::shared_ptr<RenderTarget> makeRenderTarget(const RenderTargetDesc& d) override;
    std::shared_ptr<Shader> makeShader(const std::string& name,
                                       const ShaderSource& source) override;
    int maxTextureSize() const override { return maxTextureSize_; }
    void bindTarget(RenderTarget* t) override;
    void invalidate(RenderTarget* t) override;
    void applyViewport(int x, int y, int w, int h) override;
    void clearNow(bool color, bool depth, const Color& rgba) override;
    void drawNow(std::span<const Vertex> vertices, std::span<const std::uint32_t> indices,
                 const Material& material, const DrawState& state) override;
    Image readNow(RenderTarget* t) override;
    void frameEnded() override;
    void limitFramesInFlight() override;

  private:
    void uploadUniforms(const class GlShader& shader, const Material& material,
                        const DrawState& state);
    unsigned textureName(const Texture* t) const;
    // For one draw: the unit samples the nearest texel of `t` whatever its filter says. The
    // samplers go once the draw is made, so GL code around the device never meets them.
    void sampleNearest(int unit, const Texture& t);
    void releaseNearest();

    std::string description_;
    int maxTextureSize_ = 2048;
    unsigned vao_ = 0, vbo_ = 0, ibo_ = 0, white_ = 0;
    std::size_t vboSize_ = 0, iboSize_ = 0;
    unsigned program_ = 0;
    int blend_ = -1, depth_ = -1;
    // Sampler objects of nearest sampling, one per wrap mode, and the units (a bit each) that
    // have one bound over their texture's own sampling for the draw being made.
    unsigned nearestClamp_ = 0, nearestRepeat_ = 0;
    std::uint32_t nearestUnits_ = 0;
    // The fences of the frames the GPU may still be drawing, oldest first, with the count of
    // frames ended when each was set.
    struct FrameFence {
        std::uint64_t frames;
        void* sync;  // GLsync
    };
    std::deque<FrameFence> fences_;
};

}  // namespace engine
