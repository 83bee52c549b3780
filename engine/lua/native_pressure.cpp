#include "engine/lua/native_pressure.h"

#include <algorithm>
#include <thread>

#include "engine/lua/state_data.h"

namespace engine::lua {
namespace {

// What one step is asked to account for: below it the pressure only accumulates.
constexpr std::size_t kStepBytes = std::size_t(1) << 20;

StateData* gTarget = nullptr;
std::thread::id gThread;
std::size_t gOwed = 0;
bool gCollecting = false;

lua_State* usable() {
    if (!gTarget || !gTarget->open() || gCollecting || std::this_thread::get_id() != gThread)
        return nullptr;
    return gTarget->L;
}

}  // namespace

void setNativePressureTarget(StateData* core) {
    gTarget = core;
    gThread = std::this_thread::get_id();
    gOwed = 0;
}

StateData* nativePressureTarget() {
    return gTarget;
}

void addNativePressure(std::size_t bytes) {
    lua_State* L = usable();
    if (!L) return;
    gOwed += bytes;
    if (gOwed < kStepBytes) return;
    // Asked to account for more than the heap holds, a step finishes the cycle; for less, it
    // does that share of one. Either way the collector keeps pace with what is made natively.
    const int kib = int(std::min<std::size_t>(gOwed >> 10, std::size_t(1) << 30));
    gOwed = 0;
    gCollecting = true;
    lua_gc(L, LUA_GCSTEP, kib);
    gCollecting = false;
}

void collectForNative() {
    lua_State* L = usable();
    if (!L) return;
    gOwed = 0;
    gCollecting = true;
    lua_gc(L, LUA_GCCOLLECT, 0);
    gCollecting = false;
}

}  // namespace engine::lua
