#pragma once
// A small offscreen GL device for pixel tests: SDL's offscreen driver on Mesa's software
// rasteriser, 64x64, one per test. Pictures of interest are saved under the test's output
// folder so that a person can look at them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/gfx/opengl/gl_device.h"
#include "engine/gfx/png.h"
#include "engine/window/window.h"

namespace gfx_test {

inline constexpr int kSize = 64;

struct Rgba {
    int r, g, b, a;
};

inline Rgba pixel(const engine::Image& img, int x, int y) {
    const auto* p = &img.rgba[(std::size_t(y) * std::size_t(img.width) + std::size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Within `tol` on every channel.
inline ::testing::AssertionResult near(Rgba got, Rgba want, int tol = 2) {
    auto off = [&](int a, int b) { return a - b > tol || b - a > tol; };
    if (off(got.r, want.r) || off(got.g, want.g) || off(got.b, want.b) || off(got.a, want.a))
        return ::testing::AssertionFailure()
               << "got (" << got.r << ", " << got.g << ", " << got.b << ", " << got.a << "), want ("
               << want.r << ", " << want.g << ", " << want.b << ", " << want.a << ")";
    return ::testing::AssertionSuccess();
}

// An image of one colour.
inline engine::Image solid(int w, int h, Rgba c) {
    engine::Image img{w, h, {}};
    img.rgba.resize(std::size_t(w) * std::size_t(h) * 4);
    for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
        img.rgba[i] = std::uint8_t(c.r);
        img.rgba[i + 1] = std::uint8_t(c.g);
        img.rgba[i + 2] = std::uint8_t(c.b);
        img.rgba[i + 3] = std::uint8_t(c.a);
    }
    return img;
}

inline void setPixel(engine::Image& img, int x, int y, Rgba c) {
    auto* p = &img.rgba[(std::size_t(y) * std::size_t(img.width) + std::size_t(x)) * 4];
    p[0] = std::uint8_t(c.r);
    p[1] = std::uint8_t(c.g);
    p[2] = std::uint8_t(c.b);
    p[3] = std::uint8_t(c.a);
}

inline std::filesystem::path pictureDir() {
    auto d = std::filesystem::temp_directory_path() / "ambrel-gfx-pictures";
    std::filesystem::create_directories(d);
    return d;
}

class GlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::WindowOptions o;
        o.width = o.height = kSize;
        o.mode = engine::WindowMode::Offscreen;
        window = std::make_unique<engine::Window>(o);
        device = std::make_unique<engine::GlDevice>(window->width(), window->height());
    }
    void TearDown() override {
        device.reset();
        window.reset();
    }
    // Saves what the screen shows now, for a person to look at.
    void save(const std::string& name, engine::RenderTarget* t = nullptr) {
        engine::writePng(pictureDir() / (name + ".png"), device->readPixels(t));
    }

    std::unique_ptr<engine::Window> window;
    std::unique_ptr<engine::GlDevice> device;
};

}  // namespace gfx_test
