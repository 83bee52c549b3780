#pragma once
// The GL objects behind textures, render targets and shaders. Each frees its names only while
// its device lives: once the device is gone, so is the context that owned them.
#include <GLES3/gl3.h>

#include <memory>
#include <vector>

#include "engine/gfx/device_shared.h"
#include "engine/gfx/render_target.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_source.h"
#include "engine/gfx/texture.h"

namespace engine {

class GlTexture final : public Texture {
  public:
    GlTexture(std::shared_ptr<DeviceShared> d, int w, int h, const std::uint8_t* rgba,
              TextureFilter f, TextureWrap wr);
    ~GlTexture() override;
    GLuint name() const { return name_; }
    const DeviceShared* owner() const { return device_.get(); }

  protected:
    void applySampling() override;
    void upload(int x, int y, int w, int h, const std::uint8_t* rgba) override;
    void freeDeviceMemory() override;

  private:
    std::shared_ptr<DeviceShared> device_;
    GLuint name_ = 0;
};

class GlTarget final : public RenderTarget {
  public:
    GlTarget(std::shared_ptr<DeviceShared> d, const RenderTargetDesc& desc);
    ~GlTarget() override;
    GLuint name() const { return color_; }
    GLuint framebuffer() const { return fbo_; }
    const DeviceShared* owner() const { return device_.get(); }

  protected:
    void applySampling() override;
    void upload(int, int, int, int, const std::uint8_t*) override {}
    void freeDeviceMemory() override;

  private:
    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
};

struct GlUniform {
    PropertyId id;
    GLint location;
    GLenum type;
    int unit;  // texture unit of a sampler, else -1
};

class GlShader final : public Shader {
  public:
    GlShader(std::shared_ptr<DeviceShared> d, std::string name, const ShaderSource& source);
    ~GlShader() override;
    GLuint program() const { return program_; }
    const std::vector<GlUniform>& glUniforms() const { return glUniforms_; }

  private:
    GLuint program_ = 0;
    std::vector<GlUniform> glUniforms_;
};

// Where the standard vertex attributes are bound in every program.
enum GlAttribute : GLuint { kPosition = 0, kColor = 1, kUv = 2 };

void applySampling(GLuint texture, TextureFilter f, TextureWrap w);

}  // namespace engine
