#pragma once
// The fonts the canvas's texts use, shared by name so that every widget of one font shares its
// atlas and texture (a font made twice would rasterise every glyph twice).
#include <memory>
#include <string>

#include "engine/text/font.h"

namespace engine::canvas {

// The default font (sans-serif with Chinese glyphs), one per process.
std::shared_ptr<text::Font> defaultFont();

// A font by name: "" or "default" is the default font; a name ending in .ttf, .otf or .ttc is
// a file of the package, below the engine's resource root unless absolute; anything else is a
// family name for fontconfig. Kept once loaded. Throws text::FontError when none is found.
std::shared_ptr<text::Font> fontNamed(const std::string& name);

}  // namespace engine::canvas
