#pragma once
// Windows only: where the generated GL functions (gl_entry_points.py) find the driver's.

namespace engine::gfx::detail {

// The driver's function NAME for the context that is current: from wglGetProcAddress, or for the
// functions opengl32.dll exports itself, from the DLL. A function the driver lacks ends the
// process with its name: GL has no error road for a call that cannot be made.
void* glEntryPoint(const char* name);

}  // namespace engine::gfx::detail
