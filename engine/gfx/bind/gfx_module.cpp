/*
 * Exposes the graphics types to Lua as classes of the "engine" module. installGraphicsBindings
 * hands over one binder function, which registers the value type, then the resources, then the
 * scene components. Most entries are thin lambdas that ask device() at the moment of the call, so
 * a script works with whichever device is current then and holds no device of its own. New
 * resources reach scripts as shared pointers, while arguments needed only during a call, such as
 * Blit's target and material, are taken as plain pointers or references.
 */
#include "engine/gfx/bind/gfx_module.h"

#include <stdexcept>

#include "engine/core/transform.h"
#include "engine/gfx/bind/texture_loader.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/device.h"
#include "engine/gfx/gfx_properties.h"
#include "engine/gfx/renderer.h"
#include "engine/lua/bind.h"
#include "engine/lua/classes/engine_module.h"

namespace engine::lua {
namespace {

// Classes with static members only.
struct GraphicsClass {};
// Like GraphicsClass, an empty type that only gives the Class template something to attach static
// members to. Nothing here creates an instance.
struct ScreenClass {};

// Turns a null pointer into an exception before it is dereferenced. The copying constructor of
// Material uses it, since its argument arrives as a pointer that may be null.
Material& checked(Material* m) {
    if (!m) throw std::invalid_argument("no material");
    return *m;
}

void bindValueTypes(lua_State* L) {
    // Each component defaults to 0, so a call with 1 and 2 alone gives (1, 2, 0, 0). Equality goes
    // through the C++ operator and so compares values, where Lua on its own would compare object
    // identity.
    Class<Vector4>(L, "engine.Vector4")
        .ctor<float, float, float, float>(defaults(0.0f, 0.0f, 0.0f, 0.0f),
                                          help("A 4D vector.", {"x", "y", "z", "w"}))
        .property("x", &Vector4::x)
        .property("y", &Vector4::y)
        .property("z", &Vector4::z)
        .property("w", &Vector4::w)
        .meta(
            "__eq", [](const Vector4& a, const Vector4& b) { return a == b; },
            help("a == b", {"a", "b"}))
        .tostring([](const Vector4& v) { return toText(v); });
}

void bindResources(lua_State* L) {
    Module(L, "engine").enumeration<TextureFilter>().enumeration<TextureWrap>();

    // There is no creator: a script gets a plain texture from Load, which answers through its
    // callback rather than by a return value. Size and `released` have no setter and are
    // read-only, while filter and wrap can be changed on a live texture.
    Class<Texture>(L, "engine.Texture")
        .staticMethod("Load", &loadTexture,
                      help("Fetches a picture (path or URL) and calls onLoaded with the texture, "
                           "or nil and the error.",
                           {"url", "onLoaded(texture: engine.Texture|nil, error: string|nil)"}))
        .property("width", &Texture::width)
        .property("height", &Texture::height)
        .property("filterMode", &Texture::filter, &Texture::setFilter)
        .property("wrapMode", &Texture::wrap, &Texture::setWrap)
        .property("released", &Texture::released)
        .method("Release", &Texture::release, help("Frees the texture's GPU memory now."))
        .tostring([](const Texture& t) {
            return "Texture " + std::to_string(t.width()) + "x" + std::to_string(t.height());
        });

    // Declaring Texture as the base lets a render target go wherever a texture is expected, for
    // example as the source of a Blit. Creator and GetTemporary both default the depth to 0 bits,
    // meaning no depth buffer.
    Class<RenderTarget>(L, "engine.RenderTarget")
        .base<Texture>()
        .creator(
            [](int w, int h, int depth) {
                // The device returns null here when it has no render target support, and throws
                // for a side outside 1 to the largest texture size or a depth outside 0 to 32.
                // Scripts should check for nil as well as for an error.
                return device().createRenderTarget({w, h, depth});
            },
            defaults(0),
            help("A new render target of that size and depth-buffer bits.",
                 {"width", "height", "depth"}))
        .staticMethod(
            "GetTemporary",
            [](int w, int h, int depth) { return device().temporaries().get(w, h, depth); },
            defaults(0),
            help(
                "A render target from the pool of temporaries; give it back with ReleaseTemporary.",
                {"width", "height", "depth"}))
        .staticMethod(
            "ReleaseTemporary",
            [](const std::shared_ptr<RenderTarget>& t) { device().temporaries().release(t); },
            help("Gives a temporary back to the pool.", {"target"}))
        .property("depth", &RenderTarget::depthBits)
        .property("temporary", &RenderTarget::temporary)
        .method("DiscardContents", &RenderTarget::discardContents,
                help("Marks the contents as not needed any more."))
        .tostring([](const RenderTarget& t) {
            return "RenderTarget " + std::to_string(t.width()) + "x" + std::to_string(t.height());
        });

    Class<Sprite>(L, "engine.Sprite")
        .creator(
            [](std::shared_ptr<Texture> t, std::optional<Rect> rect, std::optional<Vector2> pivot,
               float ppu) {
                // Has to come before the default rectangle, which reads the texture's size.
                if (!t) throw std::invalid_argument("a sprite needs a texture");
                // Without a rectangle the sprite covers the whole texture: 256x128 gives (0, 0,
                // 256, 128). It is worked out in a statement of its own because the next one moves
                // `t` away, after which its size could not be read.
                Rect r = rect.value_or(Rect{0, 0, float(t->width()), float(t->height())});
                // A missing pivot becomes (0.5, 0.5), the middle of the region. Pixels per unit
                // defaults to 100, so a region 200 pixels wide spans 2 units.
                return std::make_shared<Sprite>(std::move(t), r,
                                                pivot.value_or(Vector2{0.5f, 0.5f}), ppu);
            },
            defaults(std::optional<Rect>{}, std::optional<Vector2>{}, 100.0f),
            help("A sprite of a texture's region (whole texture), pivot (the middle) and pixels "
                 "per unit.",
                 {"texture", "rect", "pivot", "pixelsPerUnit"}))
        .property("texture", [](const Sprite& s) { return s.texture(); })
        .property("rect", [](const Sprite& s) { return s.rect(); })
        .property("pivot", [](const Sprite& s) { return s.pivot(); })
        .property("pixelsPerUnit", &Sprite::pixelsPerUnit);

    // Scripts can only look shaders up, not create them. Find returns the device's shared pointer,
    // so a shader stays alive while a script holds it, even if its name is registered again with
    // another source.
    Class<Shader>(L, "engine.Shader")
        .staticMethod(
            "Find", [](const std::string& name) { return device().findShader(name); },
            help("The shader registered under name, or nil.", {"name"}))
        .property("name", [](const Shader& s) { return s.name(); })
        .property("isSupported", &Shader::supported)
        .tostring([](const Shader& s) { return s.name() + " (engine.Shader)"; });

    // Two creators share the one constructor name and differ by argument type: a shader starts a
    // new material, and a material is copied through the C++ copy constructor.
    Class<Material>(L, "engine.Material")
        .creator([](std::shared_ptr<Shader> s) { return std::make_shared<Material>(std::move(s)); },
                 help("A material of a shader.", {"shader"}))
        .creator([](Material* other) { return std::make_shared<Material>(checked(other)); },
                 help("A copy of another material.", {"source"}))
        .property(
            "shader", [](const Material& m) { return m.shader(); },
            [](Material& m, std::shared_ptr<Shader> s) { m.setShader(std::move(s)); })
        .method(
            "SetFloat", [](Material& m, std::string_view n, float v) { m.setFloat(n, v); },
            help("Sets a named float.", {"name", "value"}))
        .method(
            "GetFloat", [](const Material& m, std::string_view n) { return m.getFloat(n); },
            help("A named float (0 when unset).", {"name"}))
        .method(
            "SetColor", [](Material& m, std::string_view n, const Color& c) { m.setColor(n, c); },
            help("Sets a named colour.", {"name", "value"}))
        .method(
            "GetColor", [](const Material& m, std::string_view n) { return m.getColor(n); },
            help("A named colour.", {"name"}))
        .method(
            "SetVector",
            [](Material& m, std::string_view n, const Vector4& v) { m.setVector(n, v); },
            help("Sets a named vector.", {"name", "value"}))
        .method(
            "GetVector", [](const Material& m, std::string_view n) { return m.getVector(n); },
            help("A named vector.", {"name"}))
        .method(
            "SetTexture",
            [](Material& m, std::string_view n, std::shared_ptr<Texture> t) {
                // The shared pointer is passed on rather than a raw one, so the material can share
                // ownership of a texture that the script itself no longer refers to.
                m.setTexture(n, std::move(t));
            },
            help("Sets a named texture.", {"name", "value"}))
        .method(
            "GetTexture", [](const Material& m, std::string_view n) { return m.getTexture(n); },
            help("A named texture, or nil.", {"name"}))
        .method(
            "HasProperty", [](const Material& m, std::string_view n) { return m.has(n); },
            help("Whether a value of that name is set.", {"name"}))
        .tostring([](const Material& m) { return m.shader()->name() + " (engine.Material)"; });

    // The global setters and getters work on the current device's own set of values, so they
    // belong to that device and not to the Lua state that wrote them.
    Class<GraphicsClass>(L, "engine.Graphics")
        .staticMethod(
            "Blit",
            [](Texture& source, RenderTarget* dest, Material* m) {
                // A null material makes the device use its built-in copy material, and a null
                // destination means the screen. Source is a reference because a pass must have
                // one. The device throws if source and destination are the same object, and it
                // puts the earlier target back afterwards.
                device().pass(source, dest, m);
            },
            defaults(static_cast<Material*>(nullptr)),
            help(
                "Draws source through a material (none: a plain copy) into dest (nil: the screen).",
                {"source", "dest", "material"}))
        .staticMethod(
            "SetGlobalFloat",
            [](std::string_view n, float v) { device().globals().setFloat(n, v); },
            help("Sets a float every shader can read by name.", {"name", "value"}))
        .staticMethod(
            "SetGlobalColor",
            [](std::string_view n, const Color& c) { device().globals().setColor(n, c); },
            help("Sets a colour every shader can read by name.", {"name", "value"}))
        .staticMethod(
            "SetGlobalVector",
            [](std::string_view n, const Vector4& v) { device().globals().setVector(n, v); },
            help("Sets a vector every shader can read by name.", {"name", "value"}))
        .staticMethod(
            "GetGlobalFloat", [](std::string_view n) { return device().globals().getFloat(n); },
            help("A global float.", {"name"}))
        .staticMethod(
            "GetGlobalColor", [](std::string_view n) { return device().globals().getColor(n); },
            help("A global colour.", {"name"}))
        .staticMethod(
            "GetGlobalVector", [](std::string_view n) { return device().globals().getVector(n); },
            help("A global vector.", {"name"}))
        .staticProperty("supportsRenderTargets", [] { return device().supportsRenderTargets(); })
        .staticProperty("supportsImageEffects", [] { return device().supportsImageEffects(); })
        .staticProperty("drawCalls", [] { return device().stats().drawCalls; });

    // Both sizes are read from the device on each access, so a script sees a resized screen
    // without any notification.
    Class<ScreenClass>(L, "engine.Screen")
        .staticProperty("width", [] { return device().screenWidth(); })
        .staticProperty("height", [] { return device().screenHeight(); });
}

void bindScene(lua_State* L) {
    Module(L, "engine").enumeration<CameraClear>();

    Class<Camera>(L, "engine.Camera")
        .base<Component>()
        .staticProperty("main",
                        []() -> Camera* {
                            // active() sorts lower depth first, so the last entry is the camera
                            // drawn on top. With depths 0, 0 and 2 it is the one at 2; among equal
                            // depths the one attached last wins. With no active camera the result
                            // is null.
                            auto all = Camera::active();
                            return all.empty() ? nullptr : all.back();
                        })
        .properties(cameraProperties())
        .method("Render", &Camera::render, help("Draws the camera's view now, inside the frame."))
        .method("WorldToScreenPoint", &Camera::worldToScreenPoint,
                help("A world point in screen pixels (z: its distance).", {"position"}))
        .method("ScreenToWorldPoint", &Camera::screenToWorldPoint,
                help("A screen point (z: the distance) in the world.", {"position"}));

    // The property list is the same one that registerGraphicsComponents uses for scene fields, so
    // a change to it reaches both scripts and scene data.
    Class<SpriteRenderer>(L, "engine.SpriteRenderer")
        .base<Component>()
        .properties(spriteRendererProperties());
}

}  // namespace

void bindGraphicsModule(lua_State* L) {
    // Vector4 and Texture are thus registered before the classes whose signatures mention them,
    // such as Material and Sprite.
    bindValueTypes(L);
    bindResources(L);
    bindScene(L);
}

void installGraphicsBindings() {
    // Only stores the function; nothing is bound yet. It has to run before the creation of any Lua
    // state that should have these classes.
    addEngineModuleBinder(&bindGraphicsModule);
}

}  // namespace engine::lua
