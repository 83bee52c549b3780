/*
 * Restores resources whose leading bytes match a marker set beforehand. EncryptRes hands unmarked
 * input back untouched; for marked input, restore parses the header, checks both lengths against
 * the bytes left, copies the payload and XORs its first n bytes with the repeating key.
 * SetEncryptResKey has to run first, because without a marker every input counts as unmarked.
 */
#include "src/net/encrypt.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "src/net/byte_array.h"

namespace Korvane::encrypt {

void Encrypt::SetEncryptResKey(std::optional<std::string_view> name) {
    Korvane::socket::ByteArray marker;
    marker.writeString(name);
    encryptResName_ = marker.getSendBytes();
}

bool Encrypt::CheckNeedEncryptRes(std::span<const std::uint8_t> data) const {
    // With no marker set nothing matches, whereas a marker that is set but empty has size 0 and
    // passes both tests below.
    if (!encryptResName_) return false;
    const Bytes& m = *encryptResName_;
    if (data.size() < m.size()) return false;
    return std::equal(m.begin(), m.end(), data.begin());
}

std::optional<Bytes> Encrypt::restore(std::span<const std::uint8_t> data) const {
    if (!CheckNeedEncryptRes(data)) return std::nullopt;
    // The header is read straight from the input: the payload is copied once, and only its
    // scrambled head is touched again.
    const std::size_t size = data.size();
    std::size_t at = encryptResName_->size();
    // The marker match guarantees size >= at, so the subtraction cannot wrap; 6 is the 4-byte n
    // plus the 2-byte key length.
    if (size - at < 6)
        throw HeaderError("Encrypt.EncryptRes: the input ends inside the header (" +
                          std::to_string(size) + " bytes)");
    std::int32_t n =
        std::int32_t(std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8 |
                     std::uint32_t(data[at + 2]) << 16 | std::uint32_t(data[at + 3]) << 24);
    std::int16_t k = std::int16_t(std::uint16_t(data[at + 4] | data[at + 5] << 8));
    at += 6;
    if (k < 0) throw HeaderError("Encrypt.EncryptRes: negative key length " + std::to_string(k));
    if (size - at < std::size_t(k))
        throw HeaderError("Encrypt.EncryptRes: the key of " + std::to_string(k) +
                          " bytes runs past the end of the input");
    const std::uint8_t* key = data.data() + at;
    at += std::size_t(k);
    const std::size_t payload = size - at;
    // A zero or negative n skips both checks and the loop, so the payload is returned as stored.
    if (n > 0 && std::size_t(n) > payload)
        throw HeaderError("Encrypt.EncryptRes: " + std::to_string(n) +
                          " scrambled bytes announced, but the payload has " +
                          std::to_string(payload));
    if (n > 0 && k == 0)
        throw HeaderError("Encrypt.EncryptRes: " + std::to_string(n) +
                          " scrambled bytes announced with an empty key");
    Bytes result(data.begin() + std::ptrdiff_t(at), data.end());
    if (n > 0) {
        // ki tracks i mod k without a division: with k = 2 and n = 5 the key indexes run 0, 1, 0,
        // 1, 0.
        std::size_t ki = 0;
        for (std::int32_t i = 0; i < n; ++i) {
            result[std::size_t(i)] ^= key[ki];
            if (++ki == std::size_t(k)) ki = 0;
        }
    }
    return result;
}

SharedBytes Encrypt::EncryptRes(const SharedBytes& data) const {
    // Null comes back as null, before the dereference below.
    if (!data) return data;
    auto restored = restore(*data);
    if (!restored) return data;
    return std::make_shared<Bytes>(std::move(*restored));
}

}  // namespace Korvane::encrypt
