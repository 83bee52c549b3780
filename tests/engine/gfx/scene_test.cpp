// Cameras, renderers and the render step on the offscreen device: targets, depth order,
// post-process hooks, batching, visibility notifications.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include "engine/core/clock.h"
#include "engine/core/engine.h"
#include "engine/core/transform.h"

#include "engine/gfx/camera.h"
#include "engine/gfx/components.h"
#include "engine/gfx/post_process.h"
#include "engine/gfx/render_loop.h"
#include "engine/gfx/renderer.h"
#include "engine/gfx/scene_renderer.h"
#include "tests/engine/gfx/gl_fixture.h"
#include "tests/support/log_capture.h"

namespace gfx_test {
namespace {

using engine::Camera;
using engine::SpriteRenderer;
using engine::Transform;

class RenderTest : public GlTest {
  protected:
    void SetUp() override {
        GlTest::SetUp();
        white = device->createTexture(solid(4, 4, {255, 255, 255, 255}));
        loop = std::make_unique<engine::RenderLoop>(*world, *device);
    }
    void TearDown() override {
        loop.reset();
        world.reset();
        GlTest::TearDown();
    }
    // An orthographic camera 10 units above the plane z = 0, seeing 2 units up and down.
    Camera& camera(const std::string& name) {
        auto& o = world->createObject(name);
        Transform::of(o).localPosition = {0, 0, 10};
        auto& c = o.addComponent<Camera>();
        c.orthographicSize = 2;
        return c;
    }
    // A sprite of one unit square (4 pixels at 4 pixels a unit) at (x, y).
    SpriteRenderer& sprite(const std::string& name, float x, float y, engine::Color color) {
        auto& o = world->createObject(name);
        Transform::of(o).localPosition = {x, y, 0};
        auto& r = o.addComponent<SpriteRenderer>();
        r.sprite = std::make_shared<engine::Sprite>(white, engine::Rect{0, 0, 4, 4},
                                                    engine::Vector2{0.5f, 0.5f}, 4.0f);
        r.color = color;
        return r;
    }
    void frame() {
        clock.step(0.1);
        world->runFrame();
    }

