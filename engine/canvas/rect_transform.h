#pragma once
// A scene object's rectangle on a canvas: a Transform that also knows its size and where it sits
// in its parent's rectangle.
//
// The anchors are fractions of the parent's rectangle (0, 0 its lower-left corner, 1, 1 its
// upper-right); the rectangle's size is the part between the anchors plus `sizeDelta` (so with
// anchors that meet, `sizeDelta` is the size). `anchoredPosition` is where the pivot sits
// relative to the anchors' reference point (the anchors' box, at the pivot's fraction). The
// Transform's localPosition follows from those: setting either moves the other, and when the
// parent's rectangle changes the anchored position is kept and the local position moves.
//
// rect() follows the parent chain, always current, and is cached: it is computed anew only
// after a rectangle's shape or the hierarchy changed, and then only up to the nearest parent
// whose cached rectangle still holds, so a deep tree costs no walk to the root per object. The
// local position catches up with a parent's change at once for setters on this class and in the
// canvas's layout step for everything else (a resize of the screen, a parent moved by a
// script). The layout step also tells the object's components when the rectangle's size or
// position in its own space changed (RectListener).
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/transform.h"

namespace engine {
class ComponentRegistry;
}

namespace engine::canvas {

class RectTransform;

// Implemented by components that react to their rectangle changing (graphics rebuild, a
// scroll content reports its size).
class RectListener {
  public:
    virtual ~RectListener() = default;
    virtual void onRectTransformDimensionsChange() = 0;
};

class RectTransform : public Transform {
  public:
    // The object's rectangle transform; nullptr when its transform is a plain one.
    static RectTransform* of(SceneObject& o) { return o.getComponent<RectTransform>(); }
    // The parent's rectangle transform, or nullptr (the root of a canvas, a plain parent).
    RectTransform* parentRect() const;

    Vector2 anchorMin() const { return anchorMin_; }
    Vector2 anchorMax() const { return anchorMax_; }
    Vector2 pivot() const { return pivot_; }
    Vector2 sizeDelta() const { return sizeDelta_; }
    Vector2 anchoredPosition() const;
    Vector3 anchoredPosition3D() const {
        auto a = anchoredPosition();
        return {a.x, a.y, localPosition.z};
    }
    void setAnchorMin(Vector2 v);
    void setAnchorMax(Vector2 v);
    void setPivot(Vector2 v);
    void setSizeDelta(Vector2 v);
    void setAnchoredPosition(Vector2 v);
    void setAnchoredPosition3D(Vector3 v);
    // The local position: x and y move the anchored position with them.
    void setLocalPosition(Vector3 v);

    // The size along one axis (0 x, 1 y), keeping the anchors: sizeDelta takes the difference.
    void setSizeWithCurrentAnchors(int axis, float size);

    // In the object's own space: (x, y) is the lower-left corner relative to the pivot.
    Rect rect() const;
    // Lower-left, upper-left, upper-right, lower-right, in world space.
    std::array<Vector3, 4> worldCorners() const;
    std::array<Vector3, 4> localCorners() const;

    // Moves the local position to the parent's present rectangle (and the children's, with
    // `deep`). The layout step calls it for every rectangle of a canvas.
    void sync(bool deep = false);
    // After sync: tells the listeners when rect() differs from the last time it was told.
    void notifyIfChanged();

    std::string typeName() const override { return "RectTransform"; }

    // How many rectangles were computed anew (not taken from the cache) in this process.
    static std::uint64_t rectsComputed() { return rectsComputed_; }

  protected:
    void awake() override;
    void onDestroy() override;

  private:
    friend struct CanvasProperties;
    Vector2 anchorReference() const;
    void syncOne();
    void changed(bool deep);

    Vector2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100, 100};
    Vector2 anchored_{};
    // What sync() last wrote into localPosition, and the reference it used: a localPosition that
    // differs was written from outside and moves the anchored position with it.
    Vector2 written_{}, lastReference_{};
    bool placed_ = false;
    Rect notified_{};
    bool notifiedOnce_ = false;

    // The cache of rect(): valid while nothing it derives from changed since it was filled.
    // A change of a rectangle with children moves the shared generation; a leaf's own change
    // moves its own count only, so building a tree leaf by leaf keeps the caches above.
    struct Stamp {
        std::uint64_t shape = 0, hierarchy = 0, ownShape = 0, ownParent = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    Stamp now() const;
    void shapeChanged();
    std::uint64_t ownShape_ = 1;
    Rect computeRect(const Rect* parent) const;
    mutable Rect rect_{};
    mutable Stamp rectStamp_{};
    static inline std::uint64_t shapeGeneration_ = 1;
    static inline std::uint64_t rectsComputed_ = 0;
};

void registerRectTransform(ComponentRegistry& registry);

}  // namespace engine::canvas
