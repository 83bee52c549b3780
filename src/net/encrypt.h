#pragma once
// Recognises scrambled resources by their marker and restores their payload. Layout after the
// marker: n (int32: scrambled byte count), K (int16: key length), the key, the payload; payload
// byte i < n was stored XOR key[i mod K].
#include <optional>
#include <span>
#include <string_view>

#include "src/net/packet_bytes.h"
#include "src/net/errors.h"

namespace Korvane::encrypt {

using Korvane::socket::Bytes;
using Korvane::socket::SharedBytes;

// A marked input whose header does not fit.
class HeaderError : public Korvane::socket::NetError {
  public:
    using NetError::NetError;
};

class Encrypt {
  public:
    // The marker becomes what ByteArray.writeString makes of `name`: an empty marker for
    // nullopt (which then matches every input), 00 00 for an empty name.
    void SetEncryptResKey(std::optional<std::string_view> name);

    bool CheckNeedEncryptRes(std::span<const std::uint8_t> data) const;
    // An absent array carries no marker.
    bool CheckNeedEncryptRes(const SharedBytes& data) const {
        return data && CheckNeedEncryptRes(std::span<const std::uint8_t>(*data));
    }

    // The restored payload of a marked input; otherwise `data` itself, the same array.
    // Throws HeaderError for a marked input whose header does not fit.
    SharedBytes EncryptRes(const SharedBytes& data) const;

    // The restored payload, or nullopt when `data` carries no marker.
    std::optional<Bytes> restore(std::span<const std::uint8_t> data) const;

    const std::optional<Bytes>& marker() const { return encryptResName_; }

  private:
    std::optional<Bytes> encryptResName_;
};

}  // namespace Korvane::encrypt
