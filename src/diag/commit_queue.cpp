#include "src/diag/commit_queue.h"

#include <algorithm>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define AMBREL_CPU_RELAX() _mm_pause()
#elif defined(__aarch64__)
#define AMBREL_CPU_RELAX() asm volatile("yield")
#else
#define AMBREL_CPU_RELAX() ((void)0)
#endif

namespace Ambrel {
namespace {

constexpr int kSpins = 2000;

}  // namespace

void CommitQueue::push(Node* n) {
    Node* old = head_.load(std::memory_order_relaxed);
    do {
        n->next = old;
    } while (
        !head_.compare_exchange_weak(old, n, std::memory_order_seq_cst, std::memory_order_relaxed));
}

bool CommitQueue::tryLead() {
    return !committing_.load(std::memory_order_relaxed) &&
           !committing_.exchange(true, std::memory_order_seq_cst);
}

bool CommitQueue::takeAll() {
    // Looked at before it is taken: a lone writer's round finds it empty, and the look spares it
    // a locked exchange. A line pushed just after the look is left to the next leader, whom its
    // waiting writer becomes once this one releases.
    if (!head_.load(std::memory_order_relaxed)) return false;
    Node* n = head_.exchange(nullptr, std::memory_order_seq_cst);
    taken_.clear();
    for (; n; n = n->next) taken_.push_back(n);
    std::reverse(taken_.begin(), taken_.end());  // newest first on the stack
    return !taken_.empty();
}

void CommitQueue::finish() {
    // Release stores, each to a waiter's own line, drain side by side where locked exchanges
    // would wait one after another.
    for (Node* n : taken_) n->done.store(true, std::memory_order_release);
    // A sleeper counts itself before it checks its flag, so when none is counted here, any
    // that comes later finds its flag already set. The count is read by a locked add of
    // nothing, which orders the flags before it as a fence would (and the thread checker
    // follows it, where it refuses fences).
    if (sleepers_.fetch_add(0, std::memory_order_seq_cst) > 0) wakeSleepers();
}

void CommitQueue::release() {
    committing_.store(false, std::memory_order_seq_cst);
    // Lines pushed while this round ran are taken by whoever leads next; wake sleepers so
    // that one of them can, should nobody else be about.
    if (head_.load(std::memory_order_seq_cst) && sleepers_.load(std::memory_order_seq_cst) > 0)
        wakeSleepers();
}

#if defined(__linux__)
void CommitQueue::wakeSleepers() {
    epoch_.fetch_add(1, std::memory_order_seq_cst);
    epoch_.notify_all();
}

void CommitQueue::sleepWhile(std::uint32_t seen) {
    epoch_.wait(seen, std::memory_order_seq_cst);
}
#else
void CommitQueue::wakeSleepers() {
    {
        // Bumped under the lock: a sleeper between its check and its wait cannot miss it.
        std::lock_guard<std::mutex> hold(wakeMutex_);
        epoch_.fetch_add(1, std::memory_order_seq_cst);
    }
    wake_.notify_all();
}

void CommitQueue::sleepWhile(std::uint32_t seen) {
    std::unique_lock<std::mutex> hold(wakeMutex_);
    wake_.wait(hold, [&] { return epoch_.load(std::memory_order_seq_cst) != seen; });
}
#endif

bool CommitQueue::awaitDoneOrLeaderless(Node& self) {
    for (int spin = 0; spin < kSpins; ++spin) {
        if (self.done.load(std::memory_order_acquire)) return true;
        if (!committing_.load(std::memory_order_relaxed)) return false;
        AMBREL_CPU_RELAX();
    }
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    bool done = false;
    for (;;) {
        std::uint32_t seen = epoch_.load(std::memory_order_seq_cst);
        if (self.done.load(std::memory_order_seq_cst)) {
            done = true;
            break;
        }
        if (!committing_.load(std::memory_order_seq_cst)) break;
        sleepWhile(seen);
    }
    sleepers_.fetch_sub(1, std::memory_order_seq_cst);
    return done;
}

}  // namespace Ambrel
