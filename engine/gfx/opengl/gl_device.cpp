/*
 * Draws through OpenGL ES 3 with one vertex array, one vertex buffer and one index buffer that all
 * draws refill. A draw selects the program, uploads its uniforms, sets blending and depth testing,
 * streams the geometry and then takes off any temporary samplers. Program, blend and depth are
 * cached to skip repeated GL calls, so code that changes them elsewhere must reset the cache. At a
 * frame's end a fence joins a queue, and before the next frame that queue is drained far enough to
 * bound the work the GPU still owes. The context must be current for the whole life of the object.
 */
#include "engine/gfx/opengl/gl_device.h"

#include <GLES3/gl3.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/gfx/opengl/gl_resources.h"

namespace engine {
namespace {

// glGetString returns null when no context is current; the empty string made of it is what the
// constructor tests for.
std::string glString(GLenum e) {
    auto* s = glGetString(e);
    return s ? reinterpret_cast<const char*>(s) : "";
}

}  // namespace

GlDevice::GlDevice(int screenWidth, int screenHeight) : Device(screenWidth, screenHeight) {
    std::string version = glString(GL_VERSION);
    if (version.empty())
        throw std::runtime_error("no OpenGL ES context is current for the graphics device");
    GLint major = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    if (major < 3) throw std::runtime_error("OpenGL ES 3.0 is needed, the context is " + version);
    description_ = glString(GL_RENDERER) + ", " + version;
    // The limit is asked of the driver.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);

    // GLES 3 draws without a vertex array object, a desktop core profile does not: one for all.
    glGenVertexArrays(1, &vao_);
    // Bound before the buffers and attributes below, because the index buffer binding and the
    // enabled attributes are stored in the vertex array.
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glEnableVertexAttribArray(kPosition);
    glEnableVertexAttribArray(kColor);
    glEnableVertexAttribArray(kUv);

    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    // glTexImage2D below fills whichever texture is bound, so white_ has to be bound by the end of
    // this call.
    applySampling(white_, TextureFilter::Point, TextureWrap::Clamp);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);

