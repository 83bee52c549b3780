// The GL device's pixels: clears, textured quads under each sampling mode, texture updates,
// passes through materials and global values, read-back.
#include <cmath>
#include <limits>

#include "engine/io/file.h"
#include "tests/support/gl_fixture.h"

namespace gfx_test {
namespace {

using engine::Material;
using engine::TextureFilter;
using engine::TextureWrap;
using engine::Vertex;

// A quad over the whole target (clip space), texture coordinates 0..uvMax.
void drawQuad(engine::Device& d, const Material& m, const engine::Texture* t, float uvMax = 1) {
    const Vertex v[4] = {{-1, -1, 0, 255, 255, 255, 255, 0, 0},
                         {1, -1, 0, 255, 255, 255, 255, uvMax, 0},
                         {1, 1, 0, 255, 255, 255, 255, uvMax, uvMax},
                         {-1, 1, 0, 255, 255, 255, 255, 0, uvMax}};
    const std::uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    engine::DrawState st;
    st.texture = t;
    d.draw(v, idx, m, st);
}

TEST_F(GlTest, ClearColourReadsBackOnTheScreenAndInATarget) {
    device->clear(true, true, {1, 0.5f, 0, 1});
    auto screen = device->readPixels();
    ASSERT_EQ(screen.width, kSize);
    EXPECT_TRUE(near(pixel(screen, 0, 0), {255, 128, 0, 255}));
    EXPECT_TRUE(near(pixel(screen, kSize - 1, kSize - 1), {255, 128, 0, 255}));

    auto t = device->createRenderTarget({16, 8});
    device->setTarget(t.get());
    device->clear(true, false, {0, 0, 1, 0.5f});
    device->setTarget(nullptr);
    auto img = device->readPixels(t.get());
    EXPECT_EQ(img.width, 16);
    EXPECT_EQ(img.height, 8);
    EXPECT_TRUE(near(pixel(img, 15, 7), {0, 0, 255, 128}));
    // The screen kept its own colour.
    EXPECT_TRUE(near(pixel(device->readPixels(), 5, 5), {255, 128, 0, 255}));
}

// A 2x1 texture, black on the left and white on the right, stretched over 64 pixels: point
// sampling gives a hard edge at the middle, bilinear a ramp across it.
TEST_F(GlTest, TexturedQuadEdgeUnderPointAndBilinearSampling) {
    auto img = solid(2, 1, {0, 0, 0, 255});
    setPixel(img, 1, 0, {255, 255, 255, 255});
    Material m(device->findShader(engine::Device::kSpriteShader));
    struct Case {
        TextureFilter filter;
        int x;
        int lo, hi;  // the red channel at column x
    };
    const Case cases[] = {
        {TextureFilter::Point, 5, 0, 0},
        {TextureFilter::Point, 31, 0, 0},
        {TextureFilter::Point, 32, 255, 255},
        {TextureFilter::Bilinear, 5, 0, 0},       // clamped: the first quarter is pure black
        {TextureFilter::Bilinear, 31, 115, 140},  // the middle of the ramp
        {TextureFilter::Bilinear, 24, 40, 80},
        {TextureFilter::Bilinear, 60, 255, 255},
    };
    for (auto filter : {TextureFilter::Point, TextureFilter::Bilinear}) {
        auto tex = device->createTexture(img, filter, TextureWrap::Clamp);
        device->clear(true, false, {1, 0, 0, 1});
        drawQuad(*device, m, tex.get());
        auto got = device->readPixels();
        save(filter == TextureFilter::Point ? "edge-point" : "edge-bilinear");
        for (const auto& c : cases) {
            if (c.filter != filter) continue;
            int r = pixel(got, c.x, 10).r;
            EXPECT_GE(r, c.lo) << "column " << c.x
                               << (filter == TextureFilter::Point ? " point" : " bilinear");
            EXPECT_LE(r, c.hi) << "column " << c.x;
        }
    }
}

// A draw that says its texels fall on pixels may be sampled at the nearest texel; the ones after
// it sample as their texture says again. (Scaled on purpose, so that the two differ.)
TEST_F(GlTest, TexelsOnPixelsSamplesTheNearestTexelForThatDrawOnly) {
    auto img = solid(2, 1, {0, 0, 0, 255});
    setPixel(img, 1, 0, {255, 255, 255, 255});
    auto tex = device->createTexture(img, TextureFilter::Bilinear, TextureWrap::Clamp);
    Material m(device->findShader(engine::Device::kSpriteShader));
    auto redAt31 = [&](bool onPixels) {
        const Vertex v[4] = {{-1, -1, 0, 255, 255, 255, 255, 0, 0},
                             {1, -1, 0, 255, 255, 255, 255, 1, 0},
                             {1, 1, 0, 255, 255, 255, 255, 1, 1},
                             {-1, 1, 0, 255, 255, 255, 255, 0, 1}};
        const std::uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
        engine::DrawState st;
        st.texture = tex.get();
        st.texelsOnPixels = onPixels;
        device->draw(v, idx, m, st);
        return pixel(device->readPixels(), 31, 10).r;
    };
    EXPECT_EQ(redAt31(true), 0);  // the black texel, no ramp
    const int ramp = redAt31(false);
    EXPECT_GT(ramp, 100);
    EXPECT_LT(ramp, 150);
    EXPECT_EQ(redAt31(true), 0);
}

TEST_F(GlTest, RowsKeepTheirPlaceAndUpdatesReplaceASubRectangle) {
    // Top row red, bottom row blue, as an image counts them.
    auto img = solid(2, 2, {0, 0, 255, 255});
    setPixel(img, 0, 0, {255, 0, 0, 255});
    setPixel(img, 1, 0, {255, 0, 0, 255});
    auto tex = device->createTexture(img, TextureFilter::Point);
    Material m(device->findShader(engine::Device::kSpriteShader));
    drawQuad(*device, m, tex.get());
    auto got = device->readPixels();
    EXPECT_TRUE(near(pixel(got, 10, 5), {255, 0, 0, 255}));   // top
    EXPECT_TRUE(near(pixel(got, 10, 60), {0, 0, 255, 255}));  // bottom

    // The top-right texel turns green.
    tex->update(1, 0, solid(1, 1, {0, 255, 0, 255}));
    drawQuad(*device, m, tex.get());
    got = device->readPixels();
    EXPECT_TRUE(near(pixel(got, 50, 5), {0, 255, 0, 255}));
    EXPECT_TRUE(near(pixel(got, 10, 5), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(got, 50, 60), {0, 0, 255, 255}));

    EXPECT_THROW(tex->update(1, 1, solid(2, 1, {0, 0, 0, 255})), std::out_of_range);
    EXPECT_THROW(tex->update(-1, 0, solid(1, 1, {0, 0, 0, 255})), std::out_of_range);
    tex->release();
    EXPECT_THROW(tex->update(0, 0, solid(1, 1, {0, 0, 0, 255})), std::logic_error);
    // A released texture draws as plain white, never as freed memory.
    drawQuad(*device, m, tex.get());
    EXPECT_TRUE(near(pixel(device->readPixels(), 30, 30), {255, 255, 255, 255}));
}

// Drawers turn blending off for opaque textures: one pixel short of opaque, anywhere, must say so.
TEST_F(GlTest, ATextureIsOpaqueWhileEveryPixelItWasGivenIs) {
    auto img = solid(3, 2, {10, 20, 30, 255});
    auto tex = device->createTexture(img);
    EXPECT_TRUE(tex->opaque());
    tex->update(2, 1, solid(1, 1, {0, 255, 0, 255}));
    EXPECT_TRUE(tex->opaque());
    tex->update(2, 1, solid(1, 1, {0, 255, 0, 254}));
    EXPECT_FALSE(tex->opaque());
    tex->update(0, 0, solid(3, 2, {0, 0, 0, 255}));  // whole again, but the flag never comes back
    EXPECT_FALSE(tex->opaque());

    setPixel(img, 2, 1, {10, 20, 30, 0});
    EXPECT_FALSE(device->createTexture(img)->opaque());
    EXPECT_FALSE(device->createTexture(4, 4)->opaque());  // transparent black to start with
}

TEST_F(GlTest, WrapRepeatsOrClampsOutsideTheTexture) {
    auto img = solid(2, 1, {0, 0, 0, 255});
    setPixel(img, 1, 0, {255, 255, 255, 255});
    Material m(device->findShader(engine::Device::kSpriteShader));
    auto tex = device->createTexture(img, TextureFilter::Point, TextureWrap::Repeat);
    drawQuad(*device, m, tex.get(), 2);  // two copies across
    auto got = device->readPixels();
    EXPECT_EQ(pixel(got, 8, 30).r, 0);
    EXPECT_EQ(pixel(got, 24, 30).r, 255);
    EXPECT_EQ(pixel(got, 40, 30).r, 0);
    tex->setWrap(TextureWrap::Clamp);
    drawQuad(*device, m, tex.get(), 2);
    got = device->readPixels();
    EXPECT_EQ(pixel(got, 24, 30).r, 255);
    EXPECT_EQ(pixel(got, 40, 30).r, 255);  // the edge texel goes on
}

const char* const kTintShader = R"(
#pragma fragment
uniform sampler2D _Texture;
uniform vec4 _Tint;
uniform float _Level;
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = vec4(texture(_Texture, v_uv).rgb * _Tint.rgb * _Level, 1.0); }
)";

