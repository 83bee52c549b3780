#pragma once
// A canvas on the offscreen GL device (64x64 unless a test asks for more), the engine on a
// stepped clock, and helpers to build screens and read their pixels. Each frame clears the
// screen where the cameras would draw, then the canvas draws over it. Pictures go to
// $TMPDIR/ambrel-canvas-pictures for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/canvas/canvas.h"
#include "engine/canvas/canvas_components.h"
#include "engine/canvas/canvas_system.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/core/clock.h"
#include "engine/core/engine.h"
#include "engine/gfx/opengl/gl_device.h"
#include "engine/gfx/png.h"
#include "engine/window/window.h"

namespace canvas_test {

using namespace engine::canvas;
using engine::Color;
using engine::Rect;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

struct Rgba {
    int r, g, b, a;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};
std::ostream& operator<<(std::ostream& os, const Rgba& c);

// Within `tol` on every channel.
::testing::AssertionResult near(Rgba got, Rgba want, int tol = 3);

engine::Image solid(int w, int h, Rgba c);
void setPixel(engine::Image& img, int x, int y, Rgba c);

class CanvasTest : public ::testing::Test {
  protected:
    explicit CanvasTest(int width = 64, int height = 64) : width_(width), height_(height) {}
    void SetUp() override;
    void TearDown() override;

    // An overlay canvas over the whole screen, constant pixel size.
    Canvas& makeCanvas(const std::string& name = "canvas");
    // A child with a rectangle: anchors meet at the parent's lower-left corner, pivot at the
    // lower left, so (x, y, w, h) are its pixels from the parent's lower-left corner.
    engine::SceneObject& child(engine::SceneObject& parent, const std::string& name, Rect r);
    Image& image(engine::SceneObject& parent, const std::string& name, Rect r, Color c);
    Text& text(engine::SceneObject& parent, const std::string& name, Rect r, const std::string& s);
    std::shared_ptr<engine::Sprite> sprite(const engine::Image& pixels,
                                           engine::TextureFilter f = engine::TextureFilter::Point);

    // One frame of 1/30 s: layout, rebuild, draw.
    void frame(double dt = 1.0 / 30);
    engine::Image screen() { return device->readPixels(); }
    // The pixel at (x, y) counted from the lower-left corner, as the canvas counts.
    Rgba at(const engine::Image& img, int x, int y) const;
    Rgba at(int x, int y) { return at(screen(), x, y); }
    void save(const std::string& name);

    Color background{0, 0, 0, 1};
    engine::ManualClock clock;
    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::GlDevice> device;
    std::unique_ptr<engine::Engine> world;
    engine::PhaseHandle clearing, pumping;

  private:
    int width_, height_;
};

}  // namespace canvas_test
