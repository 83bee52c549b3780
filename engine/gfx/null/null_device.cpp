/*
 * Keeps just enough state to answer as a device without drawing: which target is bound and the
 * last colour each target was cleared to. Device calls the overrides here through its virtual
 * hooks; bindTarget picks the key under which clearNow stores a colour, and readNow looks it up to
 * fill a whole image. Textures, targets and shaders carry sizes and names but no pixels, so
 * uploads are dropped.
 */
#include "engine/gfx/null/null_device.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

class NullTexture final : public Texture {
  public:
    NullTexture(int w, int h, TextureFilter f, TextureWrap wr) : Texture(w, h, f, wr) {}

  protected:
    void applySampling() override {}
    void upload(int, int, int, int, const std::uint8_t*) override {}
    void freeDeviceMemory() override {}
};

class NullTarget final : public RenderTarget {
  public:
    NullTarget(std::shared_ptr<DeviceShared> d, const RenderTargetDesc& desc)
        : RenderTarget(std::move(d), desc) {}
    // Called here as well as in freeDeviceMemory, because once the base destructor runs, a virtual
    // call no longer reaches this class.
    ~NullTarget() override { leaveDevice(); }

  protected:
    void applySampling() override {}
    void upload(int, int, int, int, const std::uint8_t*) override {}
    void freeDeviceMemory() override { leaveDevice(); }
};

class NullShader final : public Shader {
  public:
    NullShader(std::shared_ptr<DeviceShared> d, std::string name)
        : Shader(std::move(d), std::move(name)) {
        compiled_ = true;
    }
};

std::uint8_t channel(float f) {
    // The negated test also catches NaN, which a plain f <= 0 would let through to lround.
    // Otherwise 0.5 gives 127.5, rounded to 128, and values above 1 give 255.
    if (!(f > 0)) return 0;
    return std::uint8_t(std::lround(std::min(f, 1.0f) * 255.0f));
}

}  // namespace

NullDevice::NullDevice(int screenWidth, int screenHeight, bool install)
    : Device(screenWidth, screenHeight, install) {
    // Has to run in this constructor: while Device's own runs, the makeShader of this class cannot
    // be called yet.
    registerBuiltinShaders();
}

std::shared_ptr<Texture> NullDevice::makeTexture(int w, int h, const std::uint8_t*, TextureFilter f,
                                                 TextureWrap wr) {
    return std::make_shared<NullTexture>(w, h, f, wr);
}

std::shared_ptr<RenderTarget> NullDevice::makeRenderTarget(const RenderTargetDesc& d) {
    return std::make_shared<NullTarget>(shared_, d);
}

std::shared_ptr<Shader> NullDevice::makeShader(const std::string& name, const ShaderSource&) {
    return std::make_shared<NullShader>(shared_, name);
}

void NullDevice::clearNow(bool color, bool, const Color& rgba) {
    // Key 0 is the screen. A depth-only clear leaves the remembered colour alone.
    if (color) cleared_[bound_] = rgba;
}

Image NullDevice::readNow(RenderTarget* t) {
    Image img;
    img.width = t ? t->width() : screenWidth();
    img.height = t ? t->height() : screenHeight();
    // A target never cleared with colour reads as transparent black.
    Color c{0, 0, 0, 0};
    if (auto it = cleared_.find(t ? t->id() : 0); it != cleared_.end()) c = it->second;
    img.rgba.resize(std::size_t(img.width) * std::size_t(img.height) * 4);
    for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
        img.rgba[i] = channel(c.r);
        img.rgba[i + 1] = channel(c.g);
        img.rgba[i + 2] = channel(c.b);
        img.rgba[i + 3] = channel(c.a);
    }
    return img;
}

}  // namespace engine
