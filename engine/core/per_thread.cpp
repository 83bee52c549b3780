#include "engine/core/per_thread.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#endif

namespace engine::per_thread_detail {

#ifdef _WIN32
// Fiber-local slots: their callback runs on every thread that ends with a value in the slot,
// however the thread was started.
unsigned long newSlot(Destroy destroy) {
    DWORD slot = FlsAlloc(reinterpret_cast<PFLS_CALLBACK_FUNCTION>(destroy));
    if (slot == FLS_OUT_OF_INDEXES) throw std::runtime_error("no free fiber-local slot");
    return slot;
}

void setSlot(unsigned long slot, void* value) {
    if (!FlsSetValue(DWORD(slot), value)) throw std::runtime_error("FlsSetValue failed");
}
#endif

}  // namespace engine::per_thread_detail
