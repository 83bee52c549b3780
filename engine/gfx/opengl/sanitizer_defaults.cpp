// Leak-checker defaults for a program that draws with GL; link
// ambrel_engine_gfx_sanitizer_defaults into it. Options given in LSAN_OPTIONS still win.
//
// Mesa unloads its driver at exit, before the leak checker looks, so what the driver keeps for
// the life of the process would be reported from an unknown module, with no name to tell it
// from a leak of ours. Under AddressSanitizer the driver's libraries are therefore loaded for
// good at start-up, and what they (and SDL's video) still hold at exit is suppressed by module.
// Nothing of this exists in a build without the sanitizer.
#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

#include <initializer_list>

namespace {

__attribute__((constructor)) void keepGlDriverLoaded() {
    for (const char* lib :
         {"libEGL_mesa.so.0", "libglapi.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
}

}  // namespace

extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\n"
           "leak:libEGL_mesa.so\n"
           "leak:libglapi.so\n"
           "leak:libLLVM\n"
           "leak:libSDL2\n"
           "leak:libX11\n"
           "leak:libdbus\n";
}
#endif
