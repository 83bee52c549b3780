#pragma once
// The graphics device: the one object through which textures, render targets and shaders are
// made and everything is drawn. Two backends: OpenGL ES 3.0 (engine/gfx/opengl) on a context
// the window library made current, and a null device (engine/gfx/null) that draws nothing but
// keeps every size, pool and count, for runs and tests that need no pixels.
//
// One device at a time per process. device() reaches it, or the null device that stands in where
// none was installed; Device::current() tells whether one was. Main thread only.
//
// Drawing: a draw goes to the current target (nullptr: the screen) within the viewport, with
// the material's shader; each uniform the program declares takes the material's value of its
// name, else the global value of that name, else zero. A sampler with no texture reads opaque
// white. The draw's own values (_MVP, _Texture, _TextureSize) win over both.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/core/matrix.h"
#include "engine/gfx/device_shared.h"
#include "engine/gfx/global_values.h"
#include "engine/gfx/material.h"
#include "engine/gfx/pass_log.h"
#include "engine/gfx/render_target.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_source.h"
#include "engine/gfx/target_pool.h"
#include "engine/gfx/texture.h"
#include "engine/gfx/types.h"
#include "engine/io/image.h"

namespace engine {

enum class BlendMode { Opaque, Alpha };

struct DrawState {
    const Texture* texture = nullptr;  // the _Texture of the draw, over the material's
    Matrix4x4 mvp = Matrix4x4::identity();
    bool depthTest = false;
    BlendMode blend = BlendMode::Alpha;
    // Every triangle puts _Texture's texels one to one on pixels, each pixel's centre on a
    // texel's centre. Bilinear sampling then reads the nearest texel's colour exactly, and a
    // device may sample the nearest texel instead: the same pixels for a quarter of the reads.
    bool texelsOnPixels = false;
};

class Device {
  public:
    virtual ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // The installed device, or nullptr: for code that does nothing without one (the canvas
    // draws nothing and loads no sprite). Everything else asks device().
    static Device* current();
    virtual std::string_view backendName() const = 0;

    // --- capabilities (switches that tests and the player flip)
    Capabilities& capabilities() { return shared_->capabilities; }
    const Capabilities& capabilities() const { return shared_->capabilities; }
    bool supportsRenderTargets() const { return shared_->capabilities.renderTargets; }
    bool supportsImageEffects() const { return shared_->capabilities.imageEffects; }

    // --- resources
    // Throws std::invalid_argument for an empty image.
    std::shared_ptr<Texture> createTexture(const Image& image,
                                           TextureFilter filter = TextureFilter::Bilinear,
                                           TextureWrap wrap = TextureWrap::Clamp);
    // A texture of transparent black pixels to be filled by update() (a glyph atlas).
    std::shared_ptr<Texture> createTexture(int width, int height,
                                           TextureFilter filter = TextureFilter::Bilinear,
                                           TextureWrap wrap = TextureWrap::Clamp);
    // nullptr when render targets are switched off. Throws std::invalid_argument for a size
    // below 1 or above the device's limit.
    std::shared_ptr<RenderTarget> createRenderTarget(const RenderTargetDesc& desc);
    TargetPool& temporaries() { return pool_; }
    // What a texture or target holds on the device: 4 bytes a pixel, 8 with a depth buffer.
    // Every one made is reported to the scripts' collector as native memory.
    static std::uint64_t heldBytes(const Texture& t);

    // --- shaders by name
    // Compiles and registers (replacing one of the same name). A failure is registered as an
    // unsupported shader and logged as a warning with the compiler's message.
    std::shared_ptr<Shader> registerShader(const std::string& name, const ShaderSource& source);
    // The shader of that name, or nullptr.
    std::shared_ptr<Shader> findShader(std::string_view name) const;
    // Registers every *.glsl below `folder` by its relative path without extension; returns how
    // many were registered. A file that cannot be read or split, or is larger than
    // kMaxShaderFileBytes, is logged and skipped.
    int loadShaderFolder(const std::filesystem::path& folder);

    GlobalValues& globals() { return globals_; }
    // The material of renderers that bring none: texture times vertex colour.
    const std::shared_ptr<Material>& spriteMaterial() const { return spriteMaterial_; }

    // --- frames
    // Before the frame's draws: waits, if need be, until at most one earlier frame is still
    // being drawn by the GPU (kMaxFramesInFlight), so a device that queues without end (a
    // software rasteriser behind an offscreen buffer, a window without vsync) can neither pile
    // up frames nor the memory of their commands, and input and screenshots never lag.
    void beginFrame();
    // After the frame is shown: frees temporaries unused for a while; counts the frame, and
    // marks where its commands end (a fence) and sends them on.
    void endFrame();
    std::uint64_t frame() const { return frame_; }
    // How many of the frames ended so far the GPU is known to have finished, in order.
    std::uint64_t completedFrames() const { return completed_; }
    static constexpr int kMaxFramesInFlight = 2;
    const DeviceStats& stats() const { return stats_; }

    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    void setScreenSize(int width, int height);

