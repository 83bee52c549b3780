#pragma once
// The text layout's generator and settings under the names the link widgets use, in one place.
#include <string_view>
#include <vector>

#include "engine/canvas/mesh_builder.h"
#include "engine/core/math.h"
#include "engine/text/layout_generator.h"
#include "engine/text/settings.h"

namespace Korvane::ui::layout {

using Settings = engine::text::TextSettings;
using Generator = engine::text::LayoutGenerator;
using Vertex = engine::text::Vertex;

// Lays `text` out (or keeps the last layout of it) and returns its vertices.
inline const std::vector<Vertex>& generate(Generator& g, std::string_view text, const Settings& s) {
    g.generate(text, s);
    return g.vertices();
}

}  // namespace Korvane::ui::layout

namespace engine::canvas {
class Text;
}  // namespace engine::canvas

namespace Korvane::ui {

// Fills `out` from `text` the way the canvas's text widget fills its mesh: `w`'s cached
// generator laid out with `settings` (the text cut to the widget's bound), then
// Text::populateTextMesh. Nothing is drawn when the layout gives no vertex.
void fillTextMesh(engine::canvas::Text& w, std::string_view text, const layout::Settings& settings,
                  engine::canvas::MeshBuilder& out, engine::canvas::UIVertex (&scratch)[4],
                  std::vector<engine::Vector2>* positions);

}  // namespace Korvane::ui
