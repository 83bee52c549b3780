#pragma once
// An open-addressing map from 64-bit keys to 32-bit values: the glyph and kerning caches sit on
// the layout's per-character path, where a node-based map's pointer chase costs more than the
// rest of the character's work.
#include <cstdint>
#include <vector>

namespace engine::text::detail {

class FlatMap {
  public:
    FlatMap() { resize(64); }

    // The value stored for `key`, or nullptr.
    const std::uint32_t* find(std::uint64_t key) const {
        for (std::size_t i = slot(key);; i = (i + 1) & mask_) {
            const Entry& e = entries_[i];
            if (!e.used) return nullptr;
            if (e.key == key) return &e.value;
        }
    }

    void insert(std::uint64_t key, std::uint32_t value) {
        if ((count_ + 1) * 4 > entries_.size() * 3) resize(entries_.size() * 2);
        place(key, value);
    }

    void clear() {
        for (auto& e : entries_) e.used = false;
        count_ = 0;
    }

  private:
    struct Entry {
        std::uint64_t key = 0;
        std::uint32_t value = 0;
        bool used = false;
    };

    std::size_t slot(std::uint64_t key) const {
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdULL;
        key ^= key >> 33;
        return std::size_t(key) & mask_;
    }
    void place(std::uint64_t key, std::uint32_t value) {
        for (std::size_t i = slot(key);; i = (i + 1) & mask_) {
            Entry& e = entries_[i];
            if (!e.used) {
                e = {key, value, true};
                ++count_;
                return;
            }
            if (e.key == key) {
                e.value = value;
                return;
            }
        }
    }
    void resize(std::size_t size) {
        std::vector<Entry> old;
        old.swap(entries_);
        entries_.resize(size);
        mask_ = size - 1;
        count_ = 0;
        for (const auto& e : old)
            if (e.used) place(e.key, e.value);
    }

    std::vector<Entry> entries_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
};

}  // namespace engine::text::detail
