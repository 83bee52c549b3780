#pragma once
// The root of a UI: a canvas on a scene object whose RectTransform it sizes to the screen, and
// under which every graphic is drawn in hierarchy order.
//
// Units: a canvas unit is `scaleFactor` screen pixels. The root rectangle is the screen's size
// in units, so a layout made for a reference resolution keeps its proportions on any screen
// when a CanvasScaler sets the factor. Text is rasterised at the scale factor (its
// pixelsPerUnit), so glyphs stay sharp; sprites measure their native size by
// `referencePixelsPerUnit` against their own pixels-per-unit.
//
// Overlay: drawn over everything the cameras drew, in screen pixels. Camera: placed
// `planeDistance` in front of `worldCamera`, filling its view, and drawn after its scene with
// its matrices into its target; without a camera it draws as an overlay.
#include <memory>
#include <vector>

#include "engine/canvas/rect_transform.h"
#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/core/math.h"
#include "engine/core/matrix.h"
#include "engine/core/object.h"

namespace engine {
class Camera;
class ComponentRegistry;
}  // namespace engine

namespace engine::canvas {

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };
constexpr EnumNames<RenderMode, 2> enumNames(RenderMode) {
    return {"RenderMode",
            {{{"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay},
              {"ScreenSpaceCamera", RenderMode::ScreenSpaceCamera}}}};
}

class Canvas : public Component {
  public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera;
    float planeDistance = 100;
    // Vertices of text and of pixel-adjusted points land on whole screen pixels.
    bool pixelPerfect = false;
    float referencePixelsPerUnit = 100;
    // Canvases draw by ascending order (overlays after the camera canvases); the pointer goes
    // to the highest first.
    int sortingOrder = 0;

    float scaleFactor() const { return scaleFactor_; }
    // Constant-size scaling: the factor the canvas uses until a CanvasScaler sets another.
    void setScaleFactor(float f);

    // The camera whose view the canvas is drawn in, or nullptr for an overlay.
    Camera* camera() const;
    // Screen pixels the canvas covers (the camera's viewport, else the device's screen).
    Vector2 pixelSize() const;

    RectTransform& rectTransform() const;
    // Sizes and places the root rectangle for the present screen and camera.
    void updateRoot();

    // The nearest canvas at or above `o` (an inactive or disabled one counts as none).
    static Canvas* of(const SceneObject& o);
    // Every canvas of the process, in attach order.
    static const std::vector<Canvas*>& all();
    // Active canvases, in drawing order.
    static std::vector<Canvas*> sorted();

    // From screen pixels (origin lower left) to the canvas root's space and back: the plane of
    // the canvas through the camera that sees it.
    bool screenToCanvas(Vector2 screen, Vector2& out) const;
    Vector2 canvasToScreen(Vector3 canvasPoint) const;
    // A point in the space of `rt` (below this canvas) rounded to whole screen pixels.
    Vector2 pixelAdjustPoint(Vector2 local, const RectTransform& rt) const;

    ~Canvas() override;
    std::string typeName() const override { return "Canvas"; }

  protected:
    void awake() override;

  private:
    friend struct CanvasProperties;
    float scaleFactor_ = 1;
    // A file's camera, by the name or path of its object (found by the layout step).
    std::string cameraName_;
};

// Sets its canvas's scale factor each layout step.
enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
constexpr EnumNames<ScaleMode, 2> enumNames(ScaleMode) {
    return {"ScaleMode",
            {{{"ConstantPixelSize", ScaleMode::ConstantPixelSize},
              {"ScaleWithScreenSize", ScaleMode::ScaleWithScreenSize}}}};
}

class CanvasScaler : public Component {
  public:
    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1;  // constant pixel size
    Vector2 referenceResolution{800, 600};
    // 0 matches the width, 1 the height, between them a mix in log space (so 0.5 of a screen
    // twice as wide and half as high as the reference keeps the factor 1).
    float matchWidthOrHeight = 0;
    float referencePixelsPerUnit = 100;

    float factorFor(Vector2 screen) const;
    std::string typeName() const override { return "CanvasScaler"; }
};

// Screen point to a point in the space of `rect` through `camera` (nullptr: an overlay, where
// screen and world are the same pixels): the ray through the point meets the rectangle's plane.
// False when the ray runs parallel to it.
bool screenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screen,
                                        const Camera* camera, Vector2& out);
// Whether the point falls inside the rectangle (half-open edges).
bool rectangleContainsScreenPoint(const RectTransform& rect, Vector2 screen, const Camera* camera);

void registerCanvas(ComponentRegistry& registry);

}  // namespace engine::canvas
