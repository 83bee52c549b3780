#include "src/bridge/wrap_sdk_manager.h"

#include "engine/lua/bind.h"
#include "src/bridge/sdk_manager.h"

namespace Ambrel {

void bindSDKManager(lua_State* L) {
    using namespace engine::lua;
    Class<SDKManager>(L, "Ambrel.SDKManager")
        .base<engine::Component>()
        .method("showLogEnable", &SDKManager::showLogEnable,
                help("Turns the bridge's own log lines on or off.", {"enable"}))
        .method("ucall", &SDKManager::ucall, defaults(std::string()),
                help("Calls the native SDK layer with a code and a text; its answer.",
                     {"code", "data"}))
        .method("callToLumo", &SDKManager::callToLumo,
                help("Hands a callback text to the script function callToLumo.", {"data"}));
}

}  // namespace Ambrel
