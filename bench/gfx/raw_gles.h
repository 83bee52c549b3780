#pragma once
// The hand-written peers: the same draws as the device's, in plain GLES 3 calls with nothing
// around them, so the device's own cost shows as the difference.
#include <GLES3/gl3.h>

#include <vector>

namespace bench_gfx {

GLuint compileProgram(const char* vertex, const char* fragment);

// A full-screen pass: one program, one static quad, the source bound, into `fbo`.
class RawPass {
  public:
    RawPass(const char* fragment);
    ~RawPass();
    void draw(GLuint sourceTexture, int sourceW, int sourceH, GLuint fbo, int w, int h);

  private:
    GLuint program_, vbo_, vao_;
    GLint texelLoc_, samplerLoc_;
};

// Quads of one texture, moved on the CPU each frame and drawn with one call.
class RawSprites {
  public:
    RawSprites(int count, GLuint texture);
    ~RawSprites();
    void frame(float t, int screenW, int screenH);

  private:
    struct V {
        float x, y, z;
        unsigned char r, g, b, a;
        float u, v;
    };
    int count_;
    GLuint texture_, program_, vbo_, ibo_, vao_;
    GLint mvpLoc_;
    std::vector<V> verts_;
};

}  // namespace bench_gfx
