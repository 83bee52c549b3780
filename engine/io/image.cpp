/*
 * Holds picture bytes together with the function that frees them, and decodes image files into
 * such a buffer through stb_image. Memory comes either from malloc in resize(), which the copies
 * also use, or from outside through adopt(), and reset() gives both back by the stored function.
 * decodeImage() checks the input and its header, decodes, then adopts the decoder's block.
 */
#include "engine/io/image.h"

#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace engine {

// --- pixel buffer -----------------------------------------------------------------------------

PixelBuffer::PixelBuffer(const std::vector<std::uint8_t>& bytes) {
    resize(bytes.size());
    if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
}

PixelBuffer::PixelBuffer(const PixelBuffer& other) {
    resize(other.size_);
    if (other.size_) std::memcpy(data_, other.data_, other.size_);
}

PixelBuffer& PixelBuffer::operator=(const PixelBuffer& other) {
    // The copy is made in a temporary and then moved in, so a failed allocation leaves the old
    // bytes untouched.
    if (this != &other) *this = PixelBuffer(other);
    return *this;
}

// The source ends up empty with a null pointer, so its destructor frees nothing.
PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      release_(std::exchange(other.release_, nullptr)) {}

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& other) noexcept {
    if (this != &other) {
        reset();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        release_ = std::exchange(other.release_, nullptr);
    }
    return *this;
}

PixelBuffer::~PixelBuffer() {
    reset();
}

PixelBuffer PixelBuffer::adopt(std::uint8_t* data, std::size_t size, void (*release)(void*)) {
    PixelBuffer b;
    b.data_ = data;
    b.size_ = size;
    b.release_ = release;
    return b;
}

void PixelBuffer::reset() {
    if (data_ && release_) release_(data_);
    data_ = nullptr;
    size_ = 0;
    release_ = nullptr;
}

// A change of size moves to a new block, so pointers from data() go stale. realloc would not do,
// as an adopted block may belong to another allocator. Going from 4 bytes to 6 copies 4 and fills
// 2; going from 6 to 4 copies 4 and fills none.
void PixelBuffer::resize(std::size_t n, std::uint8_t fill) {
    if (n == size_) return;
    if (n == 0) return reset();
    auto* p = static_cast<std::uint8_t*>(std::malloc(n));
    if (!p) throw std::bad_alloc();
    const std::size_t kept = std::min(n, size_);
    if (kept) std::memcpy(p, data_, kept);
    if (n > kept) std::memset(p + kept, fill, n - kept);
    // Only now may the old block go: the copy above read from it, and a failed malloc has to leave
    // it in place.
    reset();
    data_ = p;
    size_ = n;
    release_ = &std::free;
}

bool operator==(const PixelBuffer& a, const PixelBuffer& b) {
    // The size test keeps memcmp away from the null pointers of empty buffers.
    return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.data_, b.data_, a.size_) == 0);
}

void PixelBuffer::assign(std::size_t n, std::uint8_t value) {
    resize(n);
    if (n) std::memset(data_, value, n);
}

// --- decoding ---------------------------------------------------------------------------------

namespace {
void freeDecoded(void* p) {
    stbi_image_free(p);
}
}  // namespace

Image decodeImage(std::span<const std::uint8_t> bytes, std::string* error,
                  std::uint64_t maxPixels) {
    Image img;
    // stb_image takes the length as an int, so anything longer is refused before the cast.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        if (error) *error = bytes.empty() ? "no image data" : "image data too large";
        return img;
    }
    const int n = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    // The header alone first: what the picture would cost is known before a byte is inflated.
    if (!stbi_info_from_memory(bytes.data(), n, &w, &h, &channels)) {
        if (error) *error = std::string("cannot decode image: ") + stbi_failure_reason();
        return img;
    }
    // Multiplied in 64 bits: 65536x65536 would wrap to 0 in 32 and pass the limit.
    if (std::uint64_t(w) * std::uint64_t(h) > maxPixels) {
        if (error)
            *error = "a picture of " + std::to_string(w) + "x" + std::to_string(h) +
                     " is more than the " + std::to_string(maxPixels) + " pixels one may hold";
        return img;
    }
    // The 4 asks for RGBA whatever the file holds; channels still reports the file's own count.
    stbi_uc* px = stbi_load_from_memory(bytes.data(), n, &w, &h, &channels, 4);
    if (!px) {
        if (error) *error = std::string("cannot decode image: ") + stbi_failure_reason();
        return img;
    }
    img.width = w;
    img.height = h;
    // Four bytes a pixel, so 640x480 gives 1228800; from here the buffer owns the decoder's block.
    img.rgba = PixelBuffer::adopt(px, static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4,
                                  &freeDecoded);
    return img;
}

}  // namespace engine
