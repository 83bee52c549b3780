/*
 * Fills a text widget's mesh from a given string instead of the widget's own text, through the
 * widget's generator.
 */
#include "src/ui/text_layout.h"

#include "engine/canvas/text.h"

namespace Korvane::ui {

void fillTextMesh(engine::canvas::Text& w, std::string_view text, const layout::Settings& settings,
                  engine::canvas::MeshBuilder& out, engine::canvas::UIVertex (&scratch)[4],
                  std::vector<engine::Vector2>* positions) {
    out.clear();
    if (positions) positions->clear();
    // Checked after the clearing, so without a font the old mesh is gone.
    if (!w.font()) return;
    w.populateTextMesh(layout::generate(w.generator(), w.boundedText(text), settings), out, scratch,
                       positions);
}

}  // namespace Korvane::ui
