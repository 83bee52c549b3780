/*
 * Resolves an OpenGL function name to an address for the current context: wglGetProcAddress is
 * asked first, the exports of opengl32.dll second, and the process aborts when neither knows the
 * name. The DLL handle and the wglGetProcAddress pointer are looked up on the first call and kept.
 */
#include "engine/gfx/opengl/gl_entry_points.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace engine::gfx::detail {

void* glEntryPoint(const char* name) {
    static HMODULE gl = LoadLibraryA("opengl32.dll");
    using GetProc = PROC(WINAPI*)(LPCSTR);
    static auto wglGetProc = gl ? reinterpret_cast<GetProc>(reinterpret_cast<void*>(
                                      GetProcAddress(gl, "wglGetProcAddress")))
                                : nullptr;
    void* fn = wglGetProc ? reinterpret_cast<void*>(wglGetProc(name)) : nullptr;
    // Some drivers answer a failed look-up with a small number instead of null.
    auto v = reinterpret_cast<std::intptr_t>(fn);
    // wglGetProcAddress answers null for OpenGL 1.1 functions such as glClear, so null takes the
    // DLL route together with -1, 1, 2 and 3.
    if (v >= -1 && v <= 3) fn = gl ? reinterpret_cast<void*>(GetProcAddress(gl, name)) : nullptr;
    if (!fn) {
        std::fprintf(stderr, "the OpenGL driver has no %s (is an OpenGL ES 3.0 context current?)\n",
                     name);
        std::abort();
    }
    return fn;
}

}  // namespace engine::gfx::detail
