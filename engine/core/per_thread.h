#pragma once
// One object per thread that is destroyed when its thread ends, without a thread_local object
// that has a destructor: mingw-w64's GCC 12 runs those destructors at thread exit in an order
// that crashes the thread (reproduced under Wine with a few threads each holding two). There
// the thread_local is a plain pointer, and a fiber-local slot's exit hook destroys what it
// points to, so nothing accumulates as threads come and go; elsewhere it is a thread_local
// object.
//
// `T` names the slot: every use of PerThread<T> on a thread sees the same object, so give each
// use a type of its own. The fast road is one thread-local load; the object is made on the
// first get() of a thread. On Windows the object of the thread that runs main() may never be
// destroyed (no exit hook runs for it): one object, the same as a leak-free exit.
namespace engine {

namespace per_thread_detail {
// The convention of the system's exit hook (Windows calls its fiber-local callbacks as NTAPI).
#ifdef _WIN32
#define AMBREL_PER_THREAD_HOOK __stdcall
#else
#define AMBREL_PER_THREAD_HOOK
#endif
using Destroy = void(AMBREL_PER_THREAD_HOOK*)(void*);
#ifdef _WIN32
// A slot whose `destroy` runs with the thread's value when the thread ends; never freed (threads
// may still end during the process's exit).
unsigned long newSlot(Destroy destroy);
void setSlot(unsigned long slot, void* value);
#endif
}  // namespace per_thread_detail

template <class T>
class PerThread {
  public:
#ifdef _WIN32
    static T& get() {
        if (T* p = mine_) [[likely]]
            return *p;
        return make();
    }

  private:
    static T& make() {
        static const unsigned long slot = per_thread_detail::newSlot(&destroy);
        T* p = new T();
        per_thread_detail::setSlot(slot, p);
        mine_ = p;
        return *p;
    }
    // Runs on the ending thread itself. The pointer goes first, so a destructor that reaches
    // back for the object gets a fresh one rather than the one being destroyed.
    static void AMBREL_PER_THREAD_HOOK destroy(void* p) {
        mine_ = nullptr;
        delete static_cast<T*>(p);
    }
    static inline thread_local T* mine_ = nullptr;
#else
    // Elsewhere the compiler's own thread_local objects are sound, and the leak checker's
    // thread scan follows them (it crashed on objects reachable only through a thread key).
    static T& get() {
        thread_local T object;
        return object;
    }
#endif
};

}  // namespace engine
