/*
 * Gives each test an offscreen window, a device and an engine, plus helpers that place objects by
 * pixel rectangle and read the drawn picture back. SetUp hooks two callbacks into the engine's
 * frame: one pumps window events, the other clears the screen and draws the cameras. A test builds
 * its objects, calls frame(), which steps the engine through those phases, and then reads screen()
 * or at(). Image memory holds the top row first while tests count y from the bottom, so at() flips
 * the row and setPixel() does not.
 */
#include "tests/engine/canvas/canvas_fixture.h"

#include <ostream>

#include "engine/gfx/camera.h"
#include "engine/gfx/scene_renderer.h"

namespace canvas_test {

std::ostream& operator<<(std::ostream& os, const Rgba& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

::testing::AssertionResult near(Rgba got, Rgba want, int tol) {
    // Checks both directions, so with a tolerance of 3 a channel of 252 or 255 passes for 255 and
    // 251 fails.
    auto off = [&](int a, int b) { return a - b > tol || b - a > tol; };
    if (off(got.r, want.r) || off(got.g, want.g) || off(got.b, want.b) || off(got.a, want.a))
        return ::testing::AssertionFailure() << "got " << got << ", want " << want;
    return ::testing::AssertionSuccess();
}

engine::Image solid(int w, int h, Rgba c) {
    engine::Image img{w, h, {}};
    img.rgba.resize(std::size_t(w) * std::size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) setPixel(img, x, y, c);
    return img;
}

void setPixel(engine::Image& img, int x, int y, Rgba c) {
    // Rows follow each other at four bytes a pixel: in an image 8 wide, (1, 2) starts at byte (2 *
    // 8 + 1) * 4 = 68. The pixel must lie inside the image and its storage must already be sized.
    auto* p = &img.rgba[(std::size_t(y) * std::size_t(img.width) + std::size_t(x)) * 4];
    p[0] = std::uint8_t(c.r);
    p[1] = std::uint8_t(c.g);
    p[2] = std::uint8_t(c.b);
    p[3] = std::uint8_t(c.a);
}

void CanvasTest::SetUp() {
    engine::WindowOptions o;
    o.width = width_;
    o.height = height_;
    o.mode = engine::WindowMode::Offscreen;
    window = std::make_unique<engine::Window>(o);
    // The device takes its size from the window, so the window has to exist first.
    device = std::make_unique<engine::GlDevice>(window->width(), window->height());
    world = std::make_unique<engine::Engine>(&clock);
    registerCanvasComponents(world->registry());
    // Injected input reaches the input state through the window's event queue, as real input.
    pumping = world->phases().join(engine::FramePhase::Events, engine::PhaseOrder::input,
                                   "window events", [this] { window->pumpEvents(); });
    // The clear comes before the cameras, or it would wipe what they drew. `background` is read on
    // every frame, so a test may change it between frames.
    clearing = world->phases().join(
        engine::FramePhase::Render, engine::PhaseOrder::cameras, "clear", [this] {
            device->beginFrame();
            device->setTarget(nullptr);
            device->clear(true, true, background);
            if (!engine::Camera::active().empty())
                engine::SceneRenderer::instance().renderCameras(*device);
        });
}

void CanvasTest::TearDown() {
    // The callbacks use the window and the device, so they are unhooked first; the rest goes in
    // the reverse order of SetUp.
    clearing.reset();
    pumping.reset();
    world.reset();
    device.reset();
    window.reset();
}

Canvas& CanvasTest::makeCanvas(const std::string& name) {
    auto& o = world->createObject(name);
    o.addComponent<RectTransform>();
    return o.addComponent<Canvas>();
}

engine::SceneObject& CanvasTest::child(engine::SceneObject& parent, const std::string& name,
                                       Rect r) {
    auto& o = world->createObject(name, &parent);
    auto& rt = o.addComponent<RectTransform>();
    rt.setAnchorMin({0, 0});
    rt.setAnchorMax({0, 0});
    rt.setPivot({0, 0});
    // With both anchors on one point the size delta is the size itself: {8, 8, 32, 16} covers x
    // 8..39 and y 8..23.
    rt.setSizeDelta({r.width, r.height});
    rt.setAnchoredPosition({r.x, r.y});
    return o;
}

Image& CanvasTest::image(engine::SceneObject& parent, const std::string& name, Rect r, Color c) {
    auto& img = child(parent, name, r).addComponent<Image>();
    img.setColor(c);
    return img;
}

Text& CanvasTest::text(engine::SceneObject& parent, const std::string& name, Rect r,
                       const std::string& s) {
    auto& t = child(parent, name, r).addComponent<Text>();
    t.setText(s);
    return t;
}

std::shared_ptr<engine::Sprite> CanvasTest::sprite(const engine::Image& pixels,
                                                   engine::TextureFilter f) {
    auto tex = device->createTexture(pixels, f);
    return std::make_shared<engine::Sprite>(
        tex, Rect{0, 0, float(pixels.width), float(pixels.height)}, Vector2{0.5f, 0.5f}, 100.0f);
}

void CanvasTest::frame(double dt) {
    world->step(dt);
}

Rgba CanvasTest::at(const engine::Image& img, int x, int y) const {
    // In a picture 64 high, y = 0 reads row 63, the last one in memory.
    const int row = img.height - 1 - y;
    const auto* p = &img.rgba[(std::size_t(row) * std::size_t(img.width) + std::size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void CanvasTest::save(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / "ambrel-canvas-pictures";
    std::filesystem::create_directories(dir);
    // Saves the screen as it stands, so it belongs after a frame().
    engine::writePng(dir / (name + ".png"), screen());
}

}  // namespace canvas_test
