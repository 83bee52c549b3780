/*
 * Makes the static members of Util and AppConst available to Lua as "Ambrel.Util" and
 * "Ambrel.AppConst". Script values of mixed kind pass through toUtilValue before they reach the
 * number conversions, and a Transform is exchanged for its scene object before the object helpers
 * see it. The rest goes almost straight through to the C++ member. The two bind functions do not
 * depend on each other, but each needs a live Lua state.
 */
#include "src/boot/paths/wrap_paths.h"

#include <stdexcept>

#include "engine/core/transform.h"
#include "engine/lua/bind.h"
#include "src/boot/paths/app_const.h"
#include "src/boot/paths/util.h"

namespace Ambrel {
namespace {

using engine::SceneObject;
using engine::Transform;
using engine::lua::Value;

// Narrows a script value to the four kinds Util can convert. Nil stays apart from false and from
// empty text, so that the conversion itself decides what each of them means.
UtilValue toUtilValue(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Nil:
            return std::monostate{};
        case Value::Kind::Boolean:
            return v.asBool();
        case Value::Kind::Integer:
        case Value::Kind::Number:
            // Both number kinds become a double, so an integer is exact only up to 2^53:
            // 9007199254740993 arrives as 9007199254740992. This matters to Long, whose range goes
            // beyond that.
            return v.asNumber();
        case Value::Kind::String:
            return v.asString();
        default:
            // Tables, functions and other kinds stop here with the type's name in the message. It
            // is the same exception type Util throws for a text that is no number, so callers
            // handle one kind of failure.
            throw std::invalid_argument("cannot convert a " + v.typeName() + " to a number");
    }
}

SceneObject* objectOf(Transform* t) {
    // Passes a null Transform on as a null object, so the Transform and SceneObject forms of a
    // call treat it alike.
    return t ? &t->sceneObject() : nullptr;
}

}  // namespace

void bindUtil(lua_State* L) {
    using namespace engine::lua;
    // Child, Peer and ClearChild are registered twice under one name, for SceneObject and for
    // Transform; both forms end in the same Util function, so a change there reaches both. Lambdas
    // also pick one overload where a plain member pointer would be ambiguous, as with Random. The
    // path lambdas return a copy of the cached string, not a reference to it. Reading a path from
    // a script counts as its first use: if DataPath is read while Version is "1.0", a later change
    // to "1.1" does not move the folder.
    Class<Util>(L, "Ambrel.Util")
        .ctor<>(help("An instance of a class of static members."))
        .staticMethod(
            "Int", [](const Value& o) { return Util::Int(toUtilValue(o)); },
            help("o as a 32-bit integer: nil is 0, a number rounds half to even, a numeric text is "
                 "parsed.",
                 {"o"}))
        .staticMethod(
            "Float", [](const Value& o) { return Util::Float(toUtilValue(o)); },
            help("o as a float rounded to 2 decimals.", {"o"}))
        .staticMethod(
            "Long", [](const Value& o) { return Util::Long(toUtilValue(o)); },
            help("o as a 64-bit integer, as Int.", {"o"}))
        // Script numbers carry no integer type to choose an overload by, and Random(0, 1) must
        // not always be 0: scripts get the float form (min <= r <= max) only.
        .staticMethod(
            "Random", [](float min, float max) { return Util::Random(min, max); },
            help("A pseudo-random number with min <= r <= max.", {"min", "max"}))
        .staticMethod(
            "Uid", &Util::Uid,
            help("The part of uid after its last \"_\" (uid itself without one).", {"uid"}))
        .staticMethod("GetTime", &Util::GetTime,
                      help("Milliseconds since 1970-01-01 00:00:00 UTC."))
        .staticMethod(
            "Child", [](SceneObject* go, const std::string& sub) { return Util::Child(go, sub); },
            help("The descendant of go at the slash path subnode, or nil.", {"go", "subnode"}))
        .staticMethod(
            "Child",
            [](Transform* t, const std::string& sub) { return Util::Child(objectOf(t), sub); },
            help("The descendant of go at the slash path subnode, or nil.", {"go", "subnode"}))
        .staticMethod(
            "Peer", [](SceneObject* go, const std::string& sub) { return Util::Peer(go, sub); },
            help("The object at the slash path subnode from go's parent, or nil.",
                 {"go", "subnode"}))
        .staticMethod(
            "Peer",
            [](Transform* t, const std::string& sub) { return Util::Peer(objectOf(t), sub); },
            help("The object at the slash path subnode from go's parent, or nil.",
                 {"go", "subnode"}))
        .staticMethod("md5", &Util::md5,
                      help("MD5 of the text's bytes, in lower-case hexadecimal.", {"source"}))
        .staticMethod("md5file", &Util::md5file,
                      help("MD5 of a file's content, in lower-case hexadecimal.", {"file"}))
        .staticMethod(
            "ClearChild", [](Transform* t) { Util::ClearChild(objectOf(t)); },
            help("Destroys go's direct children, last first.", {"go"}))
        .staticMethod(
            "ClearChild", [](SceneObject* go) { Util::ClearChild(go); },
            help("Destroys go's direct children, last first.", {"go"}))
        .staticMethod(
            "GetRelativePath", [] { return Util::GetRelativePath(); },
            help("A URL prefix for the packaged or data files, ending with \"/\"."))
        .staticMethod("GetFileText", &Util::GetFileText,
                      help("A file's whole content as text.", {"path"}))
        .staticMethod(
            "AppContentPath", [] { return Util::AppContentPath(); },
            help("The packaged asset directory as a path or URL prefix, ending with \"/\"."))
        .staticMethod(
            "Log", [](const std::string& s) { Util::Log(s); },
            help("Logs str at the info level.", {"str"}))
        .staticMethod(
            "LogWarning", [](const std::string& s) { Util::LogWarning(s); },
            help("Logs str as a warning.", {"str"}))
        .staticMethod(
            "LogError", [](const std::string& s) { Util::LogError(s); },
            help("Logs str as an error.", {"str"}))
        .staticMethod("CheckRuntimeFile", &Util::CheckRuntimeFile,
                      help("The editor's check of the packaged folder: 0, -1 or -2."))
        .staticMethod("CheckEnvironment", &Util::CheckEnvironment, help("Always true."))
        .staticMethod("AddResSearchPath", &Util::AddResSearchPath,
                      help("Appends a directory to the resource search list.", {"path"}))
        .staticMethod(
            "GetResSearchPath", &Util::GetResSearchPath,
            help("The first existing file among the search directories, else a packaged path.",
                 {"path"}))
        .staticProperty(
            "DataPath", [] { return Util::DataPath(); },
            "The data directory, ending with \"/\" (one per version on a phone).")
        .staticProperty("NetAvailable", &Util::NetAvailable, "The device reaches a network.")
        .staticProperty("IsWifi", &Util::IsWifi,
                        "The device reaches a local network (Wi-Fi or cable), not a carrier's.");
}

