// Which meshes put a texture's texels one to one on pixels: only those may be sampled at the
// nearest texel without a pixel changing.
#include "engine/canvas/texel_mapping.h"

#include <gtest/gtest.h>

namespace canvas_test {
namespace {

using engine::Matrix4x4;
using engine::Vector3;
using namespace engine::canvas;

// A quad of `w` x `h` pixels at (x, y) showing the texels from (u, v) on of a 64 x 64 texture,
// `tw` x `th` of them, corners in the layout's order.
MeshBuilder quad(float x, float y, float w, float h, float u, float v, float tw, float th) {
    MeshBuilder m;
    const UIVertex q[4] = {
        uiVertex({x, y + h, 0}, {255, 255, 255, 255}, {u / 64, (v + th) / 64}),
        uiVertex({x + w, y + h, 0}, {255, 255, 255, 255}, {(u + tw) / 64, (v + th) / 64}),
        uiVertex({x + w, y, 0}, {255, 255, 255, 255}, {(u + tw) / 64, v / 64}),
        uiVertex({x, y, 0}, {255, 255, 255, 255}, {u / 64, v / 64})};
    m.addUIVertexQuad(q);
    return m;
}

TEST(TexelMapping, OnlyAWholeTexelShiftOfAnUnscaledUnturnedMeshCounts) {
    struct Case {
        const char* name;
        MeshBuilder mesh;
        Matrix4x4 toPixels;
        bool want;
    };
    const Case cases[] = {
        {"glyph at whole pixels", quad(100, 40, 12, 20, 3, 7, 12, 20), Matrix4x4::identity(), true},
        {"moved by whole pixels", quad(0, 0, 12, 20, 3, 7, 12, 20),
         Matrix4x4::translate({640, 360, 0}), true},
        {"pixel and texel both half way", quad(10.5f, 0, 12, 20, 3.5f, 7, 12, 20),
         Matrix4x4::identity(), true},
        {"half a pixel off", quad(10.5f, 0, 12, 20, 3, 7, 12, 20), Matrix4x4::identity(), false},
        {"a canvas half a pixel off", quad(10, 0, 12, 20, 3, 7, 12, 20),
         Matrix4x4::translate({0, 0.5f, 0}), false},
        {"stretched", quad(0, 0, 24, 20, 3, 7, 12, 20), Matrix4x4::identity(), false},
        {"a scaled canvas", quad(0, 0, 12, 20, 3, 7, 12, 20), Matrix4x4::scale({2, 2, 1}), false},
        {"flipped", quad(0, 0, 12, 20, 3, 27, 12, -20), Matrix4x4::identity(), false},
        {"turned a quarter", quad(0, 0, 20, 20, 0, 0, 20, 20),
         Matrix4x4::rotate(engine::Quaternion::euler({0, 0, 90})), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(texelsOnPixels(c.mesh.vertices(), c.mesh.indices(), c.toPixels, 64, 64), c.want)
            << c.name;
}

TEST(TexelMapping, TrianglesOfNoAreaAndEachQuadsOwnShiftDoNotCount) {
    MeshBuilder m = quad(0, 0, 12, 20, 3, 7, 12, 20);
    // A second glyph elsewhere in the atlas, and a markup quad of no size at a fractional pen.
    const MeshBuilder other = quad(30, 0, 10, 20, 40, 2, 10, 20);
    const MeshBuilder pen = quad(17.3f, 4.1f, 0, 0, 0, 0, 0, 0);
    for (const MeshBuilder* b : {&other, &pen}) {
        const int base = m.currentVertCount();
        for (const auto& v : b->vertices()) m.addVert(v);
        for (std::size_t i = 0; i + 2 < b->indices().size(); i += 3)
            m.addTriangle(base + int(b->indices()[i]), base + int(b->indices()[i + 1]),
                          base + int(b->indices()[i + 2]));
    }
    EXPECT_TRUE(texelsOnPixels(m.vertices(), m.indices(), Matrix4x4::identity(), 64, 64));
}

}  // namespace
}  // namespace canvas_test
