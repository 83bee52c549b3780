#pragma once
// One object per thread that is destroyed when its thread ends, without a thread_local object
// that has a destructor: mingw-w64's GCC 12 runs those destructors at thread exit in an order
// that crashes the thread (reproduced under Wine with a few threads each holding two). Here
// the thread_local is a plain pointer, and the thread library's own exit hook (a pthread key
// or a fiber-local slot on Windows) destroys what it points to, so nothing accumulates as
// threads come and go.
//
// `T` names the slot: every use of PerThread<T> on a thread sees the same object, so give each
// use a type of its own. The fast road is one thread-local load; the object is made on the
// first get() of a thread. On the thread that runs main() the object may never be destroyed
// (no exit hook runs for it on some platforms): one object, the same as a leak-free exit.
namespace engine {

namespace per_thread_detail {
// The convention of the system's exit hook (Windows calls its fiber-local callbacks as NTAPI).
#ifdef _WIN32
#define AMBREL_PER_THREAD_HOOK __stdcall
#else
#define AMBREL_PER_THREAD_HOOK
#endif
using Destroy = void(AMBREL_PER_THREAD_HOOK*)(void*);
// A slot whose `destroy` runs with the thread's value when the thread ends; never freed (threads
// may still end during the process's exit).
unsigned long newSlot(Destroy destroy);
void setSlot(unsigned long slot, void* value);
}  // namespace per_thread_detail

template <class T>
class PerThread {
  public:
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
};

}  // namespace engine