    // A sampler object bound to a unit overrides the filter and wrap of the texture there. That
    // lets one draw read nearest without touching the texture's own settings; there is one sampler
    // for each wrap mode.
    for (auto [sampler, wrap] :
         {std::pair{&nearestClamp_, GL_CLAMP_TO_EDGE}, std::pair{&nearestRepeat_, GL_REPEAT}}) {
        glGenSamplers(1, sampler);
        glSamplerParameteri(*sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glSamplerParameteri(*sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glSamplerParameteri(*sampler, GL_TEXTURE_WRAP_S, wrap);
        glSamplerParameteri(*sampler, GL_TEXTURE_WRAP_T, wrap);
    }

    // glClear ignores the viewport but obeys the scissor box, so with this on a clear stays within
    // the rectangle that applyViewport set.
    glEnable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    // With LEQUAL, a later triangle at the same depth as an earlier one still shows.
    glDepthFunc(GL_LEQUAL);
    applyViewport(0, 0, screenWidth, screenHeight);
    registerBuiltinShaders();
}

// Runs while the context is still current. The pool belongs to the base class and would otherwise
// be destroyed only after this part of the device is gone, so it is emptied here.
GlDevice::~GlDevice() {
    for (auto& f : fences_) glDeleteSync(static_cast<GLsync>(f.sync));
    temporaries().clear();
    glDeleteTextures(1, &white_);
    glDeleteSamplers(1, &nearestClamp_);
    glDeleteSamplers(1, &nearestRepeat_);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
    glDeleteVertexArrays(1, &vao_);
}

std::shared_ptr<Texture> GlDevice::makeTexture(int w, int h, const std::uint8_t* rgba,
                                               TextureFilter f, TextureWrap wr) {
    return std::make_shared<GlTexture>(shared_, w, h, rgba, f, wr);
}

std::shared_ptr<RenderTarget> GlDevice::makeRenderTarget(const RenderTargetDesc& d) {
    auto t = std::make_shared<GlTarget>(shared_, d);
    // Making it bound another framebuffer on the way; the current target stays what it was.
    bindTarget(target());
    return t;
}

std::shared_ptr<Shader> GlDevice::makeShader(const std::string& name, const ShaderSource& source) {
    auto s = std::make_shared<GlShader>(shared_, name, source);
    program_ = 0;  // linking made its program current
    glUseProgram(0);
    return s;
}

// For use after other code has changed GL state. The value -1 equals neither 0 nor 1, so the next
// draw sets blending and depth testing afresh, and program 0 makes it select its program again.
// The framebuffer is bound at once.
void GlDevice::resetStateCache() {
    program_ = 0;
    blend_ = depth_ = -1;
    bindTarget(target());
}

void GlDevice::bindTarget(RenderTarget* t) {
    glBindFramebuffer(GL_FRAMEBUFFER, t ? static_cast<GlTarget*>(t)->framebuffer() : 0);
}

// Works on the framebuffer bound at the moment, so t must be the bound target; t itself only tells
// whether there is depth. Colour stands first in the list, so a count of 1 drops colour alone.
void GlDevice::invalidate(RenderTarget* t) {
    const GLenum both[2] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
    glInvalidateFramebuffer(GL_FRAMEBUFFER, t->depthBits() > 0 ? 2 : 1, both);
}

void GlDevice::applyViewport(int x, int y, int w, int h) {
    glViewport(x, y, w, h);
    glScissor(x, y, w, h);
}

void GlDevice::clearNow(bool color, bool depth, const Color& c) {
    GLbitfield mask = 0;
    if (color) {
        glClearColor(c.r, c.g, c.b, c.a);
        // A clear obeys the write masks: with colour or, below, depth writes off, it would leave
        // the old contents.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (depth) {
        glClearDepthf(1.0f);
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (mask) glClear(mask);
}

// Maps a texture to its GL name, with white for none, a released one or one that belongs to
// another device. The owner test matters because a name from another context could denote an
// unrelated texture in this one. Plain textures and targets are separate classes, hence two casts.
unsigned GlDevice::textureName(const Texture* t) const {
    if (!t || t->released()) return white_;
    if (auto* g = dynamic_cast<const GlTexture*>(t))
        return g->owner() == shared_.get() ? g->name() : white_;
    if (auto* g = dynamic_cast<const GlTarget*>(t))
        return g->owner() == shared_.get() ? g->name() : white_;
    return white_;  // made by another device
}

// Sends every uniform on each draw, since a program keeps the values of its previous draw.
// glUniform calls act on the program in use, so drawNow selects the program first.
void GlDevice::uploadUniforms(const GlShader& shader, const Material& material,
                              const DrawState& state) {
    // Sixteen zeros, enough for the largest uniform type below, a 4x4 matrix.
    static const Float16 zero{};
    const auto& globals = const_cast<GlDevice*>(this)->globals();
    for (const auto& u : shader.glUniforms()) {
        // A unit of 0 or more marks a sampler. A material or global entry without a texture is
        // passed over for the next source, but a released texture ends the search and reads white.
        if (u.unit >= 0) {
            const Texture* t = nullptr;
            if (u.id == properties::texture() && state.texture) {
                t = state.texture;
            } else if (auto* v = material.find(u.id); v && v->texture) {
                t = v->texture.get();
            } else if (auto* g = globals.find(u.id); g && g->texture) {
                t = g->texture.get();
            }
            glActiveTexture(GL_TEXTURE0 + GLenum(u.unit));
            glBindTexture(GL_TEXTURE_2D, textureName(t));
            // The comparison is by pointer, so another sampler that holds the draw's texture is
            // read nearest too.
            if (t && t == state.texture && state.texelsOnPixels) sampleNearest(u.unit, *t);
            continue;
        }
        const float* d = zero.data();
        // Declared outside the branches because d may point into it until the upload.
        Float4 size;
        if (u.id == properties::mvp()) {
            d = state.mvp.data();
        } else if (u.id == properties::textureSize() && state.texture) {
            // For a 256 by 128 texture this is (1/256, 1/128, 256, 128).
            size = {1.0f / float(state.texture->width()), 1.0f / float(state.texture->height()),
                    float(state.texture->width()), float(state.texture->height())};
            d = size.data();
        } else if (auto* v = material.find(u.id)) {
            d = v->data.data();
        } else if (auto* g = globals.find(u.id)) {
            d = g->data.data();
        }
        // The type declared in the shader decides how many floats are read, not the kind of the
        // value that was set.
        switch (u.type) {
            case GL_FLOAT:
                glUniform1fv(u.location, 1, d);
                break;
            case GL_FLOAT_VEC2:
                glUniform2fv(u.location, 1, d);
                break;
            case GL_FLOAT_VEC3:
                glUniform3fv(u.location, 1, d);
                break;
            case GL_FLOAT_VEC4:
                glUniform4fv(u.location, 1, d);
                break;
            case GL_FLOAT_MAT4:
                glUniformMatrix4fv(u.location, 1, GL_FALSE, d);
                break;
            case GL_INT:
            case GL_BOOL:
                // The conversion drops the fraction: 2.9 is sent as 2.
                glUniform1i(u.location, GLint(d[0]));
                break;
            default:
                break;  // shapes no value of ours has
        }
    }
}

// Overrides the sampling of one unit for the current draw and notes it in a bit mask. The mask has
// 32 bits, so higher units keep bilinear sampling.
void GlDevice::sampleNearest(int unit, const Texture& t) {
    // Only a bilinear texture gains; a point one samples the nearest texel already.
    if (unit >= 32 || t.filter() != TextureFilter::Bilinear) return;
    glBindSampler(GLuint(unit), t.wrap() == TextureWrap::Clamp ? nearestClamp_ : nearestRepeat_);
    nearestUnits_ |= std::uint32_t(1) << unit;
}

// Unbinds what sampleNearest bound; a sampler left behind would override whatever texture the unit
// gets next. With units 0 and 2 in use the mask is 101 in binary: units 0 and 2 are released, and
// the loop ends with the mask at zero.
void GlDevice::releaseNearest() {
    for (int unit = 0; nearestUnits_; ++unit, nearestUnits_ >>= 1)
        if (nearestUnits_ & 1) glBindSampler(GLuint(unit), 0);
}

void GlDevice::drawNow(std::span<const Vertex> vertices, std::span<const std::uint32_t> indices,
                       const Material& material, const DrawState& state) {
    // The cast is unchecked: the material must hold a shader made by this backend.
    auto& shader = static_cast<const GlShader&>(*material.shader());
    if (shader.program() != program_) {
        program_ = shader.program();
        glUseProgram(program_);
    }
    uploadUniforms(shader, material, state);

    int blend = state.blend == BlendMode::Alpha ? 1 : 0;
    if (blend != blend_) {
        blend_ = blend;
        if (blend) {
            glEnable(GL_BLEND);
            // Alpha has its own factors so that coverage adds up in a target: 0.5 over 0.5 gives
            // 0.5 + 0.5 * 0.5 = 0.75, where the colour factors would give 0.5.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
    }
    int depth = state.depthTest ? 1 : 0;
    if (depth != depth_) {
        depth_ = depth;
        if (depth)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
    }

    // Buffers grow to the largest draw and are orphaned on every upload, so a draw never waits
    // for the previous one to be read.
    std::size_t vbytes = vertices.size_bytes(), ibytes = indices.size_bytes();
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    if (vbytes > vboSize_) vboSize_ = vbytes;
    // Passing null asks for new storage of the full size; after a draw of 4000 bytes, one of 1200
    // still allocates 4000 and fills the first 1200.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vboSize_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vbytes), vertices.data());
    if (ibytes > iboSize_) iboSize_ = ibytes;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(iboSize_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(ibytes), indices.data());

    const auto stride = GLsizei(sizeof(Vertex));
    // Each pointer call records the buffer bound to GL_ARRAY_BUFFER, so vbo_ must be bound here.
    // Colour bytes are normalised: 255 reaches the shader as 1.0.
    glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, x)));
    glVertexAttribPointer(kColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, r)));
    glVertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, u)));
    // The null pointer is an offset of 0 into the bound index buffer.
    glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, nullptr);
    releaseNearest();
}

