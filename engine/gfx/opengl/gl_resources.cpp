/*
 * Creates, fills and deletes the GL names behind textures, render targets and shader programs. The
 * constructors do the GL work at once on the current context; each later GL call first checks the
 * shared `alive` flag, because names must not be touched after the context has gone. Pixel data
 * from the caller passes through flipRows on its way to GL. A render target that GL rejects
 * throws, while a shader that fails to compile or link keeps program 0 and its message in
 * infoLog_.
 */
#include "engine/gfx/opengl/gl_resources.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace engine {
namespace {

// Rows of `rgba` reversed: images count from the top, GL textures from the bottom.
std::vector<std::uint8_t> flipRows(const std::uint8_t* rgba, int w, int h) {
    std::vector<std::uint8_t> out(std::size_t(w) * std::size_t(h) * 4);
    const std::size_t row = std::size_t(w) * 4;
    // With h = 3, source row 0 lands in row 2, row 1 stays and row 2 lands in row 0. The result is
    // tightly packed, w * 4 bytes a row.
    for (int y = 0; y < h; ++y)
        std::copy_n(rgba + std::size_t(y) * row, row, out.data() + std::size_t(h - 1 - y) * row);
    return out;
}

std::string shaderLog(GLuint s) {
    GLint n = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &n);
    // The length GL reports includes the terminating null, which the loop below trims. At least
    // one byte is allocated, so a shader with no log (n = 0) ends as an empty string.
    std::string log(std::size_t(std::max(n, 1)), '\0');
    glGetShaderInfoLog(s, n, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

std::string programLog(GLuint p) {
    GLint n = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &n);
    std::string log(std::size_t(std::max(n, 1)), '\0');
    glGetProgramInfoLog(p, n, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

// On success the caller owns the returned shader name. On failure the name is already deleted, the
// result is 0 and `error` holds the log, which has to be read before the deletion.
GLuint compileStage(GLenum kind, const std::string& text, std::string& error) {
    GLuint s = glCreateShader(kind);
    const char* src = text.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        error = std::string(kind == GL_VERTEX_SHADER ? "vertex stage: " : "fragment stage: ") +
                shaderLog(s);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// A uniform that passes this test is given a texture unit; the others keep unit -1.
bool isSampler(GLenum type) {
    return type == GL_SAMPLER_2D;
}

}  // namespace

// Leaves `texture` bound to GL_TEXTURE_2D, which both constructors rely on for the glTexImage2D
// that follows. The minifying filter must be set: GL's default expects mipmaps, and with only
// level 0 filled the texture would be incomplete.
void applySampling(GLuint texture, TextureFilter f, TextureWrap w) {
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint filter = f == TextureFilter::Point ? GL_NEAREST : GL_LINEAR;
    GLint wrap = w == TextureWrap::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

// --- textures -----------------------------------------------------------------------------

GlTexture::GlTexture(std::shared_ptr<DeviceShared> d, int w, int h, const std::uint8_t* rgba,
                     TextureFilter f, TextureWrap wr)
    : Texture(w, h, f, wr), device_(std::move(d)) {
    glGenTextures(1, &name_);
    engine::applySampling(name_, f, wr);
    // The unpack alignment is state of the whole context. If it had been left at 8, rows of odd
    // width (w = 3 is 12 bytes) would be read with padding that flipRows does not write.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (rgba) {
        auto rows = flipRows(rgba, w, h);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    } else {
        // Passing null to glTexImage2D would leave the texels undefined, so zeros are uploaded and
        // the texture starts as transparent black.
        std::vector<std::uint8_t> zero(std::size_t(w) * std::size_t(h) * 4, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, zero.data());
    }
}

GlTexture::~GlTexture() {
    if (!released()) freeDeviceMemory();
}

void GlTexture::applySampling() {
    if (device_->alive) engine::applySampling(name_, filter(), wrap());
}

void GlTexture::upload(int x, int y, int w, int h, const std::uint8_t* rgba) {
    if (!device_->alive) return;
    auto rows = flipRows(rgba, w, h);
    glBindTexture(GL_TEXTURE_2D, name_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // `y` counts from the top but GL's offset from the bottom: in a texture 64 high, 16 rows at y
    // = 8 start at GL row 64 - 8 - 16 = 40.
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, height() - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE,
                    rows.data());
}

void GlTexture::freeDeviceMemory() {
    if (device_->alive && name_) glDeleteTextures(1, &name_);
    // Zeroing the name makes a second call harmless.
    name_ = 0;
}

// --- render targets -----------------------------------------------------------------------

GlTarget::GlTarget(std::shared_ptr<DeviceShared> d, const RenderTargetDesc& desc)
    : RenderTarget(std::move(d), desc) {
    glGenTextures(1, &color_);
    engine::applySampling(color_, desc.filter, desc.wrap);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, desc.width, desc.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    // The framebuffer bound now is remembered and put back before the status is judged, so making
    // a target does not redirect later drawing, even when it throws.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    // With 0 bits depth_ stays 0 and the framebuffer has only its colour attachment. Otherwise 16
    // selects the 16-bit format, 17 the 24-bit one and 25 the 32-bit float one.
    if (desc.depthBits > 0) {
        // GLES has no 8-bit depth: the smallest format that holds the bits asked for.
        GLenum format = desc.depthBits <= 16   ? GL_DEPTH_COMPONENT16
                        : desc.depthBits <= 24 ? GL_DEPTH_COMPONENT24
                                               : GL_DEPTH_COMPONENT32F;
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, format, desc.width, desc.height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    }
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        // A constructor that throws never reaches its own destructor, so the names made so far
        // must be deleted here.
        freeDeviceMemory();
        throw std::runtime_error(
            "a " + std::to_string(desc.width) + "x" + std::to_string(desc.height) +
            " render target is incomplete (status " + std::to_string(status) + ")");
    }
}

GlTarget::~GlTarget() {
    if (!released()) freeDeviceMemory();
}

void GlTarget::applySampling() {
    if (device_->alive) engine::applySampling(color_, filter(), wrap());
}

void GlTarget::freeDeviceMemory() {
    // Deleting the bound framebuffer leaves GL drawing to the screen, which the device now
    // believes as well.
    leaveDevice();
    if (device_->alive) {
        if (fbo_) glDeleteFramebuffers(1, &fbo_);
        if (color_) glDeleteTextures(1, &color_);
        if (depth_) glDeleteRenderbuffers(1, &depth_);
    }
    fbo_ = color_ = depth_ = 0;
}

// --- shaders ------------------------------------------------------------------------------

GlShader::GlShader(std::shared_ptr<DeviceShared> d, std::string name, const ShaderSource& source)
    : Shader(std::move(d), std::move(name)) {
    std::string error;
    GLuint vs = compileStage(GL_VERTEX_SHADER, completeStage(source.vertex), error);
    // The fragment stage is compiled only if the vertex stage succeeded, so `error` describes the
    // first stage that failed.
    GLuint fs = vs ? compileStage(GL_FRAGMENT_SHADER, completeStage(source.fragment), error) : 0;
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        infoLog_ = error;
        return;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    // Attribute locations take effect at link time, so they must be bound before glLinkProgram.
    // Fixed numbers let one vertex layout serve every program.
    glBindAttribLocation(program_, kPosition, "a_position");
    glBindAttribLocation(program_, kColor, "a_color");
    glBindAttribLocation(program_, kUv, "a_uv");
    glLinkProgram(program_);
    // Attached shaders are only marked for deletion here; GL keeps them until the program itself
    // is deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        infoLog_ = "link: " + programLog(program_);
        glDeleteProgram(program_);
        program_ = 0;
        return;
    }
    GLint count = 0;
    glGetProgramiv(program_, GL_ACTIVE_UNIFORMS, &count);
    // glUniform1i writes to the program in use, so this one must be current before the sampler
    // units are set below. It is still current when the constructor returns.
    glUseProgram(program_);
    int unit = 0;
    for (GLint i = 0; i < count; ++i) {
        char uname[256];
        GLsizei len = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program_, GLuint(i), sizeof uname, &len, &size, &type, uname);
        std::string_view n(uname, std::size_t(len));
        // GL reports an array by its first element: "_Weights[0]" is registered as "_Weights", the
        // name a material would use. The location is still queried with the full name.
        if (n.ends_with("[0]")) n.remove_suffix(3);
        GLint loc = glGetUniformLocation(program_, uname);
        if (loc < 0) continue;  // a member of a uniform block
        GlUniform u{propertyId(n), loc, type, -1};
        if (isSampler(type)) {
            // Samplers are numbered in the order GL lists them, the first 0, the next 1. The unit
            // is stored in the program here, so a draw only has to bind its texture to that unit.
            u.unit = unit++;
            glUniform1i(loc, u.unit);
        }
        // Both lists grow together, so entry i of each describes the same uniform.
        glUniforms_.push_back(u);
        uniforms_.push_back(u.id);
    }
    // Reached only after a successful link and once the uniform lists are complete.
    compiled_ = true;
}

GlShader::~GlShader() {
    if (program_ && device_->alive) glDeleteProgram(program_);
}

}  // namespace engine
