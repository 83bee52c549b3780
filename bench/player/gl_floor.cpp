// The least a GL program on this machine's driver can be: SDL's offscreen window at 1280x720
// with the player's context (OpenGL ES 3.0, RGBA8, 24-bit depth, double-buffered), one shader
// and one 64x64 texture drawn as a blended full-screen quad, 90 frames, each swapped and
// finished. The player's resident memory is read against this floor: what lies above it is the
// game's, what lies under it is the driver's whatever the game does.
#include <SDL.h>
#include <SDL_opengles2.h>

#include <cstdio>
#include <vector>

namespace {

// Looks up a GL entry point by name at run time and casts it to F. The cast is unchecked, so F
// must be the prototype of exactly that function. SDL needs a current context for the lookup, so
// main calls this only after creating one.
template <class F>
F gl(const char* name) {
    return reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
}

}  // namespace

int main() {
    // Must come before SDL_Init, which is where SDL picks its video driver.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "gl_floor: %s\n", SDL_GetError());
        return 1;
    }
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* w = SDL_CreateWindow("gl_floor", 0, 0, 1280, 720, SDL_WINDOW_OPENGL);
    // A failed window leaves c null too, so the one test below covers both failures. On success
    // the new context is also made current on this thread.
    SDL_GLContext c = w ? SDL_GL_CreateContext(w) : nullptr;
    if (!c) {
        std::fprintf(stderr, "gl_floor: %s\n", SDL_GetError());
        return 1;
    }
    auto createShader = gl<PFNGLCREATESHADERPROC>("glCreateShader");
    auto shaderSource = gl<PFNGLSHADERSOURCEPROC>("glShaderSource");
    auto compileShader = gl<PFNGLCOMPILESHADERPROC>("glCompileShader");
    auto createProgram = gl<PFNGLCREATEPROGRAMPROC>("glCreateProgram");
    auto attachShader = gl<PFNGLATTACHSHADERPROC>("glAttachShader");
    auto linkProgram = gl<PFNGLLINKPROGRAMPROC>("glLinkProgram");
    auto useProgram = gl<PFNGLUSEPROGRAMPROC>("glUseProgram");
    auto genTextures = gl<PFNGLGENTEXTURESPROC>("glGenTextures");
    auto bindTexture = gl<PFNGLBINDTEXTUREPROC>("glBindTexture");
    auto texImage2D = gl<PFNGLTEXIMAGE2DPROC>("glTexImage2D");
    auto texParameteri = gl<PFNGLTEXPARAMETERIPROC>("glTexParameteri");
    auto genBuffers = gl<PFNGLGENBUFFERSPROC>("glGenBuffers");
    auto bindBuffer = gl<PFNGLBINDBUFFERPROC>("glBindBuffer");
    auto bufferData = gl<PFNGLBUFFERDATAPROC>("glBufferData");
    auto vertexAttribPointer = gl<PFNGLVERTEXATTRIBPOINTERPROC>("glVertexAttribPointer");
    auto enableVertexAttribArray =
        gl<PFNGLENABLEVERTEXATTRIBARRAYPROC>("glEnableVertexAttribArray");
    auto bindAttribLocation = gl<PFNGLBINDATTRIBLOCATIONPROC>("glBindAttribLocation");
    auto enable = gl<PFNGLENABLEPROC>("glEnable");
    auto blendFunc = gl<PFNGLBLENDFUNCPROC>("glBlendFunc");
    auto clearColor = gl<PFNGLCLEARCOLORPROC>("glClearColor");
    auto clear = gl<PFNGLCLEARPROC>("glClear");
    auto drawArrays = gl<PFNGLDRAWARRAYSPROC>("glDrawArrays");
    auto finish = gl<PFNGLFINISHPROC>("glFinish");

    // Positions arrive already in clip space, so no matrix is needed. The #version directive has
    // to be the first line of an ES 3.00 shader.
    const char* vs =
        "#version 300 es\nin vec2 p; in vec2 t; out vec2 v;\n"
        "void main() { v = t; gl_Position = vec4(p, 0.0, 1.0); }\n";
    const char* fs =
        "#version 300 es\nprecision mediump float; in vec2 v; uniform sampler2D s; out vec4 o;\n"
        "void main() { o = texture(s, v); }\n";
    GLuint vsh = createShader(GL_VERTEX_SHADER), fsh = createShader(GL_FRAGMENT_SHADER);
    shaderSource(vsh, 1, &vs, nullptr);
    compileShader(vsh);
    shaderSource(fsh, 1, &fs, nullptr);
    compileShader(fsh);
    GLuint program = createProgram();
    attachShader(program, vsh);
    attachShader(program, fsh);
    // Attribute locations take effect at link time, so they are bound before linkProgram. The 0
    // and 1 must match the vertexAttribPointer calls below.
    bindAttribLocation(program, 0, "p");
    bindAttribLocation(program, 1, "t");
    linkProgram(program);
    // The sampler s is never set: uniforms start at 0, which is texture unit 0, the unit active by
    // default when the texture is bound.
    useProgram(program);

    GLuint texture = 0;
    genTextures(1, &texture);
    bindTexture(GL_TEXTURE_2D, texture);
    // On a little-endian machine each value lies in memory as 00 ff 00 c0, so R 0, G 255, B 0, A
    // 192: green at about 75% opacity, which gives the blending real work.
    std::vector<unsigned> pixels(64 * 64, 0xc000ff00u);
    texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Only level 0 is uploaded, and the default minifying filter wants mipmaps. Without this line
    // the texture would be incomplete and sample as black.
    texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // Four vertices of x, y, u, v in strip order: bottom left, bottom right, top left, top right.
    const float quad[] = {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1};
    GLuint buffer = 0;
    genBuffers(1, &buffer);
    bindBuffer(GL_ARRAY_BUFFER, buffer);
    bufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    // The stride is 4 floats of 4 bytes. With a buffer bound, the last argument is a byte offset:
    // 0 for the position, 8 for the texture coordinates after x and y.
    vertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    enableVertexAttribArray(0);
    vertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));
    enableVertexAttribArray(1);
    enable(GL_BLEND);
    blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (int frame = 0; frame < 90; ++frame) {
        clearColor(0.0f, 0.0f, 0.3f, 1.0f);
        clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawArrays(GL_TRIANGLE_STRIP, 0, 4);
        SDL_GL_SwapWindow(w);
        finish();  // no backlog of queued frames (the player keeps at most two)
    }
    // player_bench.cpp searches stderr for "gl_floor: drew" and throws if it never comes, so keep
    // this wording in step with it.
    std::fprintf(stderr, "gl_floor: drew 90 frames\n");
    SDL_GL_DeleteContext(c);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}