// Reads from the bound framebuffer, so another target is bound for the read and the current one
// put back afterwards. glReadPixels into memory waits for the draws before it to finish.
Image GlDevice::readNow(RenderTarget* t) {
    if (t != target()) bindTarget(t);
    Image img;
    img.width = t ? t->width() : screenWidth();
    img.height = t ? t->height() : screenHeight();
    std::vector<std::uint8_t> rows(std::size_t(img.width) * std::size_t(img.height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    if (t != target()) bindTarget(target());
    // GL reads from the bottom row up; an image is top row first.
    img.rgba.resize(rows.size());
    // With a height of 3, image row 0 is copied from GL row 2 and row 2 from GL row 0.
    const std::size_t row = std::size_t(img.width) * 4;
    for (int y = 0; y < img.height; ++y)
        std::memcpy(img.rgba.data() + std::size_t(y) * row,
                    rows.data() + std::size_t(img.height - 1 - y) * row, row);
    return img;
}

void GlDevice::frameEnded() {
    GLsync sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // Sent on now: a swap of an offscreen buffer flushes nothing, and commands that are never
    // flushed only gather in the driver's memory.
    glFlush();
    if (!sync) {  // no fence to wait on: finish the frame here instead
        glFinish();
        setCompletedFrames(frame());
        return;
    }
    // Appended in frame order, so the front is always the oldest unfinished frame.
    fences_.push_back({frame(), sync});
}

void GlDevice::limitFramesInFlight() {
    // Finished fences are retired without waiting; the oldest one is waited on while the frame
    // about to start would make more than kMaxFramesInFlight unfinished.
    constexpr GLuint64 kSlice = 100'000'000;  // ns; the wait repeats until it ends
    while (!fences_.empty()) {
        const bool mustWait = fences_.size() >= std::size_t(kMaxFramesInFlight);
        auto sync = static_cast<GLsync>(fences_.front().sync);
        // The flags are 0 because frameEnded has already flushed the fence. With a limit of 2 and
        // two fences queued, the older is waited on in slices; the one left is then only polled
        // with a timeout of 0, and the loop stops if it is not done.
        const GLenum r = glClientWaitSync(sync, 0, mustWait ? kSlice : 0);
        if (r == GL_TIMEOUT_EXPIRED) {
            if (mustWait) continue;
            break;
        }
        // Signalled (or the wait failed, when the context is lost: nothing left to wait for).
        setCompletedFrames(fences_.front().frames);
        glDeleteSync(sync);
        fences_.pop_front();
    }
}

}  // namespace engine
