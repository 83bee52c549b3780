/*
 * Takes a picture to a full-size result in five draws of one quad. Data goes from src_ to a_, then
 * to b_, a_ and b_ again, and the last draw joins b_ with src_ into dest_. The constructor
 * compiles, uploads and allocates, which leaves frame() with state changes and draws; it returns
 * without waiting for the GPU. A GL context must be current from construction to destruction.
 */
#pragma once
// The bloom chain's five passes written by hand in GLES, the peer of the chain: its own
// programs (from the shader files' text it is given), its own targets made once (the pool hands
// the chain the same ones every frame), uniform locations looked up once, one static quad, the
// same sizes, sampling changes, discards and parameter values as the chain. Its textures are
// RGBA8 without mipmaps, like the device's. It binds what it draws with on every frame; a
// device used between its frames must forget what it believes is bound
// (GlDevice::resetStateCache).
#include <GLES3/gl3.h>

#include <cstdint>
#include <string>

#include "engine/gfx/opengl/gl_resources.h"
#include "engine/gfx/shader_source.h"

namespace fx_bench {

// The text of each pass's shader file.
struct FivePassShaders {
    std::string downsample, bright, blur, combine;
};

class HandWritten {
  public:
    // Over a w x h source image of top-row-first RGBA bytes.
    HandWritten(int w, int h, const std::uint8_t* rgba, const FivePassShaders& shaders)
        : W_(w), H_(h) {
        downsample_ = program(shaders.downsample);
        bright_ = program(shaders.bright);
        blur_ = program(shaders.blur);
        combine_ = program(shaders.combine);
        src_ = texture(W_, H_, rgba);
        // Rounds a quarter of the side to the nearest whole number: 1280 gives 320, 1282 gives
        // 321. Both sides must be at least 2, as a side of 1 gives int(0.75) = 0.
        w_ = int(float(W_) * 0.25f + 0.5f);
        h_ = int(float(H_) * 0.25f + 0.5f);
        a_ = texture(w_, h_, nullptr);
        b_ = texture(w_, w_, nullptr);
        dest_ = texture(W_, H_, nullptr);
        fa_ = framebuffer(a_);
        fb_ = framebuffer(b_);
        fdest_ = framebuffer(dest_);

        glGenVertexArrays(1, &vao_);
        glBindVertexArray(vao_);
        const float quad[] = {-1, -1, 0, 0, 1, -1, 1, 0, 1, 1, 1, 1, -1, 1, 0, 1};
        glGenBuffers(1, &vbo_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        glEnableVertexAttribArray(engine::kPosition);
        glVertexAttribPointer(engine::kPosition, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
        glEnableVertexAttribArray(engine::kUv);
        glVertexAttribPointer(engine::kUv, 2, GL_FLOAT, GL_FALSE, 16,
                              reinterpret_cast<const void*>(8));
        // With its array off, the colour attribute reads one constant, opaque white. The switch is
        // stored in the VAO, but the constant belongs to the context, and frame() does not set it
        // again.
        glDisableVertexAttribArray(engine::kColor);
        glVertexAttrib4f(engine::kColor, 1, 1, 1, 1);
    }
    ~HandWritten() {
        for (auto p : {downsample_.id, bright_.id, blur_.id, combine_.id}) glDeleteProgram(p);
        const GLuint fbos[] = {fa_, fb_, fdest_};
        glDeleteFramebuffers(3, fbos);
        const GLuint texs[] = {src_, a_, b_, dest_};
        glDeleteTextures(4, texs);
        glDeleteBuffers(1, &vbo_);
        glDeleteVertexArrays(1, &vao_);
    }
    HandWritten(const HandWritten&) = delete;
    HandWritten& operator=(const HandWritten&) = delete;

    void frame() {
        glBindVertexArray(vao_);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        // across rescales step by H_ / W_ so that both offsets cover the same number of source
        // pixels. At 1280 x 720 step is about 0.0057 and across about 0.0032, each some 4.1
        // pixels.
        const float step = 0.04f / 7, across = step / float(W_) * float(H_);
        // Filters are stored in the texture, and the last pass leaves src_ on nearest, so linear
        // has to be set again here.
        sampling(src_, GL_LINEAR);
        pass(fa_, w_, h_, downsample_, src_, [&] {
            glUniform4f(downsample_.offset, 1.0f / float(4 * w_), 1.0f / float(4 * h_), 0, 0);
        });
        sampling(a_, GL_NEAREST);
        pass(fb_, w_, w_, bright_, a_, [&] {
            glUniform1f(bright_.threshold, 0.8f);
            glUniform1f(bright_.intensity, 0.7f);
        });
        sampling(b_, GL_LINEAR);
        // The two blurs differ in the sign of x, so they run along opposite diagonals. This one
        // can overwrite a_ because bright_ has already read it.
        pass(fa_, w_, h_, blur_, b_, [&] { glUniform4f(blur_.offset, -across, step, 0, 0); });
        sampling(a_, GL_LINEAR);
        pass(fb_, w_, w_, blur_, a_, [&] { glUniform4f(blur_.offset, across, step, 0, 0); });
        sampling(src_, GL_NEAREST);
        // The last pass reads two textures. b_ goes on unit 1, then unit 0 is made active again
        // because pass() and sampling() bind on whichever unit is active.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, b_);
        glActiveTexture(GL_TEXTURE0);
        pass(fdest_, W_, H_, combine_, src_, [&] {
            glUniform1i(combine_.bloom, 1);
            glUniform1f(combine_.minus, 0.03f);
            glUniform4f(combine_.center, 0.5f, 0.65f, 0, 0);
            glUniform1f(combine_.smoothness, 2);
            glUniform4f(combine_.color, 0, 0, 0, 1);
            glUniform1f(combine_.intensity, 1);
        });
    }

  private:
    // One set of names serves all four programs. A uniform that a shader lacks gets location -1,
    // and glUniform calls on -1 are silently ignored.
    struct Program {
        GLuint id = 0;
        GLint mvp = -1, texture = -1, offset = -1, threshold = -1, intensity = -1, bloom = -1,
              minus = -1, center = -1, smoothness = -1, color = -1;
    };
    static GLuint stage(GLenum kind, const std::string& text) {
        GLuint s = glCreateShader(kind);
        auto full = engine::completeStage(text);
        const char* p = full.c_str();
        glShaderSource(s, 1, &p, nullptr);
        glCompileShader(s);
        return s;
    }
    static Program program(const std::string& file) {
        auto src = engine::parseShaderFile(file);
        Program p;
        p.id = glCreateProgram();
        GLuint v = stage(GL_VERTEX_SHADER, src.vertex), f = stage(GL_FRAGMENT_SHADER, src.fragment);
        glAttachShader(p.id, v);
        glAttachShader(p.id, f);
        // Attribute locations take effect at linking, so they are bound first; one VAO can then
        // feed all four programs.
        glBindAttribLocation(p.id, engine::kPosition, "a_position");
        glBindAttribLocation(p.id, engine::kColor, "a_color");
        glBindAttribLocation(p.id, engine::kUv, "a_uv");
        glLinkProgram(p.id);
        glDeleteShader(v);
        glDeleteShader(f);
        auto at = [&](const char* n) { return glGetUniformLocation(p.id, n); };
        p.mvp = at("_MVP");
        p.texture = at("_Texture");
        p.offset = at("_Offset");
        p.threshold = at("_Threshold");
        p.intensity = at("_Intensity");
        p.bloom = at("_Bloom");
        p.minus = at("_Minus");
        p.center = at("_Center");
        p.smoothness = at("_Smoothness");
        p.color = at("_Color");
        // Uniform values live in the program, so the matrix and texture unit set here last for all
        // frames. glUniform writes to the program in use, hence this call first.
        glUseProgram(p.id);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        glUniformMatrix4fv(p.mvp, 1, GL_FALSE, identity);
        glUniform1i(p.texture, 0);
        return p;
    }
    static GLuint texture(int w, int h, const std::uint8_t* rgba) {
        GLuint t;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // The default minifying filter needs mipmaps; with level 0 alone the texture would be
        // incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return t;
    }
    static GLuint framebuffer(GLuint colour) {
        GLuint f;
        glGenFramebuffers(1, &f);
        glBindFramebuffer(GL_FRAMEBUFFER, f);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
        return f;
    }
    static void sampling(GLuint t, GLint filter) {
        glBindTexture(GL_TEXTURE_2D, t);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    }
    // Draws the quad with p over the whole of fbo. source must not be the texture attached to fbo,
    // since reading and writing one texture in a draw is undefined. uniforms runs after
    // glUseProgram so that its values reach p.
    template <class F>
    void pass(GLuint fbo, int w, int h, const Program& p, GLuint source, F uniforms) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        const GLenum colour = GL_COLOR_ATTACHMENT0;
        // The old contents can be dropped because the quad covers the whole target with blending
        // off. This attachment name is valid for framebuffer objects, not for framebuffer 0.
        glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, &colour);
        glViewport(0, 0, w, h);
        glScissor(0, 0, w, h);
        glUseProgram(p.id);
        uniforms();
        glBindTexture(GL_TEXTURE_2D, source);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    }

    int W_, H_, w_ = 0, h_ = 0;
    Program downsample_, bright_, blur_, combine_;
    GLuint src_ = 0, a_ = 0, b_ = 0, dest_ = 0, fa_ = 0, fb_ = 0, fdest_ = 0, vao_ = 0, vbo_ = 0;
};

}  // namespace fx_bench
