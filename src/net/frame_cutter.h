#pragma once
// Cuts the incoming byte stream into frames (a signed 16-bit little-endian length, then the
// body) whatever the split of the bytes into reads. It keeps its state between feeds, so a
// receive loop can stop and another one carry on with the same stream.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "src/net/bytes.h"

namespace Korvane::socket {

class FrameCutter {
  public:
    static constexpr int kHeaderLen = 2;

    // Back to waiting for a header, forgetting any partial frame.
    void reset() {
        headHave_ = 0;
        msgLen_ = 0;
        readNum_ = 0;
        body_ = Bytes();
        broken_ = false;
    }

    // Feeds received bytes. onHeader() runs for every header taken (the sign of life of the
    // connection), onBody(Bytes&&) for every complete body of one byte or more, in stream order.
    // A body that lies whole inside `bytes` goes as a view of them instead when onBody takes
    // one (std::span<const std::uint8_t>), so that its caller decides where it is kept.
    // Returns false at a header whose length reads negative; the cutter then stays broken (and
    // ignores further bytes) until reset, since the stream cannot be resynchronised.
    template <class OnHeader, class OnBody>
    bool feed(std::span<const std::uint8_t> bytes, OnHeader&& onHeader, OnBody&& onBody) {
        if (broken_) return false;
        const std::uint8_t* p = bytes.data();
        std::size_t n = bytes.size();
        while (n > 0) {
            if (msgLen_ == 0) {
                std::int16_t len;
                if (headHave_ == 0 && n >= 2) {
                    len = std::int16_t(std::uint16_t(p[0] | p[1] << 8));
                    p += 2;
                    n -= 2;
                } else {
                    head_[headHave_++] = *p++;
                    --n;
                    if (headHave_ < kHeaderLen) continue;
                    headHave_ = 0;
                    len = std::int16_t(std::uint16_t(head_[0] | head_[1] << 8));
                }
                onHeader();
                if (len < 0) {
                    broken_ = true;
                    badLength_ = len;
                    return false;
                }
                if (len == 0) continue;  // an empty frame is consumed and delivers nothing
                if (n >= std::size_t(len)) {
                    if constexpr (std::is_invocable_v<OnBody&, std::span<const std::uint8_t>>)
                        onBody(std::span<const std::uint8_t>(p, std::size_t(len)));
                    else
                        onBody(Bytes(p, p + len));
                    p += len;
                    n -= std::size_t(len);
                    continue;
                }
                msgLen_ = len;
                readNum_ = 0;
                body_.resize(std::size_t(len));
            }
            std::size_t take = std::min(n, bodyRemaining());
            std::memcpy(body_.data() + readNum_, p, take);
            p += take;
            n -= take;
            bodyReceived(take, onBody);
        }
        return true;
    }

    // While inside a body: where its missing bytes go, so that a large body can be received
    // straight into the array that is later delivered.
    std::size_t bodyRemaining() const { return msgLen_ > 0 ? std::size_t(msgLen_ - readNum_) : 0; }
    std::uint8_t* bodyTail() { return body_.data() + readNum_; }
    template <class OnBody>
    void bodyReceived(std::size_t n, OnBody&& onBody) {
        readNum_ += std::int32_t(n);
        if (readNum_ >= msgLen_) {
            msgLen_ = 0;
            readNum_ = 0;
            onBody(std::move(body_));
            body_ = Bytes();
        }
    }

    std::int16_t msgLen() const { return msgLen_; }
    std::int32_t readNum() const { return readNum_; }
    bool inFrame() const { return msgLen_ > 0 || headHave_ > 0; }
    bool broken() const { return broken_; }
    std::int16_t badLength() const { return badLength_; }

  private:
    std::uint8_t head_[kHeaderLen] = {};
    int headHave_ = 0;
    std::int16_t msgLen_ = 0;   // body length of the frame being received; 0 waits for a header
    std::int32_t readNum_ = 0;  // bytes of that body received so far
    Bytes body_;
    bool broken_ = false;
    std::int16_t badLength_ = 0;
};

}  // namespace Korvane::socket