    // --- drawing
    // nullptr: the screen. The viewport becomes the whole target.
    void setTarget(RenderTarget* target);
    // A target that is released or destroyed while current leaves the screen current.
    RenderTarget* target() const { return shared_->currentTarget; }
    int targetWidth() const { return target() ? target()->width() : screenWidth_; }
    int targetHeight() const { return target() ? target()->height() : screenHeight_; }
    // In pixels of the current target, origin at its lower-left corner.
    void setViewport(int x, int y, int width, int height);

    void clear(bool color, bool depth, const Color& rgba = Color::black());
    // Triangles by index. An unsupported shader draws nothing.
    void draw(std::span<const Vertex> vertices, std::span<const std::uint32_t> indices,
              const Material& material, const DrawState& state);
    // The full-screen pass: the whole of `source` through `material` (the plain copy when
    // nullptr) into `dest` (the screen when nullptr), covering all of it. The shader gets the
    // source as the sampler _Texture and its size as _TextureSize; blending is off. Throws
    // std::invalid_argument when source is dest.
    void pass(const Texture& source, RenderTarget* dest, const Material* material = nullptr);
    // The same into a part of `dest` only: (x, y, width, height) in its pixels.
    void pass(const Texture& source, RenderTarget* dest, const Material* material, int x, int y,
              int width, int height);

    // The pixels of a target (the screen when nullptr), top row first. For the screen, call it
    // before the frame is presented.
    Image readPixels(RenderTarget* target = nullptr);
    // The same as a PNG file; throws std::runtime_error when it cannot be written.
    void writePng(const std::filesystem::path& file, RenderTarget* target = nullptr);

    // Records the device's work into `log` until set to nullptr.
    void setLog(PassLog* log) { log_ = log; }
    PassLog* log() const { return log_; }

    // The shader a material-less pass uses, and the one sprites and meshes fall back to.
    // A shader file is a few kilobytes; a megabyte is far beyond one and keeps a package's
    // stray or hostile file from costing the memory of several copies of itself.
    static constexpr std::uint64_t kMaxShaderFileBytes = 1 << 20;
    static constexpr const char* kCopyShader = "Engine/Copy";
    static constexpr const char* kSpriteShader = "Engine/Sprite";
    static constexpr const char* kColorShader = "Engine/Color";

  protected:
    // `install`: become Device::current() (a device that stays out of it serves as a fallback).
    Device(int screenWidth, int screenHeight, bool install = true);
    // The backend registers its built-in shaders through this once its context is ready.
    void registerBuiltinShaders();

    virtual std::shared_ptr<Texture> makeTexture(int w, int h, const std::uint8_t* rgba,
                                                 TextureFilter f, TextureWrap wr) = 0;
    virtual std::shared_ptr<RenderTarget> makeRenderTarget(const RenderTargetDesc& d) = 0;
    virtual std::shared_ptr<Shader> makeShader(const std::string& name,
                                               const ShaderSource& source) = 0;
    virtual int maxTextureSize() const = 0;
    virtual void bindTarget(RenderTarget* t) = 0;
    virtual void invalidate(RenderTarget* t) = 0;
    virtual void applyViewport(int x, int y, int w, int h) = 0;
    virtual void clearNow(bool color, bool depth, const Color& rgba) = 0;
    virtual void drawNow(std::span<const Vertex> vertices, std::span<const std::uint32_t> indices,
                         const Material& material, const DrawState& state) = 0;
    virtual Image readNow(RenderTarget* t) = 0;
    // The frame `frame()` just ended: a backend that queues work marks it; one that does not
    // counts it as finished.
    virtual void frameEnded() { completed_ = frame_; }
    // Before a frame's draws: a backend that queues work waits until fewer than
    // kMaxFramesInFlight frames are unfinished (the one starting counts).
    virtual void limitFramesInFlight() {}
    void setCompletedFrames(std::uint64_t n) { completed_ = n; }

    std::shared_ptr<DeviceShared> shared_;

  private:
    friend class TargetPool;
    // Throws std::logic_error for a released target or one another device made.
    void checkOwn(const RenderTarget* t) const;
    static void reportHeld(const Texture& t);
    // Before anything is drawn into the current target: a pending discard happens now.
    void prepareTarget();
    void record(DeviceEvent::Kind kind, const Texture* target, const Texture* source = nullptr,
                const Material* material = nullptr);

    TargetPool pool_;
    GlobalValues globals_;
    std::map<std::string, std::shared_ptr<Shader>, std::less<>> shaders_;
    std::shared_ptr<Material> copyMaterial_, spriteMaterial_;
    int screenWidth_, screenHeight_;
    std::uint64_t frame_ = 0;
    std::uint64_t completed_ = 0;
    DeviceStats stats_;
    PassLog* log_ = nullptr;
};

TextureState stateOf(const Texture* t);

// The installed device, else a null device of the process made on first use: code that only
// needs textures and sizes (the loading view, the start-up chain's tests) runs where no
// renderer was set up. It is never installed, so a device made later still can be.
Device& device();

}  // namespace engine
