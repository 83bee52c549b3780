/*
 * Draws the two raw workloads, a full-screen pass and a batch of textured quads, with plain GL
 * calls. Both classes build their program, VAO and buffers in the constructor, so a draw only sets
 * state, sends its uniforms and, for sprites, new vertices. They leave the program, texture and
 * framebuffer bound and do not touch the scissor test; the caller has to set that before and tell
 * other users of the context afterwards.
 */
#include "bench/gfx/raw_gles.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace bench_gfx {
namespace {

// A shader that fails to compile ends the process with its log, so a broken program is not timed.
GLuint stage(GLenum kind, const char* src) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "raw shader: %s\n", log);
        std::abort();
    }
    return s;
}

// Derives uv from the position, -1 to 0 and 1 to 1, so the quad needs no uv buffer.
const char* const kPassVertex = R"(#version 300 es
in vec2 a_position;
out vec2 v_uv;
void main() { v_uv = a_position * 0.5 + 0.5; gl_Position = vec4(a_position, 0.0, 1.0); }
)";

const char* const kSpriteVertex = R"(#version 300 es
in vec3 a_position; in vec4 a_color; in vec2 a_uv;
uniform mat4 u_mvp;
out vec2 v_uv; out vec4 v_color;
void main() { v_uv = a_uv; v_color = a_color; gl_Position = u_mvp * vec4(a_position, 1.0); }
)";

const char* const kSpriteFragment = R"(#version 300 es
precision highp float;
uniform sampler2D u_tex;
in vec2 v_uv; in vec4 v_color;
out vec4 c;
void main() { c = texture(u_tex, v_uv) * v_color; }
)";

}  // namespace

GLuint compileProgram(const char* vertex, const char* fragment) {
    GLuint p = glCreateProgram();
    GLuint vs = stage(GL_VERTEX_SHADER, vertex), fs = stage(GL_FRAGMENT_SHADER, fragment);
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    // Must precede linking. Names a shader lacks, such as a_color in the pass shader, are allowed
    // here.
    glBindAttribLocation(p, 0, "a_position");
    glBindAttribLocation(p, 1, "a_color");
    glBindAttribLocation(p, 2, "a_uv");
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    return p;
}

RawPass::RawPass(const char* fragment) {
    program_ = compileProgram(kPassVertex, fragment);
    texelLoc_ = glGetUniformLocation(program_, "_TextureSize");
    samplerLoc_ = glGetUniformLocation(program_, "_Texture");
    // Strip order: lower left, lower right, upper left, upper right. Going round the corners
    // instead would leave part of the square undrawn.
    const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);
}

RawPass::~RawPass() {
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
}

void RawPass::draw(GLuint src, int sw, int sh, GLuint fbo, int w, int h) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, w, h);
    glDisable(GL_BLEND);
    glUseProgram(program_);
    // For a 1280 x 720 source this sends 1/1280, 1/720, 1280, 720. sw and sh must not be 0.
    glUniform4f(texelLoc_, 1.0f / float(sw), 1.0f / float(sh), float(sw), float(sh));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, src);
    glUniform1i(samplerLoc_, 0);
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
}

RawSprites::RawSprites(int count, GLuint texture) : count_(count), texture_(texture) {
    program_ = compileProgram(kSpriteVertex, kSpriteFragment);
    mvpLoc_ = glGetUniformLocation(program_, "u_mvp");
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The VAO records this binding, so frame() can draw without binding ibo_ again.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    std::vector<GLuint> idx;
    // Two triangles share four vertices: sprite 2 gets 8, 9, 10 and 8, 10, 11. The indices depend
    // on the count alone, so they are uploaded once.
    for (int i = 0; i < count; ++i)
        for (GLuint k : {0u, 1u, 2u, 0u, 2u, 3u}) idx.push_back(GLuint(i) * 4 + k);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(V), nullptr);
    // The colour bytes follow 12 bytes of position and are scaled so that 255 reads as 1.0; uv
    // starts at byte 16. The offsets must match the layout of V.
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V), (void*)12);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(V), (void*)16);
    glBindVertexArray(0);
    verts_.resize(std::size_t(count) * 4);
}

RawSprites::~RawSprites() {
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
}

void RawSprites::frame(float t, int w, int h) {
    // The same placement as the device's benchmark scene: a grid drifting sideways.
    for (int i = 0; i < count_; ++i) {
        // Rows are 28 pixels apart and quads 32 high, so neighbouring rows overlap by 4 pixels and
        // blend in index order.
        float x = float(i % 40) * 32 + std::fmod(t * 10, 32.0f), y = float(i / 40) * 28;
        V* q = &verts_[std::size_t(i) * 4];
        q[0] = {x, y, 0, 255, 255, 255, 255, 0, 0};
        q[1] = {x + 32, y, 0, 255, 255, 255, 255, 1, 0};
        q[2] = {x + 32, y + 32, 0, 255, 255, 255, 255, 1, 1};
        q[3] = {x, y + 32, 0, 255, 255, 255, 255, 0, 1};
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    glClearColor(0.1f, 0.1f, 0.1f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program_);
    // Pixels to clip space.
    const float m[16] = {
        2.0f / float(w), 0, 0, 0, 0, 2.0f / float(h), 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
    // The matrix is in column order, with the -1 shifts in its last column. At w = 1280, x = 0
    // gives -1, 640 gives 0 and 1280 gives 1.
    glUniformMatrix4fv(mvpLoc_, 1, GL_FALSE, m);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Replacing the whole store lets the driver hand out fresh memory instead of waiting for the
    // previous frame's draw to finish reading.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts_.size() * sizeof(V)), verts_.data(),
                 GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, count_ * 6, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
}

}  // namespace bench_gfx
