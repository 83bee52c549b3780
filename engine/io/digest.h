#pragma once
// MD5 and SHA-256 digests of bytes and of files (file checks, the scripts' md5 helpers, the
// hot update's file hashes), and a SHA-256 that takes a body piece by piece as it arrives.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace engine {

using Md5Digest = std::array<std::uint8_t, 16>;
using Sha256Digest = std::array<std::uint8_t, 32>;

Md5Digest md5(std::span<const std::uint8_t> bytes);
Md5Digest md5(std::string_view bytes);
// Reads the file in pieces. Throws IoError: NotFound for a missing file, Read for any other
// failure to open or read it, the text naming the file and the operating system's reason.
Md5Digest md5File(const std::filesystem::path& file);

// SHA-256 fed in pieces. reset() starts over; finish() may be called once per start.
class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    void update(const void* p, std::size_t n);
    void reset();
    Sha256Digest finish();

  private:
    struct Ctx;
    std::unique_ptr<Ctx> ctx_;
};

Sha256Digest sha256(std::string_view bytes);
// As md5File; `upTo` stops after that many bytes (the head of a file being continued).
Sha256Digest sha256File(const std::filesystem::path& file, std::uint64_t upTo = UINT64_MAX);
// Feeds the first `upTo` bytes of the file into `into`; throws as md5File.
void feedFile(Sha256& into, const std::filesystem::path& file, std::uint64_t upTo = UINT64_MAX);

// Lower-case hexadecimal digits, two per byte in order.
std::string toHex(std::span<const std::uint8_t> digest);
inline std::string toHex(const Md5Digest& d) {
    return toHex(std::span<const std::uint8_t>(d));
}
inline std::string toHex(const Sha256Digest& d) {
    return toHex(std::span<const std::uint8_t>(d));
}

}  // namespace engine
