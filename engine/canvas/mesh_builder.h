#pragma once
// The mesh a graphic fills when it rebuilds: UI vertices (position, 8-bit colour, texture
// coordinates: the device's vertex, so a batch copies them as they are) and triangles by index.
//
// Quads are given in the corner order the text layout uses (0 top-left, 1 top-right,
// 2 bottom-right, 3 bottom-left) or any order that goes round the quad: the triangles are
// 0-1-2 and 2-3-0.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/gfx/types.h"

namespace engine::canvas {

using UIVertex = engine::Vertex;

inline UIVertex uiVertex(Vector3 p, Color32 c, Vector2 uv) {
    return {p.x, p.y, p.z, c.r, c.g, c.b, c.a, uv.x, uv.y};
}

class MeshBuilder {
  public:
    void clear() {
        vertices_.clear();
        indices_.clear();
    }
    int currentVertCount() const { return int(vertices_.size()); }
    int currentIndexCount() const { return int(indices_.size()); }

    void addVert(const UIVertex& v) { vertices_.push_back(v); }
    void addVert(Vector3 p, Color32 c, Vector2 uv) { vertices_.push_back(uiVertex(p, c, uv)); }
    // Indices of vertices added before; throws std::out_of_range for one that is not there.
    void addTriangle(int a, int b, int c);
    void addUIVertexQuad(const UIVertex (&quad)[4]);

    // Throws std::out_of_range for an index outside the mesh.
    UIVertex populateUIVertex(int i) const;
    void setUIVertex(const UIVertex& v, int i);

    const std::vector<UIVertex>& vertices() const { return vertices_; }
    const std::vector<std::uint32_t>& indices() const { return indices_; }
    std::vector<UIVertex>& vertices() { return vertices_; }

    void swap(MeshBuilder& other) noexcept {
        vertices_.swap(other.vertices_);
        indices_.swap(other.indices_);
    }

  private:
    std::vector<UIVertex> vertices_;
    std::vector<std::uint32_t> indices_;
};

}  // namespace engine::canvas
