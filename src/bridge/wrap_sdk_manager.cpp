/*
 * Registers three bridge methods and the component base for scripts; a ucall given only a code
 * passes an empty text as its data.
 */
#include "src/bridge/wrap_sdk_manager.h"

#include "engine/lua/bind.h"
#include "src/bridge/sdk_manager.h"

namespace Ambrel {

void bindSDKManager(lua_State* L) {
    using namespace engine::lua;
    Class<SDKManager>(L, "Ambrel.SDKManager")
        .base<engine::Component>()
        .method("showLogEnable", &SDKManager::showLogEnable)
        .method("ucall", &SDKManager::ucall, defaults(std::string()))
        .method("callToLumo", &SDKManager::callToLumo);
}

}  // namespace Ambrel
