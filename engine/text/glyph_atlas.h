#pragma once
// A font's glyph atlas: one CPU-side 8-bit coverage bitmap that the device mirrors in a texture.
//
// Glyphs are packed in shelves as layouts ask for them. When the bitmap is full it grows (the
// width and the height doubling in turn, up to the limit), keeping every glyph where it was; at
// the limit it is cleared and refilled with what the current layout needs. Both change the
// texture coordinates of glyphs already laid out (growth divides by the new size, clearing moves
// them), so both are a rebuild: the version changes and every listener hears of it once the
// layout that caused it has its glyphs in place. A text widget listens and lays its text out
// again, so no drawn glyph keeps coordinates from before a rebuild.
//
// The device takes the changes with takeUpdate(): after a rebuild the whole bitmap (the texture
// must be made anew at the new size), otherwise the sub-rectangles written since the last take.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine::text {

struct AtlasRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const AtlasRect&, const AtlasRect&) = default;
};

struct AtlasUpdate {
    // The bitmap changed size or was cleared: upload all of it to a texture of the new size.
    bool whole = false;
    // Otherwise these parts changed (pixels in row-major order, stride = the atlas width).
    std::vector<AtlasRect> rects;
};

class GlyphAtlas;

// Keeps a rebuild listener registered for as long as it lives; outliving the atlas is harmless.
class AtlasSubscription {
  public:
    AtlasSubscription() = default;
    AtlasSubscription(AtlasSubscription&&) noexcept = default;
    AtlasSubscription& operator=(AtlasSubscription&& other) noexcept;
    ~AtlasSubscription();
    void reset();

  private:
    friend class GlyphAtlas;
    struct Listeners;
    AtlasSubscription(std::weak_ptr<Listeners> l, std::uint64_t id)
        : list_(std::move(l)), id_(id) {}
    std::weak_ptr<Listeners> list_;
    std::uint64_t id_ = 0;
};

class GlyphAtlas {
  public:
    // Sizes are powers of two.
    explicit GlyphAtlas(int initialSize = 256, int maxSize = 4096);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int maxSize() const { return maxSize_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    std::uint8_t pixel(int x, int y) const {
        return pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)];
    }

    // Changes with every rebuild: texture coordinates from an older version are stale.
    std::uint64_t version() const { return version_; }
    // Changes with every clearing: placements from an older epoch are gone.
    std::uint64_t epoch() const { return epoch_; }

    // A fully transparent texel, for quads that take room and draw nothing.
    AtlasRect blank() const { return {0, 0, 1, 1}; }

    AtlasUpdate takeUpdate();

    // Starts over empty with new limits (a rebuild); listeners stay.
    void reset(int initialSize, int maxSize);

    // The callback runs on the thread that lays text out (the main thread) after each rebuild.
    [[nodiscard]] AtlasSubscription onRebuild(std::function<void()> callback);
    std::size_t listenerCount() const;

    // Packing, for the font that owns the atlas. allocate() finds room for a w x h bitmap in the
    // current size (with a one-texel gutter so filtering never bleeds between glyphs) or fails;
    // grow() makes room at the cost of a rebuild and fails at the limit; clear() drops every
    // glyph. Rebuild listeners are told by notifyIfRebuilt(), once the caller's glyphs are placed.
    bool allocate(int w, int h, AtlasRect& out);
    bool grow();
    void clear();
    void write(const AtlasRect& r, const std::uint8_t* src, int pitch);
    void notifyIfRebuilt();

  private:
    struct Shelf {
        int y, height, used;
    };
    // Every glyph gone, a rebuild of the whole bitmap (already all zero) announced, and the
    // blank texel placed again: what reset and clear share.
    void startEmpty();

    int width_, height_, maxSize_;
    std::vector<std::uint8_t> pixels_;
    std::vector<Shelf> shelves_;
    int shelvesBottom_ = 0;
    std::uint64_t version_ = 0, epoch_ = 0, notifiedVersion_ = 0;
    static constexpr int kMaxNotifyRounds = 8;
    bool notifying_ = false;
    bool whole_ = true;
    std::vector<AtlasRect> dirty_;
    std::shared_ptr<AtlasSubscription::Listeners> listeners_;
};

}  // namespace engine::text
