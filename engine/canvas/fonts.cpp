/*
 * Resolves names to shared fonts and keeps them for the life of the process in function-local
 * statics. File names turn into normalised paths before the lookup, so two spellings of one path
 * share a font, while family names are looked up as given.
 */
#include "engine/canvas/fonts.h"

#include <filesystem>
#include <map>

#include "engine/core/engine.h"

namespace engine::canvas {
namespace {

bool isFontFile(const std::string& n) {
    auto ext = std::filesystem::path(n).extension().string();
    for (auto& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc";
}

}  // namespace

std::shared_ptr<text::Font> defaultFont() {
    static std::shared_ptr<text::Font> font = text::Font::defaultFont();
    return font;
}

std::shared_ptr<text::Font> fontNamed(const std::string& name) {
    if (name.empty() || name == "default") return defaultFont();
    static std::map<std::string, std::shared_ptr<text::Font>> loaded;
    std::string key = name;
    if (isFontFile(name)) {
        std::filesystem::path p(name);
        if (p.is_relative())
            if (auto* e = Engine::current(); e && !e->resourceRoot().empty())
                p = e->resourceRoot() / p;
        key = p.lexically_normal().string();
    }
    if (auto it = loaded.find(key); it != loaded.end()) return it->second;
    auto font = isFontFile(name) ? text::Font::fromFile(key) : text::Font::fromFamily(name);
    // Reached only when loading did not throw, so a failed name leaves no entry and is tried again
    // on the next call.
    loaded[key] = font;
    return font;
}

}  // namespace engine::canvas
