#pragma once
// A decoded picture, as a fetch hands it over: the graphics layer uploads it as a texture.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {

// The bytes of an image. The decoder's own buffer is adopted as it is, so a picture is held
// once, never copied out of the decoder.
class PixelBuffer {
  public:
    PixelBuffer() = default;
    // A copy of `bytes` (pictures made by hand).
    PixelBuffer(const std::vector<std::uint8_t>& bytes);  // NOLINT: implicit, as a vector was
    PixelBuffer(const PixelBuffer& other);
    PixelBuffer& operator=(const PixelBuffer& other);
    PixelBuffer(PixelBuffer&& other) noexcept;
    PixelBuffer& operator=(PixelBuffer&& other) noexcept;
    ~PixelBuffer();

    // Takes `data` (`size` bytes, freed by `release`).
    static PixelBuffer adopt(std::uint8_t* data, std::size_t size, void (*release)(void*));

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::uint8_t& operator[](std::size_t i) { return data_[i]; }
    const std::uint8_t& operator[](std::size_t i) const { return data_[i]; }
    std::uint8_t* begin() { return data_; }
    std::uint8_t* end() { return data_ + size_; }
    const std::uint8_t* begin() const { return data_; }
    const std::uint8_t* end() const { return data_ + size_; }

    friend bool operator==(const PixelBuffer& a, const PixelBuffer& b);

    // `n` bytes, the first ones kept, the new ones set to `fill`. Throws std::bad_alloc.
    void resize(std::size_t n, std::uint8_t fill = 0);
    // `n` bytes of `value`.
    void assign(std::size_t n, std::uint8_t value);

  private:
    void reset();

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    void (*release_)(void*) = nullptr;
};

struct Image {
    int width = 0;
    int height = 0;
    PixelBuffer rgba;  // width * height * 4 bytes, top row first

    bool empty() const { return width == 0 || height == 0; }
};

// How many pixels one picture may hold unless the caller allows more: a 4096x4096 picture is
// 64 MiB once decoded, as large as a phone's texture limit and the in-memory bound of a fetch.
// A file declaring more is refused from its header, before anything is decoded: a small PNG can
// declare a picture of gigabytes.
inline constexpr std::uint64_t kImagePixelBudget = std::uint64_t(4096) * 4096;

// JPEG or PNG (what the decoder reads) to RGBA. An empty image when the bytes are no picture
// it can read or declare more than `maxPixels` pixels; `error`, when given, then gets the reason.
Image decodeImage(std::span<const std::uint8_t> bytes, std::string* error = nullptr,
                  std::uint64_t maxPixels = kImagePixelBudget);

}  // namespace engine
