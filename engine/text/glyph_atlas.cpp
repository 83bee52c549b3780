#include "engine/text/glyph_atlas.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace engine::text {

struct AtlasSubscription::Listeners {
    struct Entry {
        std::uint64_t id;
        std::function<void()> callback;
    };
    std::vector<Entry> entries;
    std::uint64_t nextId = 1;
};

AtlasSubscription& AtlasSubscription::operator=(AtlasSubscription&& other) noexcept {
    if (this != &other) {
        reset();
        list_ = std::move(other.list_);
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

AtlasSubscription::~AtlasSubscription() {
    reset();
}

void AtlasSubscription::reset() {
    if (auto l = list_.lock()) {
        auto& e = l->entries;
        e.erase(std::remove_if(e.begin(), e.end(), [&](const auto& x) { return x.id == id_; }),
                e.end());
    }
    list_.reset();
    id_ = 0;
}

namespace {
bool powerOfTwo(int v) {
    return v > 0 && (v & (v - 1)) == 0;
}
// So many small rectangles cost the device more calls than one upload of their bounds.
constexpr std::size_t kMaxDirtyRects = 64;
}  // namespace

GlyphAtlas::GlyphAtlas(int initialSize, int maxSize)
    : width_(0),
      height_(0),
      maxSize_(0),
      listeners_(std::make_shared<AtlasSubscription::Listeners>()) {
    reset(initialSize, maxSize);
    version_ = notifiedVersion_ = 0;
}

void GlyphAtlas::reset(int initialSize, int maxSize) {
    if (!powerOfTwo(initialSize) || !powerOfTwo(maxSize) || initialSize > maxSize ||
        initialSize < 8)
        throw std::invalid_argument("glyph atlas sizes must be powers of two, initial <= max");
    width_ = height_ = initialSize;
    maxSize_ = maxSize;
    pixels_.assign(std::size_t(width_) * std::size_t(height_), 0);
    startEmpty();
}

GlyphAtlas::~GlyphAtlas() = default;

void GlyphAtlas::startEmpty() {
    shelves_.clear();
    shelvesBottom_ = 0;
    ++version_;
    ++epoch_;
    whole_ = true;
    dirty_.clear();
    AtlasRect corner;
    allocate(1, 1, corner);  // lands at (0, 0), which stays zero
}

AtlasUpdate GlyphAtlas::takeUpdate() {
    AtlasUpdate u;
    u.whole = whole_;
    if (!whole_) u.rects.swap(dirty_);
    dirty_.clear();
    whole_ = false;
    return u;
}

AtlasSubscription GlyphAtlas::onRebuild(std::function<void()> callback) {
    std::uint64_t id = listeners_->nextId++;
    listeners_->entries.push_back({id, std::move(callback)});
    return AtlasSubscription(listeners_, id);
}

std::size_t GlyphAtlas::listenerCount() const {
    return listeners_->entries.size();
}

bool GlyphAtlas::allocate(int w, int h, AtlasRect& out) {
    const int pw = w + 1, ph = h + 1;  // the gutter to the right and below
    if (pw > width_ || ph > height_) return false;
    // The shelf that fits with the least wasted height; a new shelf rather than one much taller
    // than the glyph, unless the bitmap has no height left for one.
    Shelf* best = nullptr;
    Shelf* any = nullptr;
    for (auto& s : shelves_) {
        if (s.height < ph || width_ - s.used < pw) continue;
        if (!any || s.height < any->height) any = &s;
    }
    if (any && any->height <= ph + ph / 2 + 1) best = any;
    if (!best && height_ - shelvesBottom_ >= ph) {
        shelves_.push_back({shelvesBottom_, ph, 0});
        shelvesBottom_ += ph;
        best = &shelves_.back();
    }
    if (!best) best = any;
    if (!best) return false;
    out = {best->used, best->y, w, h};
    best->used += pw;
    return true;
}

bool GlyphAtlas::grow() {
    if (width_ >= maxSize_ && height_ >= maxSize_) return false;
    int nw = width_, nh = height_;
    if (nw <= nh && nw < maxSize_)
        nw *= 2;
    else
        nh *= 2;
    std::vector<std::uint8_t> next(std::size_t(nw) * std::size_t(nh), 0);
    for (int y = 0; y < height_; ++y)
        std::memcpy(&next[std::size_t(y) * std::size_t(nw)],
                    &pixels_[std::size_t(y) * std::size_t(width_)], std::size_t(width_));
    pixels_.swap(next);
    width_ = nw;
    height_ = nh;
    ++version_;
    whole_ = true;
    dirty_.clear();
    return true;
}

void GlyphAtlas::clear() {
    std::fill(pixels_.begin(), pixels_.end(), 0);
    startEmpty();
}

void GlyphAtlas::write(const AtlasRect& r, const std::uint8_t* src, int pitch) {
    for (int row = 0; row < r.height; ++row)
        std::memcpy(&pixels_[std::size_t(r.y + row) * std::size_t(width_) + std::size_t(r.x)],
                    src + std::ptrdiff_t(row) * pitch, std::size_t(r.width));
    if (whole_ || r.width == 0 || r.height == 0) return;
    if (dirty_.size() < kMaxDirtyRects) {
        dirty_.push_back(r);
        return;
    }
    auto include = [](AtlasRect& b, const AtlasRect& d) {
        int x1 = std::max(b.x + b.width, d.x + d.width),
            y1 = std::max(b.y + b.height, d.y + d.height);
        b.x = std::min(b.x, d.x), b.y = std::min(b.y, d.y);
        b.width = x1 - b.x, b.height = y1 - b.y;
    };
    AtlasRect b = r;
    for (const auto& d : dirty_) include(b, d);
    dirty_.assign(1, b);
}

void GlyphAtlas::notifyIfRebuilt() {
    // A listener may lay text out again and so rebuild once more. Such a rebuild is announced
    // by this loop, not by a nested call; and texts that together need more than the largest
    // atlas would clear it for each other for ever, so the rounds are bounded. Listeners are
    // called from a copy of the list, so they may subscribe and unsubscribe meanwhile.
    if (notifying_) return;
    notifying_ = true;
    for (int round = 0; round < kMaxNotifyRounds && notifiedVersion_ != version_; ++round) {
        notifiedVersion_ = version_;
        auto keep = listeners_;
        std::vector<std::uint64_t> ids;
        for (const auto& e : keep->entries) ids.push_back(e.id);
        for (auto id : ids) {
            auto it = std::find_if(keep->entries.begin(), keep->entries.end(),
                                   [&](const auto& e) { return e.id == id; });
            if (it == keep->entries.end()) continue;
            auto cb = it->callback;
            try {
                cb();
            } catch (...) {
                notifying_ = false;
                throw;
            }
        }
    }
    notifiedVersion_ = version_;
    notifying_ = false;
}

}  // namespace engine::text
