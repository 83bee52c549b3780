/*
 * Coded calls go out through a native layer chosen once in awake(), and callback texts come back
 * by message name, to be handed to the script host or the log.
 */
#include "src/bridge/sdk_manager.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/jni/java_bridge.h"
#include "engine/platform/platform.h"
#include "src/script/lua_manager.h"

namespace Ambrel {

void SDKManager::awake() {
    bool android = engine::platform().identity == engine::RuntimePlatform::Android;
    if (android && engine::JavaBridge::instance()) {
        androidJo = makeJavaNativeLayer();
        return;
    }
    // A simulated Android run without a Java VM gets the desktop's answers.
    if (android) engine::messageLog::warning("no Java VM runs: the desktop answers the SDK calls");
    androidJo = makeDesktopNativeLayer();
}

// awake() must have run first: it is what fills androidJo, and the pointer is used here without a
// check.
std::optional<std::string> SDKManager::ucall(int code, const std::string& data) {
    return androidJo->call(code, data);
}

void SDKManager::callToLumo(const std::string& data) {
    engine::messageLog::plain("callToLumo:" + data);
    // Looked up at the first callback and kept. While no LuaManager is found, each callback looks
    // again and its text gets no further than the log.
    if (!lua) lua = sceneObject().getComponent<LuaManager>();
    if (auto* host = lua.get()) {
        engine::lua::Value arg(data);
        host->CallFunction("callToLumo", std::span<const engine::lua::Value>(&arg, 1));
    }
}

void SDKManager::log(const std::string& content) {
    if (_showLog) engine::messageLog::plain(content);
}

bool SDKManager::onMessage(std::string_view method, std::string_view text) {
    if (method == "callToLumo") {
        callToLumo(std::string(text));
        return true;
    }
    if (method == "log") {
        log(std::string(text));
        return true;
    }
    // Any other method name is reported as not handled.
    return false;
}

}  // namespace Ambrel
