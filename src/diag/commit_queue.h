#pragma once
// Group commit for appends that must each be in the file before their caller goes on. Callers
// push their finished line; whoever finds no commit running takes every line pushed so far
// and writes them with one call, then marks them done. Under load many appends become one
// system call, and no caller returns before its own line is written.
//
// A waiting caller first spins on its own flag (a commit takes about one system call, far less
// than a sleep and a wake-up) and only then sleeps.
#include <atomic>
#include <cstdint>
#include <span>
#if !defined(__linux__)
#include <condition_variable>
#include <mutex>
#endif
#include <string_view>
#include <vector>

namespace Ambrel {

class CommitQueue {
  public:
    // Runs `writeLines(std::span<const std::string_view>)` on the thread that commits, with
    // the lines in the order they were pushed; it is never run twice at once. Returns when
    // `line` has been handed to a `writeLines` call that has returned.
    template <class WriteLines>
    void commit(std::string_view line, WriteLines&& writeLines) {
        // Nothing queued and nobody committing (a lone writer): the line goes out at once,
        // without queueing it; lines queued meanwhile are taken before leaving.
        if (!head_.load(std::memory_order_relaxed) && tryLead()) {
            writeLines(std::span<const std::string_view>(&line, 1));
            lead(writeLines);
            return;
        }
        Node self{line};
        push(&self);
        for (;;) {
            if (tryLead()) {
                lead(writeLines);
                if (self.done.load(std::memory_order_acquire)) return;
                continue;  // cannot happen: our line was pushed before we led
            }
            if (awaitDoneOrLeaderless(self)) return;
        }
    }

  private:
    struct Node {
        std::string_view line;
        Node* next = nullptr;
        std::atomic<bool> done{false};
    };

    void push(Node* n);
    bool tryLead();
    // Waits until `self` is done (true) or nobody commits any more (false).
    bool awaitDoneOrLeaderless(Node& self);
    // Takes all pushed nodes into taken_, in push order; false when there are none. The nodes
    // are only read: a waiter looks at its node all along, and every write to it by the
    // committing thread would pull the cache line away from the waiter and back.
    bool takeAll();
    // Marks the taken nodes done; a node may be gone as soon as it is marked.
    void finish();
    void release();
    void wakeSleepers();
    // Returns once epoch_ is no longer `seen` (or spuriously).
    void sleepWhile(std::uint32_t seen);

    template <class WriteLines>
    void lead(WriteLines& writeLines) {
        // Bounded rounds: the leading caller goes back to its own work after a few, and a
        // waiting caller takes over.
        for (int round = 0; round < 4; ++round) {
            if (!takeAll()) break;
            lines_.clear();
            for (const Node* n : taken_) lines_.push_back(n->line);
            writeLines(std::span<const std::string_view>(lines_));
            finish();
        }
        release();
    }

    // Each on a cache line of its own: writers push to the head while the committing one
    // writes, and waiters look at the flag.
    alignas(64) std::atomic<Node*> head_{nullptr};  // pushed, not yet taken; newest first
    alignas(64) std::atomic<bool> committing_{false};
    alignas(64) std::atomic<std::uint32_t> epoch_{0};  // bumped after each round, for sleepers
    std::atomic<int> sleepers_{0};
    // The committing thread's own.
    alignas(64) std::vector<std::string_view> lines_;
    std::vector<Node*> taken_;
#if !defined(__linux__)
    // Where the C++ library has no futex to wait on, its std::atomic wait can miss a wake-up
    // (mingw-w64's GCC 12: log writers hung for good under Wine); sleepers wait here instead.
    std::mutex wakeMutex_;
    std::condition_variable wake_;
#endif
};

}  // namespace Ambrel
