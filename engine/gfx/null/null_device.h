#pragma once
// The device that draws nothing: every size, pool, shader lookup, value and count behaves as on
// the GL device, so the frame loop, the effects' bookkeeping and the canvas run without a GL
// context. Shaders always compile; a read-back gives the target's last clear colour.
#include <map>

#include "engine/gfx/device.h"

namespace engine {

class NullDevice final : public Device {
  public:
    explicit NullDevice(int screenWidth = 1280, int screenHeight = 720, bool install = true);
    std::string_view backendName() const override { return "null"; }

  protected:
    std::shared_ptr<Texture> makeTexture(int w, int h, const std::uint8_t* rgba, TextureFilter f,
                                         TextureWrap wr) override;
    std::shared_ptr<RenderTarget> makeRenderTarget(const RenderTargetDesc& d) override;
    std::shared_ptr<Shader> makeShader(const std::string& name,
                                       const ShaderSource& source) override;
    int maxTextureSize() const override { return 8192; }
    void bindTarget(RenderTarget* t) override { bound_ = t ? t->id() : 0; }
    void invalidate(RenderTarget*) override {}
    void applyViewport(int, int, int, int) override {}
    void clearNow(bool color, bool depth, const Color& rgba) override;
    void drawNow(std::span<const Vertex>, std::span<const std::uint32_t>, const Material&,
                 const DrawState&) override {}
    Image readNow(RenderTarget* t) override;

  private:
    std::uint64_t bound_ = 0;
    std::map<std::uint64_t, Color> cleared_;
};

}  // namespace engine
