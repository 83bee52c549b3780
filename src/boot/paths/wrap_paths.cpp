/*
 * Publishes Util and AppConst to Lua as classes with static members. Values for the number
 * conversions pass through toUtilValue(), which narrows a script value to the kinds Util accepts.
 * Functions on scene objects are registered twice, for a SceneObject and for a Transform, and the
 * Transform form goes through objectOf() to reach the same Util code.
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

UtilValue toUtilValue(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Nil:
            return std::monostate{};
        case Value::Kind::Boolean:
            return v.asBool();
        case Value::Kind::Integer:
        case Value::Kind::Number:
            // Integers and floating-point numbers both travel as double, the only numeric type
            // UtilValue has. Whole numbers are exact up to 2^53; larger ones may be rounded before
            // Util::Long() sees them.
            return v.asNumber();
        case Value::Kind::String:
            return v.asString();
        default:
            // Any other kind, such as a table, is refused here, and the message names the script
            // type.
            throw std::invalid_argument("cannot convert a " + v.typeName() + " to a number");
    }
}

// A null transform becomes a null object, which Util::Child(), Peer() and ClearChild() already
// handle.
SceneObject* objectOf(Transform* t) {
    return t ? &t->sceneObject() : nullptr;
}

}  // namespace

void bindUtil(lua_State* L) {
    using namespace engine::lua;
    // The lambdas select one C++ overload where a plain function address would be ambiguous, as
    // with Random and Child. Around the path getters they also turn the returned reference into a
    // copy, because a lambda without a declared return type returns by value, so the binding is
    // not handed Util's cached string.
    Class<Util>(L, "Ambrel.Util")
        .ctor<>()
        .staticMethod("Int", [](const Value& o) { return Util::Int(toUtilValue(o)); })
        .staticMethod("Float", [](const Value& o) { return Util::Float(toUtilValue(o)); })
        .staticMethod("Long", [](const Value& o) { return Util::Long(toUtilValue(o)); })
        // Script numbers carry no integer type to choose an overload by, and Random(0, 1) must
        // not always be 0: scripts get the float form (min <= r <= max) only.
        .staticMethod("Random", [](float min, float max) { return Util::Random(min, max); })
        .staticMethod("Uid", &Util::Uid)
        .staticMethod("GetTime", &Util::GetTime)
        .staticMethod("Child",
                      [](SceneObject* go, const std::string& sub) { return Util::Child(go, sub); })
        .staticMethod("Child", [](Transform* t,
                                  const std::string& sub) { return Util::Child(objectOf(t), sub); })
        .staticMethod("Peer",
                      [](SceneObject* go, const std::string& sub) { return Util::Peer(go, sub); })
        .staticMethod("Peer", [](Transform* t,
                                 const std::string& sub) { return Util::Peer(objectOf(t), sub); })
        .staticMethod("md5", &Util::md5)
        .staticMethod("md5file", &Util::md5file)
        .staticMethod("ClearChild", [](Transform* t) { Util::ClearChild(objectOf(t)); })
        .staticMethod("ClearChild", [](SceneObject* go) { Util::ClearChild(go); })
        .staticMethod("GetRelativePath", [] { return Util::GetRelativePath(); })
        .staticMethod("GetFileText", &Util::GetFileText)
        .staticMethod("AppContentPath", [] { return Util::AppContentPath(); })
        .staticMethod("Log", [](const std::string& s) { Util::Log(s); })
        .staticMethod("LogWarning", [](const std::string& s) { Util::LogWarning(s); })
        .staticMethod("LogError", [](const std::string& s) { Util::LogError(s); })
        .staticMethod("CheckRuntimeFile", &Util::CheckRuntimeFile)
        .staticMethod("CheckEnvironment", &Util::CheckEnvironment)
        .staticMethod("AddResSearchPath", &Util::AddResSearchPath)
        .staticMethod("GetResSearchPath", &Util::GetResSearchPath)
        .staticProperty("DataPath", [] { return Util::DataPath(); })
        .staticProperty("NetAvailable", &Util::NetAvailable)
        .staticProperty("IsWifi", &Util::IsWifi);
}

void bindAppConst(lua_State* L) {
    using namespace engine::lua;
    // The flags are passed as int, so a false one arrives in Lua as 0. Lua treats 0 as true, so
    // scripts have to compare these with 0 instead of testing them directly. The last four
    // properties are bound by the address of the static string, unlike the fixed texts above them,
    // which are built anew in a lambda on each read.
    Class<AppConst>(L, "Ambrel.AppConst")
        .ctor<>()
        .constant("DebugMode", int(AppConst::DebugMode))
        .constant("PlayerMode", AppConst::PlayerMode)
        .constant("LuaByteMode", int(AppConst::LuaByteMode))
        .constant("LuaBundleMode", int(AppConst::LuaBundleMode))
        .constant("GameFrameRate", AppConst::GameFrameRate)
        .staticProperty("AppName", [] { return std::string(AppConst::AppName); })
        .staticProperty("LuaTempDir", [] { return std::string(AppConst::LuaTempDir); })
        .staticProperty("ExtName", [] { return std::string(AppConst::ExtName); })
        .staticProperty("AssetDir", [] { return std::string(AppConst::AssetDir); })
        .staticProperty("FrameworkRoot", [] { return AppConst::FrameworkRoot(); })
        .staticProperty("Version", &AppConst::Version)
        .staticProperty("FrameworkPath", &AppConst::FrameworkPath)
        .staticProperty("PcLuaPath", &AppConst::PcLuaPath)
        .staticProperty("PcResPath", &AppConst::PcResPath);
}

}  // namespace Ambrel