// Scripts meet three sorts of member here: fixed numbers, texts produced by a getter on each read,
// and the four strings bound to the C++ variables themselves.
void bindAppConst(lua_State* L) {
    using namespace engine::lua;
    // The boolean settings are bound as the integers 0 and 1. Lua treats 0 as true, so a script
    // has to compare, as in DebugMode == 1, and not test the value alone. The fixed texts are C
    // strings or a string view in C++, so their getters build a std::string to hand over.
    // FrameworkRoot has a getter for another reason: it follows the platform's current data path.
    // Version and the three strings after it are given by address, so what C++ stores at start-up
    // is what scripts read later.
    Class<AppConst>(L, "Ambrel.AppConst")
        .ctor<>(help("An instance of a class of constants."))
        .constant("DebugMode", int(AppConst::DebugMode))
        .constant("PlayerMode", AppConst::PlayerMode)
        .constant("LuaByteMode", int(AppConst::LuaByteMode))
        .constant("LuaBundleMode", int(AppConst::LuaBundleMode))
        .constant("GameFrameRate", AppConst::GameFrameRate)
        .staticProperty(
            "AppName", [] { return std::string(AppConst::AppName); }, "The application's name.")
        .staticProperty(
            "LuaTempDir", [] { return std::string(AppConst::LuaTempDir); },
            "The folder of temporary scripts.")
        .staticProperty(
            "ExtName", [] { return std::string(AppConst::ExtName); },
            "The asset bundles' file ending.")
        .staticProperty(
            "AssetDir", [] { return std::string(AppConst::AssetDir); },
            "The packaged asset folder's name.")
        .staticProperty(
            "FrameworkRoot", [] { return AppConst::FrameworkRoot(); },
            "The framework's root folder.")
        .staticProperty("Version", &AppConst::Version,
                        "The application version, from the native layer at start-up.")
        .staticProperty("FrameworkPath", &AppConst::FrameworkPath, "The framework's path.")
        .staticProperty("PcLuaPath", &AppConst::PcLuaPath, "The desktop's script folder.")
        .staticProperty("PcResPath", &AppConst::PcResPath, "The desktop's resource folder.");
}

}  // namespace Ambrel
