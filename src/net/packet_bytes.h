#pragma once
// Byte arrays as they travel between the network code and its callers.
#include <cstdint>
#include <memory>
#include <vector>

namespace Korvane::socket {

using Bytes = std::vector<std::uint8_t>;
// A byte array that may be absent and can be handed back as the very same array.
using SharedBytes = std::shared_ptr<Bytes>;

}  // namespace Korvane::socket
