/*
 * Builds module "engine" in a Lua state: vectors, colours and rectangles, scene objects with their
 * components, and classes of static members over the engine's time, the platform settings and the
 * log. bindEngineModule runs the steps in a fixed order and ends with the binders that other
 * libraries registered, which live in one process-wide list. Functions that need the engine look
 * it up through running() when a script calls them, so a missing engine shows up as an error at
 * that call and not while binding.
 */
#include "engine/lua/classes/engine_module.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/transform.h"
#include "engine/lua/bind.h"
#include "engine/platform/platform.h"

namespace engine::lua {

namespace {

// Classes with static members only.
struct TimeClass {};
struct ApplicationClass {};
struct DebugClass {};

// Asked again at each use, so nothing bound here keeps a pointer to an engine that has gone.
// Callers may use the reference without a null test, since having no engine throws.
Engine& running() {
    if (auto* e = Engine::current()) return *e;
    throw std::runtime_error("no engine is running");
}

template <class V>
void bindVectorOps(Class<V>& c) {
    // Lua passes __mul its operands in the order written, so v * 2 and 2 * v arrive with the
    // number on different sides. The two overloads are told apart by their parameter types and
    // compute the same a * k.
    c.meta(
         "__add", [](const V& a, const V& b) { return a + b; }, help("a + b", {"a", "b"}))
        .meta(
            "__sub", [](const V& a, const V& b) { return a - b; }, help("a - b", {"a", "b"}))
        .meta(
            "__mul", [](const V& a, float k) { return a * k; }, help("v * k", {"v", "k"}))
        .meta(
            "__mul", [](float k, const V& a) { return a * k; }, help("k * v", {"k", "v"}))
        .meta(
            "__eq", [](const V& a, const V& b) { return a == b; }, help("a == b", {"a", "b"}))
        .property("magnitude", &V::magnitude)
        .tostring([](const V& v) { return toText(v); });
}

void bindValues(lua_State* L) {
    Class<Vector2> v2(L, "engine.Vector2");
    // Arguments left out take these defaults, so x = 3 alone gives (3, 0).
    v2.ctor<float, float>(defaults(0.0f, 0.0f), help("A 2D vector.", {"x", "y"}))
        .property("x", &Vector2::x)
        .property("y", &Vector2::y);
    bindVectorOps(v2);
    Class<Vector3> v3(L, "engine.Vector3");
    v3.ctor<float, float, float>(defaults(0.0f, 0.0f, 0.0f), help("A 3D vector.", {"x", "y", "z"}))
        .property("x", &Vector3::x)
        .property("y", &Vector3::y)
        .property("z", &Vector3::z);
    bindVectorOps(v3);
    // Alpha is the one component whose default is not 0: a colour made from r = 1 alone is (1, 0,
    // 0, 1), an opaque red, and one made from nothing is opaque black.
    Class<Color>(L, "engine.Color")
        .ctor<float, float, float, float>(
            defaults(0.0f, 0.0f, 0.0f, 1.0f),
            help("A colour of floats from 0 to 1.", {"r", "g", "b", "a"}))
        .property("r", &Color::r)
        .property("g", &Color::g)
        .property("b", &Color::b)
        .property("a", &Color::a)
        .meta(
            "__eq", [](const Color& a, const Color& b) { return a == b; },
            help("a == b", {"a", "b"}))
        .tostring([](const Color& c) { return toText(c); });
    Class<Rect>(L, "engine.Rect")
        .ctor<float, float, float, float>(
            defaults(0.0f, 0.0f, 0.0f, 0.0f),
            help("A rectangle from its lower-left corner and size.", {"x", "y", "width", "height"}))
        .property("x", &Rect::x)
        .property("y", &Rect::y)
        .property("width", &Rect::width)
        .property("height", &Rect::height)
        .property("xMin", &Rect::xMin)
        .property("yMin", &Rect::yMin)
        .property("xMax", &Rect::xMax)
        .property("yMax", &Rect::yMax)
        .property("center", &Rect::center)
        .property("size", &Rect::size)
        .method(
            "Contains", [](const Rect& r, Vector2 p) { return r.contains(p); },
            help("Whether the point lies inside.", {"point"}))
        .meta(
            "__eq", [](const Rect& a, const Rect& b) { return a == b; }, help("a == b", {"a", "b"}))
        .tostring([](const Rect& r) { return toText(r); });
}

void bindScene(lua_State* L) {
    // The creator returns the address of an object that the engine made and put in its scene; the
    // script does not receive ownership of it. Find passes on the engine's answer, where a null
    // pointer becomes nil.
    Class<SceneObject>(L, "engine.SceneObject")
        .creator([](const std::string& name) { return &running().createObject(name); },
                 help("A new scene object at the root of the scene.", {"name"}))
        .staticMethod(
            "Find", [](const std::string& name) { return running().find(name); },
            help("The active scene object of that name (or slash path), or nil.", {"name"}))
        .property(
            "name", [](const SceneObject& o) { return o.name(); },
            [](SceneObject& o, std::string name) { o.setName(std::move(name)); })
        .property("activeSelf", &SceneObject::activeSelf)
        .property("activeInHierarchy", &SceneObject::activeInHierarchy)
        .method("SetActive", &SceneObject::setActive,
                help("Turns the object (and its children) on or off.", {"value"}))
        .property("transform", [](SceneObject& o) { return &Transform::of(o); })
        .property("childCount", [](const SceneObject& o) { return int(o.childCount()); })
        .method(
            "GetChild",
            [](const SceneObject& o, int i) -> SceneObject* {
                // The negative test comes first, since the cast would turn -1 into a huge index.
                // With 2 children, 0 and 1 give a child, while -1 and 2 give nullptr, which the
                // script sees as nil.
                if (i < 0 || std::size_t(i) >= o.childCount()) return nullptr;
                return o.child(std::size_t(i));
            },
            help("The child at a 0-based index, or nil.", {"index"}))
        .method(
            "AddComponent",
            [](SceneObject& o, const std::string& type) -> Component* {
                // The component is created from its type name and an empty JSON object, so no
                // property values are supplied. The second argument describes where the request
                // came from, with the object's path in it.
                auto c = running().registry().create({type, nlohmann::json::object()},
                                                     "AddComponent on '" + o.path() + "'");
                // Ownership moves to the scene object; the script gets only the address of the
                // attached component.
                return &o.addComponent(std::move(c));
            },
            help("Attaches a new component of a registered type and runs its creation step.",
                 {"type"}))
        .method(
            "GetComponent",
            [](const SceneObject& o, const std::string& type) { return o.getComponent(type); },
            help("The object's component of that type (or a subclass of it), or nil.", {"type"}))
        .method("Destroy", &SceneObject::destroy,
                help("Destroys the object and its children at the end of the frame."))
        .tostring([](const SceneObject& o) { return o.name() + " (engine.SceneObject)"; });

    // Static, so the declaration is built once, by the first state that binds the scene, and
    // reused by later ones. It must therefore hold nothing that belongs to one lua_State.
    static const auto componentProperties =
        declare<Component>()
            .property(
                "sceneObject", [](Component& c) { return &c.sceneObject(); },
                "The scene object it is attached to.")
            .property(
                "transform", [](Component& c) { return &Transform::of(c.sceneObject()); },
                "Its scene object's transform.")
            .property(
                "name", [](const Component& c) { return c.sceneObject().name(); },
                "Its scene object's name.")
            .property("enabled", &Component::enabled, &Component::setEnabled,
                      "A disabled component gets no frame calls.");
    Class<Component>(L, "engine.Component")
        .properties(componentProperties)
        .method("Destroy", &Component::destroy,
                help("Destroys the component at the end of the frame."))
        .tostring(
            [](const Component& c) { return c.sceneObject().name() + " (" + c.typeName() + ")"; });

    // Bound after Component, which it names as its base class. GetChild and Find give Transforms
    // here, where the functions of the same names on SceneObject give scene objects.
    Class<Transform>(L, "engine.Transform")
        .base<Component>()
        .properties(transformProperties())
        .method("SetParent", &Transform::setParent,
                help("Moves the object under parent (nil: to the root).", {"parent"}))
        .method("GetChild", &Transform::child,
                help("The child's transform at a 0-based index, or nil.", {"index"}))
        .method("Find", &Transform::find,
                help("A descendant's transform by slash path, or nil.", {"path"}));
}

void bindApplication(lua_State* L) {
    // The getters run at each read, so scripts see the engine's current values and nothing is
    // cached here. frameCount goes out as a double, which holds whole numbers exactly up to 2^53.
    Class<TimeClass>(L, "engine.Time")
        .staticProperty("deltaTime", [] { return running().time().deltaTime; })
        .staticProperty("fixedDeltaTime", [] { return running().time().fixedDeltaTime; })
        .staticProperty("time", [] { return running().time().time; })
        .staticProperty("frameCount", [] { return double(running().time().frameCount); })
        .staticProperty("realtimeSinceStartup",
                        [] { return running().time().realtimeSinceStartup; });

    // These read platform() and so work without a running engine, unlike the Time properties. Only
    // targetFrameRate has a setter.
    Class<ApplicationClass>(L, "engine.Application")
        .staticProperty("platform", [] { return int(platform().identity); })
        .staticProperty("platformName",
                        [] { return std::string(platformName(platform().identity)); })
        .staticProperty("isEditor", [] { return isEditor(platform().identity); })
        .staticProperty("isMobilePlatform", [] { return isMobile(platform().identity); })
        .staticProperty(
            "targetFrameRate", [] { return platform().targetFrameRate; },
            [](int fps) { platform().targetFrameRate = fps; })
        .staticProperty("applicationDataPath", [] { return platform().applicationDataPath; })
        .staticProperty("writableDataDir", [] { return platform().writableDataDir; })
        .staticProperty("assetDir", [] { return platform().assetDir; })
        .staticProperty("version", [] { return platform().appVersion; });

    // The values come from the same int conversion that Application.platform uses, so scripts can
    // compare the two directly, and the names come from platformName like
    // Application.platformName. A new RuntimePlatform value gets a constant only when it is added
    // to this list.
    Module platforms(L, "engine.RuntimePlatform");
    for (auto p :
         {RuntimePlatform::LinuxDesktop, RuntimePlatform::WindowsDesktop,
          RuntimePlatform::WindowsEditor, RuntimePlatform::OSXDesktop, RuntimePlatform::OSXEditor,
          RuntimePlatform::LinuxEditor, RuntimePlatform::Android, RuntimePlatform::IPhone})
        platforms.constant(std::string(platformName(p)), int(p));

    Class<DebugClass>(L, "engine.Debug")
        .staticMethod(
            "Log", [](std::string_view s) { messageLog::plain(s); },
            help("Writes a plain message to the engine's log.", {"message"}))
        .staticMethod(
            "LogWarning", [](std::string_view s) { messageLog::warning(s); },
            help("Writes a warning to the engine's log.", {"message"}))
        .staticMethod(
            "LogError", [](std::string_view s) { messageLog::error(s); },
            help("Writes an error to the engine's log.", {"message"}));
}

}  // namespace

namespace {
std::vector<void (*)(lua_State*)>& binders() {
    // A function-local static is built on the first call, so a library may register from its own
    // static initialiser without depending on which source file is initialised first.
    static std::vector<void (*)(lua_State*)> list;
    return list;
}
}  // namespace

void addEngineModuleBinder(void (*binder)(lua_State*)) {
    auto& list = binders();
    // Duplicates are recognised by function address, and the first registration keeps its place in
    // the order.
    if (std::find(list.begin(), list.end(), binder) == list.end()) list.push_back(binder);
}

void bindEngineModule(lua_State* L) {
    installBytes(L);
    bindValues(L);
    bindScene(L);
    bindApplication(L);
    // Last, and in the order they were added, so a binder can build on the classes made above. The
    // list is read only at this point: a binder added later does not reach this state.
    for (auto* b : binders()) b(L);
}

}  // namespace engine::lua
