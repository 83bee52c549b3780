#pragma once
#include <cstdint>

namespace Korvane::socket {

// The status vocabulary shared with the scripts, which receive the plain integer. The shell
// itself reports only Success and Closed.
enum class SocketStatus : std::int32_t {
    Success = 1,
    Failed = 2,
    Linking = 3,
    Closed = 4,
};

}  // namespace Korvane::socket