TEST_F(GlTest, PassThroughAMaterialReadsItsValuesThenTheGlobalOnes) {
    auto shader = device->registerShader("Test/Tint", engine::parseShaderFile(kTintShader));
    ASSERT_TRUE(shader->supported()) << shader->infoLog();
    auto source = device->createTexture(solid(4, 4, {255, 255, 255, 255}));
    Material m(shader);
    m.setColor("_Tint", {1, 0.5f, 0, 1});
    m.setFloat("_Unused", 3);  // kept, harmless

    // _Level is the material's nowhere: zero, until a global value of that name exists.
    device->pass(*source, nullptr, &m);
    EXPECT_TRUE(near(pixel(device->readPixels(), 30, 30), {0, 0, 0, 255}));
    device->globals().setFloat("_Level", 1);
    device->pass(*source, nullptr, &m);
    EXPECT_TRUE(near(pixel(device->readPixels(), 0, 0), {255, 128, 0, 255}));
    EXPECT_TRUE(near(pixel(device->readPixels(), 63, 63), {255, 128, 0, 255}));
    // A material's own value wins over the global one.
    m.setFloat("_Level", 0.5f);
    device->pass(*source, nullptr, &m);
    EXPECT_TRUE(near(pixel(device->readPixels(), 30, 30), {128, 64, 0, 255}));
    EXPECT_FLOAT_EQ(m.getFloat("_Unused"), 3);

    // A copy has the same values and shares the textures.
    m.setTexture("_Extra", source);
    Material copy = m;
    EXPECT_EQ(copy.getTexture("_Extra"), source);
    EXPECT_FLOAT_EQ(copy.getFloat("_Level"), 0.5f);
    copy.setFloat("_Level", 1);
    EXPECT_FLOAT_EQ(m.getFloat("_Level"), 0.5f);

    // Values that are no numbers reach the GPU as they are, and nothing breaks.
    for (float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity()}) {
        device->globals().setVector("_Tint", {bad, bad, bad, bad});
        m.setFloat("_Level", bad);
        device->pass(*source, nullptr, &m);
        (void)device->readPixels();
    }
}