    engine::ManualClock clock;
    std::unique_ptr<engine::Engine> world = std::make_unique<engine::Engine>(&clock);
    std::unique_ptr<engine::RenderLoop> loop;
    std::shared_ptr<engine::Texture> white;
};

TEST_F(RenderTest, ASpriteIsDrawnWhereTheCameraSeesIt) {
    auto& cam = camera("cam");
    cam.backgroundColor = {0, 0, 0.5f, 1};
    sprite("red", 0, 0, {1, 0, 0, 1});
    sprite("green", 1.5f, 1.5f, {0, 1, 0, 1});  // upper right corner
    frame();
    save("scene-sprites");
    auto img = device->readPixels();
    // 4 units over 64 pixels: one unit is 16 pixels; the red one covers the middle 16.
    EXPECT_TRUE(near(pixel(img, 32, 32), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(img, 20, 32), {0, 0, 128, 255}));
    EXPECT_TRUE(near(pixel(img, 60, 3), {0, 255, 0, 255}));  // image rows count from the top
    EXPECT_TRUE(near(pixel(img, 60, 60), {0, 0, 128, 255}));
    auto s = cam.worldToScreenPoint({1, 1, 0});
    EXPECT_NEAR(s.x, 48, 1e-3);
    EXPECT_NEAR(s.y, 48, 1e-3);
    EXPECT_NEAR(s.z, 10, 1e-3);
    auto w = cam.screenToWorldPoint({48, 16, 10});
    EXPECT_NEAR(w.x, 1, 1e-4);
    EXPECT_NEAR(w.y, -1, 1e-4);
}

TEST_F(RenderTest, ACameraRendersIntoATargetAndThenToTheScreenAgain) {
    auto& cam = camera("cam");
    cam.backgroundColor = {0, 1, 0, 1};
    auto target = device->createRenderTarget({16, 8, 24});
    cam.targetTexture = target;
    EXPECT_EQ(cam.pixelWidth(), 16);
    EXPECT_EQ(cam.pixelHeight(), 8);
    sprite("red", 0, 0, {1, 0, 0, 1});
    device->clear(true, true, {0, 0, 1, 1});
    cam.render();  // now, outside the render step
    EXPECT_EQ(device->target(), nullptr);
    auto img = device->readPixels(target.get());
    EXPECT_TRUE(near(pixel(img, 8, 4), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(img, 0, 0), {0, 255, 0, 255}));
    EXPECT_TRUE(near(pixel(device->readPixels(), 32, 32), {0, 0, 255, 255}));  // untouched

    cam.targetTexture = nullptr;
    EXPECT_EQ(cam.pixelWidth(), kSize);
    frame();
    img = device->readPixels();
    EXPECT_TRUE(near(pixel(img, 32, 32), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(img, 2, 2), {0, 255, 0, 255}));
}

TEST_F(RenderTest, CamerasDrawInDepthOrderWithinTheirViewports) {
    auto& back = camera("back");
    back.backgroundColor = {1, 0, 0, 1};
    back.depth = 5;
    auto& front = camera("front");
    front.backgroundColor = {0, 0, 1, 1};
    front.depth = -1;  // drawn first, so "back" covers it
    frame();
    EXPECT_TRUE(near(pixel(device->readPixels(), 32, 32), {255, 0, 0, 255}));
    back.viewport = {0.5f, 0, 0.5f, 1};  // right half only
    frame();
    auto img = device->readPixels();
    EXPECT_TRUE(near(pixel(img, 10, 32), {0, 0, 255, 255}));
    EXPECT_TRUE(near(pixel(img, 50, 32), {255, 0, 0, 255}));
    EXPECT_EQ(back.pixelWidth(), 32);
}

TEST_F(RenderTest, SpritesOfOneTextureAndMaterialShareOneDrawCall) {
    camera("cam");
    for (int i = 0; i < 30; ++i) sprite("s" + std::to_string(i), float(i % 5) - 2, 0, {1, 1, 1, 1});
    frame();
    EXPECT_EQ(device->stats().drawCalls, 1);
    // Another texture in the middle of the order splits the run.
    auto& other = sprite("other", 0, 1, {1, 1, 1, 1});
    other.sprite =
        std::make_shared<engine::Sprite>(device->createTexture(solid(4, 4, {9, 9, 9, 255})));
    other.sortingOrder = 0;
    auto& last = sprite("last", 0, -1, {1, 1, 1, 1});
    last.sortingOrder = 1;
    frame();
    EXPECT_EQ(device->stats().drawCalls, 3);
}

// A post-process that records its call and tints what passes through it.
class Tint : public engine::Component, public engine::PostProcess {
  public:
    Tint(std::vector<std::string>& trace, std::string tag, engine::Color c)
        : trace_(trace), tag_(std::move(tag)), color_(c) {}
    void onRenderImage(engine::RenderTarget& src, engine::RenderTarget* dest) override {
        auto& d = *engine::Device::current();
        trace_.push_back(tag_ + " " + std::to_string(src.width()) + "x" +
                         std::to_string(src.height()) + (dest ? " to image" : " to screen"));
        if (!material) {
            material = std::make_shared<engine::Material>(
                d.registerShader("Test/Multiply", engine::parseShaderFile(R"(
#pragma fragment
uniform sampler2D _Texture;
uniform vec4 _Color;
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = texture(_Texture, v_uv) * _Color; }
)")));
        }
        material->setColor("_Color", color_);
        d.pass(src, dest, material.get());
    }

  private:
    std::vector<std::string>& trace_;
    std::string tag_;
    engine::Color color_;
    std::shared_ptr<engine::Material> material;
};

TEST_F(RenderTest, PostProcessHooksRunInComponentOrderAndSkipDisabledOnes) {
    auto& cam = camera("cam");
    cam.backgroundColor = {1, 1, 1, 1};
    std::vector<std::string> trace;
    auto& o = cam.sceneObject();
    o.addComponent<Tint>(trace, "first", engine::Color{1, 0.5f, 1, 1});
    auto& off = o.addComponent<Tint>(trace, "off", engine::Color{0, 0, 0, 1});
    off.setEnabled(false);
    o.addComponent<Tint>(trace, "second", engine::Color{0.5f, 1, 1, 1});
    frame();
    save("scene-post-process");
    EXPECT_THAT(trace, testing::ElementsAre("first 64x64 to image", "second 64x64 to screen"));
    EXPECT_TRUE(near(pixel(device->readPixels(), 32, 32), {128, 128, 255, 255}));
    // Every intermediate image went back to the pool.
    EXPECT_EQ(device->temporaries().inUse(), 0u);

    // Without render-target support the hooks are skipped and the camera draws directly.
    trace.clear();
    device->capabilities().renderTargets = false;
    frame();
    EXPECT_TRUE(trace.empty());
    EXPECT_TRUE(near(pixel(device->readPixels(), 32, 32), {255, 255, 255, 255}));
}

// Notes visibility changes; it stays disabled all along.
class Watcher : public engine::Component {
  public:
    explicit Watcher(std::vector<std::string>& trace) : trace_(trace) {}

  protected:
    void onBecameVisible() override { trace_.push_back("visible"); }
    void onBecameInvisible() override { trace_.push_back("invisible"); }

