#pragma once
// A body waiting in the receive queue. Small bodies are copied by the receive thread into
// blocks of its own, back to back, so that receiving a packet allocates nothing: a body
// allocated on the receive thread and freed on the main thread made both threads take the
// allocator's lock of the receive thread's arena for every packet, and the two spent most of
// their time waking each other. The pump shows each body to the listener in place, or hands it
// over as a new array made on its own thread. Large bodies (received in place, or assembled over
// several reads) keep their own array and move on as they are.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "src/net/packet_bytes.h"

namespace Korvane::socket::detail {

// Written by one receive loop, read by the pump; freed by whichever side lets go last.
struct BodyBlock {
    static constexpr std::size_t kCapacity = 64 * 1024 - 128;
    // The writer's hold: far above any count of bodies, so that no body's release can bring
    // the count to zero while the writer still adds bodies. The writer gives back this hold
    // less the bodies it placed, once, when it moves on.
    static constexpr std::int64_t kWriterHold = std::int64_t(1) << 40;

    alignas(64) std::atomic<std::int64_t> refs{kWriterHold};
    alignas(64) std::size_t used = 0;  // the writer's alone
    std::size_t placed = 0;            // the writer's alone: bodies placed in this block
    std::uint8_t bytes[kCapacity];

    void release(std::int64_t n = 1) {
        if (refs.fetch_sub(n, std::memory_order_acq_rel) == n) delete this;
    }
};

class QueuedBody {
  public:
    QueuedBody() = default;
    explicit QueuedBody(Bytes owned) : owned_(std::move(owned)) {
        data_ = owned_.data();
        size_ = owned_.size();
    }
    // A body inside a block; the block stays while this does.
    QueuedBody(BodyBlock* block, const std::uint8_t* data, std::size_t size)
        : block_(block), data_(data), size_(size) {}
    QueuedBody(QueuedBody&& o) noexcept
        : owned_(std::move(o.owned_)),
          block_(std::exchange(o.block_, nullptr)),
          data_(std::exchange(o.data_, nullptr)),
          size_(std::exchange(o.size_, 0)) {}
    QueuedBody& operator=(QueuedBody&& o) noexcept {
        if (this != &o) {
            drop();
            owned_ = std::move(o.owned_);
            block_ = std::exchange(o.block_, nullptr);
            data_ = std::exchange(o.data_, nullptr);
            size_ = std::exchange(o.size_, 0);
        }
        return *this;
    }
    QueuedBody(const QueuedBody&) = delete;
    QueuedBody& operator=(const QueuedBody&) = delete;
    ~QueuedBody() { drop(); }

    std::size_t size() const { return size_; }

    // The body in place, while this lives.
    std::span<const std::uint8_t> view() const { return {data_, size_}; }
    // The body as an array of its own; this one is empty afterwards.
    Bytes take() {
        Bytes out = block_ ? Bytes(data_, data_ + size_) : std::move(owned_);
        drop();
        return out;
    }

    // Lets go of the body, handing its hold on its block (if any) to the caller.
    BodyBlock* leaveBlock() {
        BodyBlock* block = std::exchange(block_, nullptr);
        drop();
        return block;
    }

  private:
    void drop() {
        if (block_) block_->release();
        block_ = nullptr;
        data_ = nullptr;
        size_ = 0;
        owned_ = Bytes();
    }

    Bytes owned_;
    BodyBlock* block_ = nullptr;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// Lets go of many bodies' holds on their blocks with one atomic operation for each run of
// bodies from the same block, not one per body: the pump lets go of a whole batch at once.
class BlockReleases {
  public:
    BlockReleases() = default;
    BlockReleases(const BlockReleases&) = delete;
    BlockReleases& operator=(const BlockReleases&) = delete;
    ~BlockReleases() { flush(); }

    void add(QueuedBody& body) {
        BodyBlock* block = body.leaveBlock();
        if (!block) return;
        if (block != block_) {
            flush();
            block_ = block;
        }
        ++holds_;
    }

  private:
    void flush() {
        if (block_) block_->release(holds_);
        block_ = nullptr;
        holds_ = 0;
    }
    BodyBlock* block_ = nullptr;
    std::int64_t holds_ = 0;
};

// The receive loop's side: copies bodies into its current block, starting a new block when the
// current one is full. Only the loop's own thread uses it.
class BodyWriter {
  public:
    BodyWriter() = default;
    BodyWriter(const BodyWriter&) = delete;
    BodyWriter& operator=(const BodyWriter&) = delete;
    ~BodyWriter() { letGo(); }

    QueuedBody place(std::span<const std::uint8_t> body) {
        if (body.size() > BodyBlock::kCapacity) return QueuedBody(Bytes(body.begin(), body.end()));
        if (!block_ || block_->used + body.size() > BodyBlock::kCapacity) {
            letGo();
            block_ = new BodyBlock;
        }
        std::uint8_t* at = block_->bytes + block_->used;
        std::memcpy(at, body.data(), body.size());
        block_->used += body.size();
        ++block_->placed;
        return QueuedBody(block_, at, body.size());
    }

  private:
    void letGo() {
        if (!block_) return;
        block_->release(BodyBlock::kWriterHold - std::int64_t(block_->placed));
        block_ = nullptr;
    }
    BodyBlock* block_ = nullptr;
};

// First in, first out, filled a read at a time: the receive thread appends the bodies of one
// read as they are, one vector, and the pump takes them out one by one. Storage moves between
// the threads once per read, not once per body, and emptied vectors go back to the receive
// thread to be filled again. Callers hold the queue's lock.
class BodyFifo {
  public:
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    // Takes every body of `bodies` and gives it back empty, with the capacity of a spare.
    void append(std::vector<QueuedBody>& bodies) {
        if (bodies.empty()) return;
        count_ += bodies.size();
        segments_.push_back(std::move(bodies));
        bodies = std::vector<QueuedBody>();
        if (!spares_.empty()) {
            bodies = std::move(spares_.back());
            spares_.pop_back();
        }
    }

    QueuedBody& front() { return segments_.front()[head_]; }
    void pop_front() {
        --count_;
        if (++head_ < segments_.front().size()) return;
        head_ = 0;
        std::vector<QueuedBody> done = std::move(segments_.front());
        segments_.pop_front();
        if (spares_.size() < kSpares) {
            done.clear();
            spares_.push_back(std::move(done));
        }
    }

    void swap(BodyFifo& o) noexcept {
        segments_.swap(o.segments_);
        spares_.swap(o.spares_);
        std::swap(head_, o.head_);
        std::swap(count_, o.count_);
    }

  private:
    static constexpr std::size_t kSpares = 4;
    std::deque<std::vector<QueuedBody>> segments_;
    std::vector<std::vector<QueuedBody>> spares_;
    std::size_t head_ = 0;  // the first body of segments_.front() not yet taken
    std::size_t count_ = 0;
};

}  // namespace Korvane::socket::detail
