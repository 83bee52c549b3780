#pragma once
// How much an in-memory read may hold: a fetch of text, bytes or a picture, a whole-file read.
//
// 64 MiB is far above any script, text or picture a game loads whole, and far below what a
// phone can spare. A source that would go past it (an endless HTTP body, /dev/zero behind a
// link, a file that was never meant to be read whole) fails with IoErrorKind::TooLarge
// instead of taking the player's memory with it. Files of any size go through the roads
// that stream: a fetch into a file, the blocking HTTP request, the zip entry stream.
#include <cstdint>

namespace engine {

inline constexpr std::uint64_t kInMemoryBound = std::uint64_t(64) << 20;

}  // namespace engine
