#include "engine/canvas/bind/wrap_canvas.h"

#include <stdexcept>

#include "engine/canvas/bind/wrap_canvas_internal.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/fonts.h"
#include "engine/canvas/graphic.h"
#include "engine/canvas/image.h"
#include "engine/canvas/mask.h"
#include "engine/canvas/text.h"
#include "engine/core/engine.h"
#include "engine/gfx/bind/gfx_module.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/device.h"
#include "engine/gfx/material.h"
#include "engine/io/error.h"
#include "engine/io/file.h"
#include "engine/lua/bind.h"
#include "engine/lua/classes/engine_module.h"
#include "engine/window/bind/input_module.h"

namespace engine::canvas {
namespace {

using lua::Class;
using lua::Module;

Engine& running() {
    auto* e = Engine::current();
    if (!e) throw std::logic_error("no engine is running");
    return *e;
}

// A picture of the package (below the resource root unless absolute) as a sprite of its
// whole size, pivot in the middle.
std::shared_ptr<Sprite> loadSprite(const std::string& path, float pixelsPerUnit) {
    std::filesystem::path p(path);
    if (p.is_relative()) p = running().resourceRoot() / p;
    // The file rules of every fetch: a FIFO or /dev/zero is refused by its type, not read.
    std::vector<std::uint8_t> bytes;
    try {
        bytes = readFile(p);
    } catch (const IoError& e) {
        throw std::runtime_error(std::string("Sprite.Load: ") + e.what());
    }
    std::string why;
    auto picture = decodeImage(bytes, &why);
    if (picture.empty()) throw std::runtime_error("Sprite.Load: '" + p.string() + "': " + why);
    auto* d = Device::current();
    if (!d) throw std::logic_error("Sprite.Load: no graphics device");
    return std::make_shared<Sprite>(d->createTexture(picture),
                                    Rect{0, 0, float(picture.width), float(picture.height)},
                                    Vector2{0.5f, 0.5f}, pixelsPerUnit);
}

template <class E>
void constants(lua_State* L, const std::string& path,
               std::initializer_list<std::pair<const char*, E>> values) {
    Module m(L, path);
    for (auto& [name, v] : values) m.constant(name, int(v));
}

void bindValues(lua_State* L) {
    // The graphics layer makes the class; the canvas adds what a screen script asks of it.
    Class<Sprite>(L, "engine.Sprite")
        .staticMethod("Load", [](const std::string& path) { return loadSprite(path, 100); })
        .staticMethod("Load",
                      [](const std::string& path, float ppu) { return loadSprite(path, ppu); })
        .property("width", [](const Sprite& s) { return s.rect().width; })
        .property("height", [](const Sprite& s) { return s.rect().height; });

    Class<text::Font>(L, "engine.Font")
        .staticMethod("Load", [](const std::string& name) { return fontNamed(name); })
        .staticProperty("default", [] { return defaultFont(); })
        .property("familyName", &text::Font::familyName);

    constants<RenderMode>(L, "engine.RenderMode",
                          {{"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay},
                           {"ScreenSpaceCamera", RenderMode::ScreenSpaceCamera}});
    constants<ScaleMode>(L, "engine.ScaleMode",
                         {{"ConstantPixelSize", ScaleMode::ConstantPixelSize},
                          {"ScaleWithScreenSize", ScaleMode::ScaleWithScreenSize}});
    constants<ImageType>(L, "engine.ImageType",
                         {{"Simple", ImageType::Simple}, {"Sliced", ImageType::Sliced}});
    constants<FontStyle>(L, "engine.FontStyle",
                         {{"Normal", FontStyle::Normal},
                          {"Bold", FontStyle::Bold},
                          {"Italic", FontStyle::Italic},
                          {"BoldItalic", FontStyle::BoldItalic}});
    constants<Alignment>(L, "engine.Alignment",
                         {{"TopLeft", Alignment::TopLeft},
                          {"TopCenter", Alignment::TopCenter},
                          {"TopRight", Alignment::TopRight},
                          {"MiddleLeft", Alignment::MiddleLeft},
                          {"MiddleCenter", Alignment::MiddleCenter},
                          {"MiddleRight", Alignment::MiddleRight},
                          {"BottomLeft", Alignment::BottomLeft},
                          {"BottomCenter", Alignment::BottomCenter},
                          {"BottomRight", Alignment::BottomRight}});
    constants<HorizontalOverflow>(
        L, "engine.HorizontalOverflow",
        {{"Wrap", HorizontalOverflow::Wrap}, {"Overflow", HorizontalOverflow::Overflow}});
    constants<VerticalOverflow>(
        L, "engine.VerticalOverflow",
        {{"Truncate", VerticalOverflow::Truncate}, {"Overflow", VerticalOverflow::Overflow}});
}

void bindRects(lua_State* L) {
    Class<RectTransform>(L, "engine.RectTransform")
        .base<Transform>()
        .property("anchorMin", &RectTransform::anchorMin, &RectTransform::setAnchorMin)
        .property("anchorMax", &RectTransform::anchorMax, &RectTransform::setAnchorMax)
        .property("pivot", &RectTransform::pivot, &RectTransform::setPivot)
        .property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::setSizeDelta)
        .property("anchoredPosition", &RectTransform::anchoredPosition,
                  &RectTransform::setAnchoredPosition)
        .property("anchoredPosition3D", &RectTransform::anchoredPosition3D,
                  &RectTransform::setAnchoredPosition3D)
        .property(
            "localPosition", [](const RectTransform& r) { return r.localPosition; },
            &RectTransform::setLocalPosition)
        .property("rect", &RectTransform::rect)
        .method("SetSizeWithCurrentAnchors", &RectTransform::setSizeWithCurrentAnchors)
        // Corner 0 lower left, 1 upper left, 2 upper right, 3 lower right.
        .method("GetWorldCorner",
                [](const RectTransform& r, int i) {
                    if (i < 0 || i > 3) throw std::out_of_range("a corner is 0 to 3");
                    return r.worldCorners()[std::size_t(i)];
                })
        .staticMethod(
            "ScreenPointToLocalPointInRectangle",
            [](RectTransform* r, Vector2 screen) -> std::optional<Vector2> {
                if (!r) throw std::invalid_argument("no rectangle");
                auto* c = Canvas::of(r->sceneObject());
                Vector2 out;
                if (!screenPointToLocalPointInRectangle(*r, screen, c ? c->camera() : nullptr, out))
                    return std::nullopt;
                return out;
            })
        .staticMethod("RectangleContainsScreenPoint", [](RectTransform* r, Vector2 screen) {
            if (!r) throw std::invalid_argument("no rectangle");
            auto* c = Canvas::of(r->sceneObject());
            return rectangleContainsScreenPoint(*r, screen, c ? c->camera() : nullptr);
        });

    Class<Canvas>(L, "engine.Canvas")
        .base<Component>()
        .property(
            "renderMode", [](const Canvas& c) { return c.renderMode; },
            [](Canvas& c, RenderMode m) { c.renderMode = m; })
        .property("planeDistance", &Canvas::planeDistance)
        .property("pixelPerfect", &Canvas::pixelPerfect)
        .property("referencePixelsPerUnit", &Canvas::referencePixelsPerUnit)
        .property("sortingOrder", &Canvas::sortingOrder)
        .property("scaleFactor", &Canvas::scaleFactor, &Canvas::setScaleFactor)
        .property(
            "worldCamera", [](const Canvas& c) -> Component* { return c.worldCamera.get(); },
            [](Canvas& c, Component* cam) {
                auto* camera = dynamic_cast<Camera*>(cam);
                if (cam && !camera) throw std::invalid_argument("not a camera");
                c.worldCamera = camera;
            });

    Class<CanvasScaler>(L, "engine.CanvasScaler")
        .base<Component>()
        .property(
            "uiScaleMode", [](const CanvasScaler& s) { return s.uiScaleMode; },
            [](CanvasScaler& s, ScaleMode m) { s.uiScaleMode = m; })
        .property("scaleFactor", &CanvasScaler::scaleFactor)
        .property("referenceResolution", &CanvasScaler::referenceResolution)
        .property("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight)
        .property("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit);
}

void bindGraphics(lua_State* L) {
    Class<Graphic>(L, "engine.Graphic")
        .base<Component>()
        .property("color", &Graphic::color, &Graphic::setColor)
        .property("raycastTarget", &Graphic::raycastTarget, &Graphic::setRaycastTarget)
        .property("rectTransform", [](const Graphic& g) { return &g.rectTransform(); })
        .property("canvas", &Graphic::canvas)
        // The graphic's own material, else the default UI material; nil gives the default back.
        .property("material", &Graphic::material,
                  [](Graphic& g, std::shared_ptr<Material> m) { g.setMaterial(std::move(m)); })
        .property("materialShaderName",
                  [](const Graphic& g) {
                      auto m = g.material();
                      return m && m->shader() ? m->shader()->name() : std::string();
                  })
        .method("SetAllDirty", &Graphic::setAllDirty)
        .method("SetLayoutDirty", &Graphic::setLayoutDirty)
        .method("SetVerticesDirty", &Graphic::setVerticesDirty)
        .method("SetMaterialDirty", &Graphic::setMaterialDirty)
        .method("Rebuild", &Graphic::rebuild);

    Class<Image>(L, "engine.Image")
        .base<Graphic>()
        .property(
            "sprite", [](const Image& i) { return std::const_pointer_cast<Sprite>(i.sprite()); },
            [](Image& i, std::shared_ptr<Sprite> s) { i.setSprite(std::move(s)); })
        .property("type", &Image::type, &Image::setType)
        .property("fillCenter", &Image::fillCenter, &Image::setFillCenter)
        .property("preserveAspect", &Image::preserveAspect, &Image::setPreserveAspect)
        // Left, bottom, right, top, in the sprite's pixels.
        .method("SetBorder",
                [](Image& i, float l, float b, float r, float t) {
                    i.setBorder({l, b, r, t});
                })
        .method("SetNativeSize", &Image::setNativeSize)
        .property("preferredWidth", &Image::preferredWidth)
        .property("preferredHeight", &Image::preferredHeight);

    Class<Text>(L, "engine.Text")
        .base<Graphic>()
        .property(
            "text", [](const Text& t) { return t.text(); },
            [](Text& t, std::string s) { t.setText(std::move(s)); })
        .property("font", &Text::font, &Text::setFont)
        .property("fontSize", &Text::fontSize, &Text::setFontSize)
        .property("fontStyle", &Text::fontStyle, &Text::setFontStyle)
        .property("lineSpacing", &Text::lineSpacing, &Text::setLineSpacing)
        .property("richText", &Text::richText, &Text::setRichText)
        .property("alignment", &Text::alignment, &Text::setAlignment)
        .property("horizontalOverflow", &Text::horizontalOverflow, &Text::setHorizontalOverflow)
        .property("verticalOverflow", &Text::verticalOverflow, &Text::setVerticalOverflow)
        .property("bestFit", &Text::bestFit, &Text::setBestFit)
        .property("bestFitMinSize", &Text::bestFitMinSize, &Text::setBestFitMinSize)
        .property("bestFitMaxSize", &Text::bestFitMaxSize, &Text::setBestFitMaxSize)
        .property("pixelsPerUnit", &Text::pixelsPerUnit)
        .property("preferredWidth", [](Text& t) { return t.preferredWidth(); })
        .property("preferredHeight", [](Text& t) { return t.preferredHeight(); });

    Class<Mask>(L, "engine.Mask").base<Component>();
}

void bindTemplates(lua_State* L) {
    struct Templates {};
    Class<Templates>(L, "engine.Templates")
        // A template by resource path ("loadingView/loadingGo"), under `parent` or at the root.
        .staticMethod("Instantiate",
                      [](const std::string& path, SceneObject* parent) -> SceneObject* {
                          auto desc = running().loadTemplate(path);
                          if (!desc) throw std::runtime_error("no template '" + path + "'");
                          return &running().instantiate(*desc, parent);
                      })
        .staticMethod("Instantiate",
                      [](const std::string& path) -> SceneObject* {
                          auto desc = running().loadTemplate(path);
                          if (!desc) throw std::runtime_error("no template '" + path + "'");
                          return &running().instantiate(*desc);
                      })
        // An object below `root` by slash path, or nil.
        .staticMethod("Find", [](SceneObject* root, const std::string& path) -> SceneObject* {
            return root ? root->find(path) : nullptr;
        });
}

}  // namespace

void installCanvasBindings() {
    lua::installGraphicsBindings();
    lua::installInputBindings();
    lua::addEngineModuleBinder(&bindCanvasModule);
}

void bindCanvasModule(lua_State* L) {
    bindValues(L);
    bindRects(L);
    bindGraphics(L);
    detail::bindLayoutClasses(L);
    detail::bindEventClasses(L);
    bindTemplates(L);
}

}  // namespace engine::canvas
