// Images drawn by the canvas on the offscreen device: colours, sprites, nine slices, native size
// and kept proportions, masks, and the draw calls a screen takes.
#include "engine/canvas/event_system.h"
#include "engine/canvas/mask.h"
#include "engine/core/transform.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/post_process.h"
#include "tests/support/canvas_fixture.h"

namespace canvas_test {
namespace {

class ImageTest : public CanvasTest {};

TEST_F(ImageTest, SimpleImagesFillTheirRectanglesInHierarchyOrder) {
    auto& canvas = makeCanvas();
    auto& root = canvas.sceneObject();
    image(root, "red", {8, 8, 32, 16}, {1, 0, 0, 1});
    // Drawn later, so over the red one where they overlap; half transparent.
    image(root, "blue", {24, 16, 24, 24}, {0, 0, 1, 0.5f});
    frame();
    save("image-simple");
    auto px = screen();
    EXPECT_TRUE(near(at(px, 10, 10), {255, 0, 0, 255}));
    EXPECT_TRUE(near(at(px, 39, 23), {128, 0, 127, 255}));  // blue over red
    EXPECT_TRUE(near(at(px, 44, 36), {0, 0, 128, 255}));    // blue over black
    EXPECT_TRUE(near(at(px, 7, 10), {0, 0, 0, 255}));       // edges are exact
    EXPECT_TRUE(near(at(px, 8, 7), {0, 0, 0, 255}));
    EXPECT_TRUE(near(at(px, 40, 10), {0, 0, 0, 255}));
}

// An 8x8 sprite: a 2-pixel frame of blue around green, one red corner pixel (upper left) to
// see that nothing is flipped.
engine::Image framed() {
    auto img = solid(8, 8, {0, 255, 0, 255});
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 2; ++k) {
            setPixel(img, i, k, {0, 0, 255, 255});
            setPixel(img, i, 7 - k, {0, 0, 255, 255});
            setPixel(img, k, i, {0, 0, 255, 255});
            setPixel(img, 7 - k, i, {0, 0, 255, 255});
        }
    setPixel(img, 0, 0, {255, 0, 0, 255});
    return img;
}

TEST_F(ImageTest, SlicedImageKeepsItsBordersAndStretchesTheMiddle) {
    auto& canvas = makeCanvas();
    auto s = sprite(framed());
    auto& simple = image(canvas.sceneObject(), "simple", {2, 40, 16, 16}, {1, 1, 1, 1});
    simple.setSprite(s);
    auto& sliced = image(canvas.sceneObject(), "sliced", {4, 4, 56, 24}, {1, 1, 1, 1});
    sliced.setSprite(s);
    sliced.setType(ImageType::Sliced);
    sliced.setBorder({2, 2, 2, 2});
    frame();
    save("image-sliced");
    auto px = screen();
    // The simple one is the sprite scaled twice: its red texel is the upper-left 2x2.
    EXPECT_TRUE(near(at(px, 2, 55), {255, 0, 0, 255}));
    EXPECT_TRUE(near(at(px, 3, 54), {255, 0, 0, 255}));
    EXPECT_TRUE(near(at(px, 4, 55), {0, 0, 255, 255}));
    EXPECT_TRUE(near(at(px, 9, 47), {0, 255, 0, 255}));
    // Sliced: every border stays 2 pixels whatever the size; the middle is all green.
    EXPECT_TRUE(near(at(px, 4, 27), {255, 0, 0, 255}));
    for (auto [x, y] : {std::pair{5, 15}, {59, 15}, {30, 4}, {30, 5}, {30, 26}, {30, 27}})
        EXPECT_TRUE(near(at(px, x, y), {0, 0, 255, 255})) << x << ", " << y;
    for (auto [x, y] : {std::pair{6, 6}, {57, 6}, {6, 25}, {57, 25}, {30, 15}})
        EXPECT_TRUE(near(at(px, x, y), {0, 255, 0, 255})) << x << ", " << y;
    // Without its middle only the frame is drawn.
    sliced.setFillCenter(false);
    frame();
    EXPECT_TRUE(near(at(30, 15), {0, 0, 0, 255}));
    EXPECT_TRUE(near(at(30, 5), {0, 0, 255, 255}));
}

TEST_F(ImageTest, NativeSizeAndPreservedAspect) {
    auto& canvas = makeCanvas();
    // 20 x 10 pixels at 50 pixels a unit against the canvas's 100: 40 x 20 units.
    auto tex = device->createTexture(solid(20, 10, {255, 255, 255, 255}));
    auto s = std::make_shared<engine::Sprite>(tex, Rect{0, 0, 20, 10}, Vector2{0.5f, 0.5f}, 50.0f);
    auto& img = image(canvas.sceneObject(), "native", {0, 0, 5, 5}, {1, 1, 0, 1});
    img.setSprite(s);
    img.setNativeSize();
    EXPECT_EQ(img.rectTransform().rect().size(), (Vector2{40, 20}));
    // In a square it keeps 2:1, centred on its (centre) pivot.
    img.rectTransform().setPivot({0.5f, 0.5f});
    img.rectTransform().setSizeDelta({40, 40});
    img.rectTransform().setAnchoredPosition({32, 32});
    img.setPreserveAspect(true);
    frame();
    save("image-aspect");
    EXPECT_TRUE(near(at(32, 32), {255, 255, 0, 255}));
    EXPECT_TRUE(near(at(13, 41), {255, 255, 0, 255}));
    EXPECT_TRUE(near(at(32, 43), {0, 0, 0, 255}));  // above the 20-high band
    EXPECT_TRUE(near(at(32, 21), {0, 0, 0, 255}));
}

TEST_F(ImageTest, MaskClipsItsChildrenAndNestedMasksClipToTheirOverlap) {
    auto& canvas = makeCanvas();
    auto& view = child(canvas.sceneObject(), "view", {16, 16, 32, 32});
    view.addComponent<Mask>();
    image(view, "wide", {-16, 8, 64, 8}, {1, 0, 0, 1});   // sticks out on both sides
    auto& inner = child(view, "inner", {24, 0, 32, 32});  // half outside the view
    inner.addComponent<Mask>();
    image(inner, "tall", {-40, -16, 64, 64}, {0, 1, 0, 1});
    frame();
    save("image-mask");
    auto px = screen();
    EXPECT_TRUE(near(at(px, 16, 28), {255, 0, 0, 255}));
    EXPECT_TRUE(near(at(px, 15, 28), {0, 0, 0, 255}));
    EXPECT_TRUE(near(at(px, 39, 28), {255, 0, 0, 255}));
    // The green one shows only in the overlap of both masks: x 40..47, y 16..47.
    EXPECT_TRUE(near(at(px, 40, 28), {0, 255, 0, 255}));
    EXPECT_TRUE(near(at(px, 47, 47), {0, 255, 0, 255}));
    EXPECT_TRUE(near(at(px, 48, 28), {0, 0, 0, 255}));
    EXPECT_TRUE(near(at(px, 44, 48), {0, 0, 0, 255}));
    EXPECT_TRUE(near(at(px, 44, 15), {0, 0, 0, 255}));
}

TEST_F(ImageTest, GraphicsOfOneMaterialAndTextureShareDrawCallsWhereOrderAllowsIt) {
    auto& canvas = makeCanvas();
    auto a = sprite(solid(4, 4, {255, 255, 255, 255}));
    auto b = sprite(solid(4, 4, {255, 255, 255, 255}));
    const Color colours[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
    const Rgba rgba[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    struct Row {
        const char* textures;  // a, b, or o (a material of its own) per image, in hierarchy order
        bool stacked;          // all in one place, or side by side
        int draws;
    };
    for (const Row& row : {Row{"aaaa", false, 1}, Row{"aabb", false, 2}, Row{"abab", false, 2},
                           Row{"abba", false, 2}, Row{"aoaa", false, 2}, Row{"abab", true, 4},
                           Row{"aabb", true, 2}, Row{"abba", true, 3}, Row{"aoaa", true, 3}}) {
        const std::string name = std::string(row.textures) + (row.stacked ? " stacked" : " apart");
        auto& panel = child(canvas.sceneObject(), name, {0, 0, 64, 64});
        auto own = std::make_shared<engine::Material>(*defaultUIMaterial());
        int i = 0;
        for (const char* c = row.textures; *c; ++c, ++i) {
            const float x = row.stacked ? 8 : float(i * 8);
            auto& img = image(panel, std::string(1, *c), {x, 0, 8, 8}, colours[i]);
            img.setSprite(*c == 'b' ? b : a);
            if (*c == 'o') img.setMaterial(own);
        }
        // Inactive ones change nothing.
        image(panel, "hidden", {0, 0, 64, 64}, {1, 1, 1, 1}).sceneObject().setActive(false);
        frame();
        EXPECT_EQ(CanvasSystem::current()->drawCalls(), row.draws) << name;
        // The pixels are those of hierarchy order: on top is the last one drawn there.
        auto px = screen();
        if (row.stacked)
            EXPECT_TRUE(near(at(px, 12, 4), rgba[3])) << name;
        else
            for (int k = 0; k < 4; ++k) EXPECT_TRUE(near(at(px, k * 8 + 4, 4), rgba[k])) << name;
        panel.setActive(false);
    }
}

// Opaque batches draw with blending off; anything that lets the background through still blends,
// also inside a batch whose other graphics are opaque.
TEST_F(ImageTest, TransparencyFromTheTextureOrTheColourStillBlendsOverTheBackground) {
    background = {1, 0, 0, 1};
    auto& canvas = makeCanvas();
    auto opaque = sprite(solid(4, 4, {0, 255, 0, 255}));
    auto seeThrough = sprite(solid(4, 4, {0, 255, 0, 128}));
    struct Row {
        const char* name;
        const std::shared_ptr<engine::Sprite>* sprite;  // none: the white texture
        float alpha;
        Rgba want;
    };
    const Row rows[] = {
        {"opaque", &opaque, 1, {0, 255, 0, 255}},
        {"white", nullptr, 1, {255, 255, 255, 255}},
        {"texture alpha", &seeThrough, 1, {127, 128, 0, 255}},
        {"colour alpha", &opaque, 0.5f, {127, 128, 0, 255}},
        {"no texture, colour alpha", nullptr, 0.5f, {255, 128, 128, 255}},
    };
    int x = 0;
    for (const Row& row : rows) {
        // An opaque one of the same texture first, in the same batch.
        auto& first = image(canvas.sceneObject(), "first", {float(x), 0, 8, 8}, {1, 1, 1, 1});
        auto& img =
            image(canvas.sceneObject(), row.name, {float(x), 16, 8, 8}, {1, 1, 1, row.alpha});
        if (row.sprite) {
            first.setSprite(*row.sprite == seeThrough ? opaque : *row.sprite);
            img.setSprite(*row.sprite);
        }
        x += 8;
    }
    frame();
    save("image-blending");
    auto px = screen();
    x = 0;
    for (const Row& row : rows) {
        EXPECT_TRUE(near(at(px, x + 4, 20), row.want)) << row.name;
        EXPECT_TRUE(near(at(px, x + 4, 12), {255, 0, 0, 255})) << row.name;  // between them
        x += 8;
    }
}

}  // namespace
}  // namespace canvas_test

namespace canvas_test {
namespace {

struct Clicked : engine::Component, PointerClickHandler {
    engine::Camera* camera = nullptr;
    Vector2 local, position;
    bool hit = false;
    int clicks = 0;
    void onPointerClick(PointerEvent& e) override {
        ++clicks;
        camera = e.pressEventCamera.get();
        auto& rt = *RectTransform::of(sceneObject());
        hit = screenPointToLocalPointInRectangle(rt, e.position, camera, local);
        position = e.position;
    }
};

// Looks at the camera's image before it is shown, then passes it on unchanged.
struct Peek : engine::Component, engine::PostProcess {
    engine::Image seen;
    void onRenderImage(engine::RenderTarget& source, engine::RenderTarget* destination) override {
        auto* d = engine::Device::current();
        seen = d->readPixels(&source);
        d->pass(source, destination);
    }
};

TEST_F(ImageTest, CameraCanvasFillsTheCamerasViewAndTheEventsSeeThroughIt) {
    auto& camObject = world->createObject("camera");
    engine::Transform::of(camObject).localPosition = {3, 4, 10};
    auto& cam = camObject.addComponent<engine::Camera>();
    cam.orthographicSize = 2;  // 4 units high: the canvas shrinks to 1/16 of a unit a pixel
    cam.backgroundColor = {0, 0, 0, 1};
    auto& canvas = makeCanvas();
    canvas.renderMode = RenderMode::ScreenSpaceCamera;
    canvas.worldCamera = &cam;
    canvas.planeDistance = 5;
    auto& img = image(canvas.sceneObject(), "red", {8, 40, 16, 8}, {1, 0, 0, 1});
    auto& clicked = img.sceneObject().addComponent<Clicked>();
    world->createObject("events").addComponent<EventSystem>();
    frame();
    save("image-camera-canvas");
    EXPECT_TRUE(near(at(16, 44), {255, 0, 0, 255}));
    EXPECT_TRUE(near(at(7, 44), {0, 0, 0, 255}));
    // It is part of the camera's image, so the camera's post-processing sees it.
    auto& peek = camObject.addComponent<Peek>();
    frame();
    ASSERT_FALSE(peek.seen.empty());
    EXPECT_TRUE(near(at(peek.seen, 16, 44), {255, 0, 0, 255}));
    EXPECT_TRUE(near(at(16, 44), {255, 0, 0, 255}));
    EXPECT_TRUE(near(at(24, 44), {0, 0, 0, 255}));
    // The canvas stands in front of the camera, in its plane, sized to what it sees.
    const auto corners = canvas.rectTransform().worldCorners();
    EXPECT_NEAR(corners[0].x, 1, 1e-4);
    EXPECT_NEAR(corners[0].y, 2, 1e-4);
    EXPECT_NEAR(corners[2].x, 5, 1e-4);
    EXPECT_NEAR(corners[0].z, 5, 1e-4);
    engine::inject::mouseMove(20, 42);
    frame();  // a press reports where the pointer is once the move is in
    engine::inject::mouseButton(0, true);
    frame();
    engine::inject::mouseButton(0, false);
    frame();
    EXPECT_EQ(clicked.clicks, 1);
    EXPECT_EQ(clicked.camera, &cam);
    EXPECT_TRUE(clicked.hit);
    EXPECT_EQ(clicked.position, (Vector2{20, 42}));
    EXPECT_NEAR(clicked.local.x, 12, 1e-3);
    EXPECT_NEAR(clicked.local.y, 2, 1e-3);
}

}  // namespace
}  // namespace canvas_test
