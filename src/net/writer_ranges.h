#pragma once
// The values scripts may pass to the fixed-width writers. The codec has no writers for the
// unsigned forms: scripts write them through writeByte, writeShort and writeInt, so those take
// both the signed and the unsigned range and keep the low bits (a byte read with readByte is
// written back as it was read). The bound writers check against this table and the script side
// under LuaJIT is given it, so both roads accept the same values.
#include <array>
#include <cstdint>

namespace Korvane::socket {

struct WriterRange {
    const char* name;  // the member's script name
    int bits;
    std::int64_t low;   // the signed form's least value
    std::int64_t high;  // the unsigned form's greatest value
};

inline constexpr WriterRange kWriteByteRange{"writeByte", 8, -128, 255};
inline constexpr WriterRange kWriteShortRange{"writeShort", 16, -32768, 65535};
inline constexpr WriterRange kWriteIntRange{"writeInt", 32, -2147483648LL, 4294967295LL};
inline constexpr std::array kWriterRanges{kWriteByteRange, kWriteShortRange, kWriteIntRange};

}  // namespace Korvane::socket
