// The packaged loading view: its template builds a full-screen overlay whose image shows the
// loading picture over the whole screen, whatever the screen's size.
#include <fstream>
#include <iterator>
#include "engine/gfx/png.h"
#include "tests/engine/canvas/canvas_fixture.h"

#ifndef AMBREL_GAME_DIR
#error "the tests need the sample package's folder"
#endif

namespace canvas_test {
namespace {

class LoadingViewTest : public CanvasTest {
  protected:
    LoadingViewTest() : CanvasTest(96, 54) {}
};

TEST_F(LoadingViewTest, PictureFillsTheScreen) {
    world->setResourceRoot(AMBREL_GAME_DIR);
    auto desc = world->loadTemplate("loadingView/loadingGo");
    ASSERT_TRUE(desc);
    auto& view = world->instantiate(*desc);
    auto* bg = view.find("loadingCanvas/loadingView/bgImg");
    ASSERT_NE(bg, nullptr);
    auto* img = bg->getComponent<Image>();
    ASSERT_NE(img, nullptr);
    std::ifstream in(std::string(AMBREL_GAME_DIR) + "/assets/loading1.jpg", std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    auto picture = engine::decodeImage(bytes);
    ASSERT_FALSE(picture.empty());
    img->setSprite(std::make_shared<engine::Sprite>(
        device->createTexture(picture), Rect{0, 0, float(picture.width), float(picture.height)},
        Vector2{0, 0}));
    background = {1, 0, 1, 1};  // magenta wherever the picture does not reach
    frame();
    save("loading-view");
    EXPECT_EQ(img->rectTransform().rect().size(), (Vector2{96, 54}) / img->canvas()->scaleFactor());
    auto px = screen();
    // Sampled in the middle of 6x6 blocks, the screen matches the picture at the same place.
    for (int by = 0; by < 9; ++by)
        for (int bx = 0; bx < 16; ++bx) {
            const int x = bx * 6 + 3, y = by * 6 + 3;  // from the top, as the picture counts
            const int sx = x * picture.width / 96, sy = y * picture.height / 54;
            const auto* p =
                &picture.rgba[(std::size_t(sy) * std::size_t(picture.width) + std::size_t(sx)) * 4];
            const auto got = at(px, x, 53 - y);
            EXPECT_TRUE(near(got, {p[0], p[1], p[2], 255}, 40)) << x << ", " << y;
        }
}

}  // namespace
}  // namespace canvas_test
