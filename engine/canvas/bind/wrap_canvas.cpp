/*
 * Exposes the canvas classes to Lua under the `engine` name: sprites, fonts, rectangles, canvases,
 * graphics and templates. installCanvasBindings registers bindCanvasModule as a binder, and that
 * function, given a Lua state, runs the groups of class bindings one after another. Scripts then
 * reach the C++ objects through member pointers, the property sets of CanvasProperties, or small
 * lambdas that check arguments and adapt results. Calls that need the engine or the graphics
 * device look up the current one at the time of the call, so binding needs neither, but loading a
 * sprite or making a template does.
 */
#include "engine/canvas/bind/wrap_canvas.h"

#include <stdexcept>

#include "engine/canvas/bind/wrap_canvas_internal.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/canvas_properties.h"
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
using lua::help;
using lua::Module;

// Looks the engine up on every call instead of keeping a reference, so a script always meets the
// current one. With none running it throws instead of handing out a null reference.
Engine& running() {
    auto* e = Engine::current();
    if (!e) throw std::logic_error("no engine is running");
    return *e;
}

// A picture of the package (below the resource root unless absolute) as a sprite of its
// whole size, pivot in the middle.
std::shared_ptr<Sprite> loadSprite(const std::string& path, float pixelsPerUnit) {
    // An absolute path is used as it stands. Only the relative case asks for the running engine,
    // so only that case can fail for want of one.
    std::filesystem::path p(path);
    if (p.is_relative()) p = running().resourceRoot() / p;
    // The file rules of every fetch: a FIFO or /dev/zero is refused by its type, not read.
    std::vector<std::uint8_t> bytes;
    // Only IoError is caught here; any other exception passes through unchanged.
    try {
        bytes = readFile(p);
    } catch (const IoError& e) {
        // The rethrow puts the script function's name in front, so the message tells which call
        // failed.
        throw std::runtime_error(std::string("Sprite.Load: ") + e.what());
    }
    // An empty picture is the decoder's sign of failure, and `why` then supplies the reason for
    // the message.
    std::string why;
    auto picture = decodeImage(bytes, &why);
    if (picture.empty()) throw std::runtime_error("Sprite.Load: '" + p.string() + "': " + why);
    // The device is asked for only after reading and decoding, so a bad file is reported as such
    // even when there is no device.
    auto* d = Device::current();
    if (!d) throw std::logic_error("Sprite.Load: no graphics device");
    // The rect is in pixels and covers the whole texture. At 100 pixels a unit, a picture 200
    // pixels wide spans 2 units; at 50 it spans 4.
    return std::make_shared<Sprite>(d->createTexture(picture),
                                    Rect{0, 0, float(picture.width), float(picture.height)},
                                    Vector2{0.5f, 0.5f}, pixelsPerUnit);
}

void bindValues(lua_State* L) {
    // The graphics layer makes the class; the canvas adds what a screen script asks of it.
    Class<Sprite>(L, "engine.Sprite")
        .staticMethod(
            "Load", [](const std::string& path) { return loadSprite(path, 100); },
            help("A package picture (below the resource root unless absolute) as a sprite, 100 "
                 "pixels a unit.",
                 {"path"}))
        .staticMethod(
            "Load", [](const std::string& path, float ppu) { return loadSprite(path, ppu); },
            help("A package picture as a sprite of that many pixels a unit.",
                 {"path", "pixelsPerUnit"}))
        .property("width", [](const Sprite& s) { return s.rect().width; })
        .property("height", [](const Sprite& s) { return s.rect().height; });

    Class<text::Font>(L, "engine.Font")
        .staticMethod(
            "Load", [](const std::string& name) { return fontNamed(name); },
            help("A font by family name or file.", {"name"}))
        .staticProperty("default", [] { return defaultFont(); })
        .property("familyName", &text::Font::familyName);

    lua::Module(L, "engine")
        .enumeration<RenderMode>()
        .enumeration<ScaleMode>()
        .enumeration<ImageType>()
        .enumeration<FontStyle>()
        .enumeration<Alignment>()
        .enumeration<HorizontalOverflow>()
        .enumeration<VerticalOverflow>();
}