  private:
    std::vector<std::string>& trace_;
};

TEST_F(RenderTest, VisibilityReachesADisabledComponentAsTheObjectLeavesAndEntersTheView) {
    camera("cam");
    std::vector<std::string> trace;
    auto& r = sprite("mover", 0, 0, {1, 1, 1, 1});
    auto& w = r.sceneObject().addComponent<Watcher>(trace);
    w.setEnabled(false);
    auto& t = Transform::of(r.sceneObject());
    frame();
    EXPECT_THAT(trace, testing::ElementsAre("visible"));
    frame();                         // still seen: no new notice
    t.localPosition = {2.6f, 0, 0};  // the view ends at 2; the sprite's left edge is at 2.1
    frame();
    EXPECT_THAT(trace, testing::ElementsAre("visible", "invisible"));
    t.localPosition = {2.4f, 0, 0};  // its left edge is back inside
    frame();
    EXPECT_THAT(trace, testing::ElementsAre("visible", "invisible", "visible"));
    r.setEnabled(false);  // a renderer that does not draw makes its object unseen
    frame();
    EXPECT_THAT(trace, testing::ElementsAre("visible", "invisible", "visible", "invisible"));
}

TEST_F(RenderTest, AMeshDrawsItsTrianglesWithItsMaterialUnderAPerspectiveCamera) {
    auto& cam = camera("cam");
    cam.orthographic = false;
    cam.fieldOfView = 90;  // at distance 10 the view spans 20 units up and down
    cam.backgroundColor = {0, 0, 0, 1};
    auto& o = world->createObject("mesh");
    auto& mesh = o.addComponent<engine::MeshRenderer>();
    // One triangle over the left half of the view, and one with an index past the vertices.
    mesh.vertices = {{-10, -10, 0, 255, 255, 0, 255, 0, 0},
                     {0, -10, 0, 255, 255, 0, 255, 1, 0},
                     {0, 10, 0, 255, 255, 0, 255, 1, 1},
                     {-10, 10, 0, 255, 255, 0, 255, 0, 1}};
    mesh.indices = {0, 1, 2, 0, 2, 3, 1, 2, 9};
    mesh.material =
        std::make_shared<engine::Material>(device->findShader(engine::Device::kColorShader));
    frame();
    save("scene-mesh");
    auto img = device->readPixels();
    EXPECT_TRUE(near(pixel(img, 16, 32), {255, 255, 0, 255}));
    EXPECT_TRUE(near(pixel(img, 48, 32), {0, 0, 0, 255}));
    EXPECT_EQ(device->stats().drawCalls, 1);
    // Farther away, it covers less of the view.
    Transform::of(cam.sceneObject()).localPosition = {0, 0, 20};
    frame();
    img = device->readPixels();
    EXPECT_TRUE(near(pixel(img, 20, 32), {255, 255, 0, 255}));
    EXPECT_TRUE(near(pixel(img, 8, 32), {0, 0, 0, 255}));
}

TEST_F(RenderTest, SceneFilesPlaceCamerasAndSpritesWithTheirPictures) {
    testing_support::LogCapture logs;
    namespace fs = std::filesystem;
    fs::path root = pictureDir() / "scene-files";
    fs::remove_all(root);
    fs::create_directories(root / "scenes");
    fs::create_directories(root / "assets");
    engine::writePng(root / "assets/dot.png", solid(8, 8, {255, 0, 0, 255}));
    std::ofstream(root / "scenes/Shown.json") << R"({"objects": [
        {"name": "cam", "components": [
            {"type": "Transform", "localPosition": [0, 0, 10]},
            {"type": "Camera", "backgroundColor": "#0000ff", "orthographicSize": 2,
             "clearFlags": "solidColor"}]},
        {"name": "dot", "components": [
            {"type": "SpriteRenderer", "spritePath": "assets/dot.png", "pixelsPerUnit": 4}]},
        {"name": "missing", "components": [
            {"type": "SpriteRenderer", "spritePath": "assets/none.png"}]}]})";
    std::ofstream(root / "scenes/Bad.json") << R"({"objects": [
        {"name": "cam", "components": [{"type": "Camera", "clearFlags": "sometimes"}]}]})";
    engine::registerGraphicsComponents(world->registry());
    world->setResourceRoot(root);
    world->loadScene("Shown");
    frame();
    auto img = device->readPixels();
    // 8 pixels at 4 a unit: two units of four, the middle half of the view.
    EXPECT_TRUE(near(pixel(img, 32, 32), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(img, 8, 8), {0, 0, 255, 255}));
    EXPECT_TRUE(logs.contains("assets/none.png"));
    EXPECT_THROW(world->loadScene("Bad"), std::exception);
}

}  // namespace
}  // namespace gfx_test
