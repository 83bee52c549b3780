/*
 * Builds a graphic's mesh by appending indices to its triangle list and by reading or replacing
 * single vertices, with a range check that throws on any index a caller passes in.
 */
#include "engine/canvas/mesh_builder.h"

#include <stdexcept>
#include <string>

namespace engine::canvas {
namespace {
void check(int i, std::size_t n, const char* what) {
    if (i < 0 || std::size_t(i) >= n)
        throw std::out_of_range(std::string(what) + " " + std::to_string(i) + " of a mesh of " +
                                std::to_string(n) + " vertices");
}
}  // namespace

void MeshBuilder::addTriangle(int a, int b, int c) {
    // All three corners are checked before the insert, so a throw leaves no partial triangle
    // behind.
    for (int i : {a, b, c}) check(i, vertices_.size(), "triangle corner");
    indices_.insert(indices_.end(), {std::uint32_t(a), std::uint32_t(b), std::uint32_t(c)});
}

void MeshBuilder::addUIVertexQuad(const UIVertex (&quad)[4]) {
    // Taken before the vertices go in, so it is the index of the quad's first corner: with 8
    // vertices present the indices become 8, 9, 10, 10, 11, 8.
    const auto base = std::uint32_t(vertices_.size());
    vertices_.insert(vertices_.end(), quad, quad + 4);
    indices_.insert(indices_.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
}

UIVertex MeshBuilder::populateUIVertex(int i) const {
    check(i, vertices_.size(), "vertex");
    return vertices_[std::size_t(i)];
}

void MeshBuilder::setUIVertex(const UIVertex& v, int i) {
    check(i, vertices_.size(), "vertex");
    vertices_[std::size_t(i)] = v;
}

}  // namespace engine::canvas