void bindRects(lua_State* L) {
    Class<RectTransform>(L, "engine.RectTransform")
        .base<Transform>()
        .properties(CanvasProperties::rectTransform())
        .method("SetSizeWithCurrentAnchors", &RectTransform::setSizeWithCurrentAnchors,
                help("Sets the size along an axis (0 width, 1 height) keeping the anchors.",
                     {"axis", "size"}))
        // Corner 0 lower left, 1 upper left, 2 upper right, 3 lower right.
        .method(
            "GetWorldCorner",
            [](const RectTransform& r, int i) {
                // The check must come before the cast: -1 turned into std::size_t would become a
                // huge index. It also keeps Lua's habit of counting from 1 from passing unnoticed
                // at the top end, since 4 is refused.
                if (i < 0 || i > 3) throw std::out_of_range("a corner is 0 to 3");
                return r.worldCorners()[std::size_t(i)];
            },
            help("A corner in world space: 0 lower left, 1 upper left, 2 upper right, 3 lower "
                 "right.",
                 {"index"}))
        .staticMethod(
            "ScreenPointToLocalPointInRectangle",
            [](RectTransform* r, Vector2 screen) -> std::optional<Vector2> {
                // A nil rectangle can arrive as a null pointer, and the next line dereferences it.
                if (!r) throw std::invalid_argument("no rectangle");
                // A rectangle outside any canvas has no canvas to ask, so the conversion gets a
                // null camera instead of failing.
                auto* c = Canvas::of(r->sceneObject());
                Vector2 out;
                if (!screenPointToLocalPointInRectangle(*r, screen, c ? c->camera() : nullptr, out))
                    return std::nullopt;
                // Reached only on a hit; a miss has already returned nullopt, so a script never
                // sees the untouched value of `out`.
                return out;
            },
            help("The screen point in the rectangle's space, or nil when its plane is not hit.",
                 {"rect", "screenPoint"}))
        .staticMethod(
            "RectangleContainsScreenPoint",
            [](RectTransform* r, Vector2 screen) {
                // Throws instead of answering false, so a missing rectangle is not mistaken for a
                // point that lies outside.
                if (!r) throw std::invalid_argument("no rectangle");
                auto* c = Canvas::of(r->sceneObject());
                return rectangleContainsScreenPoint(*r, screen, c ? c->camera() : nullptr);
            },
            help("Whether the screen point falls inside the rectangle.", {"rect", "screenPoint"}));

    Class<Canvas>(L, "engine.Canvas").base<Component>().properties(CanvasProperties::canvas());
    Class<CanvasScaler>(L, "engine.CanvasScaler")
        .base<Component>()
        .properties(CanvasProperties::canvasScaler());
}

void bindGraphics(lua_State* L) {
    // Bound before Image and Text, which name Graphic as their base and so offer these methods
    // too.
    Class<Graphic>(L, "engine.Graphic")
        .base<Component>()
        .properties(CanvasProperties::graphic())
        .method("SetAllDirty", &Graphic::setAllDirty,
                help("Rebuilds layout, mesh and material before the next draw."))
        .method("SetLayoutDirty", &Graphic::setLayoutDirty,
                help("Lays the canvas out again before the next draw."))
        .method("SetVerticesDirty", &Graphic::setVerticesDirty,
                help("Rebuilds the mesh before the next draw."))
        .method("SetMaterialDirty", &Graphic::setMaterialDirty,
                help("Takes up the material again before the next draw."))
        .method("Rebuild", &Graphic::rebuild, help("Rebuilds what is dirty now."));

    Class<Image>(L, "engine.Image")
        .base<Graphic>()
        .properties(CanvasProperties::image())
        // Left, bottom, right, top, in the sprite's pixels.
        .method(
            "SetBorder",
            [](Image& i, float l, float b, float r, float t) {
                // The four numbers are passed on in the order left, bottom, right, top, which is
                // not the clockwise order of some other toolkits.
                i.setBorder({l, b, r, t});
            },
            help("Sets the slices' borders in sprite pixels.", {"left", "bottom", "right", "top"}))
        .method("SetNativeSize", &Image::setNativeSize,
                help("Sizes the rectangle to the sprite's own size."));

    Class<Text>(L, "engine.Text").base<Graphic>().properties(CanvasProperties::text());

    // Adds nothing of its own, so scripts get only what Component offers.
    Class<Mask>(L, "engine.Mask").base<Component>();
}

void bindTemplates(lua_State* L) {
    // An empty local type that serves as a tag: the Lua class holds static functions only, and no
    // object of it is made here.
    struct Templates {};
    Class<Templates>(L, "engine.Templates")
        // A template by resource path ("loadingView/loadingGo"), under `parent` or at the root.
        .staticMethod(
            "Instantiate",
            [](const std::string& path, SceneObject* parent) -> SceneObject* {
                // The result is tested before it is dereferenced below, so an unknown path ends in
                // an error naming it, not in a nil object.
                auto desc = running().loadTemplate(path);
                if (!desc) throw std::runtime_error("no template '" + path + "'");
                return &running().instantiate(*desc, parent);
            },
            help("A template by resource path, made under parent.", {"path", "parent"}))
        .staticMethod(
            "Instantiate",
            [](const std::string& path) -> SceneObject* {
                // Same lookup as the overload above, but instantiate is called without a parent.
                auto desc = running().loadTemplate(path);
                if (!desc) throw std::runtime_error("no template '" + path + "'");
                return &running().instantiate(*desc);
            },
            help("A template by resource path, made at the root.", {"path"}))
        // An object below `root` by slash path, or nil.
        .staticMethod(
            "Find",
            [](SceneObject* root, const std::string& path) -> SceneObject* {
                // A nil root gives nil, so a script can chain lookups and test just the last
                // result.
                return root ? root->find(path) : nullptr;
            },
            help("An object below root by slash path, or nil.", {"root", "path"}));
}

}  // namespace

// The graphics bindings go in first because bindValues extends engine.Sprite, a class that layer
// makes. Nothing of the canvas is bound yet at this point; its binder is only handed over.
void installCanvasBindings() {
    lua::installGraphicsBindings();
    lua::installInputBindings();
    lua::addEngineModuleBinder(&bindCanvasModule);
}

// Rectangles and graphics come before the layout and event classes, and templates last. Keep a
// base class ahead of the classes that name it when adding a group.
void bindCanvasModule(lua_State* L) {
    bindValues(L);
    bindRects(L);
    bindGraphics(L);
    detail::bindLayoutClasses(L);
    detail::bindEventClasses(L);
    bindTemplates(L);
}

}  // namespace engine::canvas