TEST_F(GlTest, PassCoversTheTargetAndTheSourceArrivesWhole) {
    // A 2x2 picture of four colours passed into a 32x16 target lands in four quarters.
    auto img = solid(2, 2, {255, 0, 0, 255});
    setPixel(img, 1, 0, {0, 255, 0, 255});
    setPixel(img, 0, 1, {0, 0, 255, 255});
    setPixel(img, 1, 1, {255, 255, 255, 255});
    auto src = device->createTexture(img, TextureFilter::Point);
    auto t = device->createRenderTarget({32, 16});
    device->pass(*src, t.get());
    EXPECT_EQ(device->target(), nullptr);  // the pass put the previous target back
    auto got = device->readPixels(t.get());
    save("pass-quarters", t.get());
    EXPECT_TRUE(near(pixel(got, 0, 0), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(got, 31, 0), {0, 255, 0, 255}));
    EXPECT_TRUE(near(pixel(got, 0, 15), {0, 0, 255, 255}));
    EXPECT_TRUE(near(pixel(got, 31, 15), {255, 255, 255, 255}));
    EXPECT_THROW(device->pass(*t, t.get()), std::invalid_argument);
}

TEST_F(GlTest, ReadBackWritesAPngThatDecodesToTheSamePixels) {
    device->clear(true, false, {0.2f, 0.4f, 0.6f, 1});
    auto file = pictureDir() / "readback.png";
    device->writePng(file);
    auto bytes = engine::readFile(file);
    auto back = engine::decodeImage(bytes);
    auto now = device->readPixels();
    ASSERT_EQ(back.width, kSize);
    EXPECT_EQ(back.rgba, now.rgba);
    EXPECT_THROW(device->writePng("/nonexistent-dir/x.png"), std::runtime_error);
}

}  // namespace
}  // namespace gfx_test
