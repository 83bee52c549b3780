#include "src/script/surface/binding_table.h"

#include "engine/lua/classes/engine_module.h"
#include "src/boot/paths/wrap_paths.h"
#include "src/bridge/wrap_sdk_manager.h"
#include "src/fx/wrap_fx.h"
#include "src/net/wrap_net.h"
#include "src/provision/wrap_downloads.h"
#include "src/script/wrap_lua_manager.h"
#include "src/script/wrap_profile.h"
#include "src/ui/wrap_ui.h"
#include "src/update/wrap_update.h"

namespace Ambrel {

void installBindingTable(lua_State* L) {
    // The global module first, then the engine's own modules, then module "Ambrel", then
    // module "Korvane" (socket, encrypt, ui), then "Game.Scene".
    bindDownloads(L);
    bindGlobalEffects(L);
    engine::lua::bindEngineModule(L);
    bindUtil(L);
    bindAppConst(L);
    bindUpdate(L);
    bindLuaManager(L);
    bindProfile(L);
    bindSDKManager(L);
    Korvane::bindNetwork(L);
    Korvane::ui::bindUI(L);
    Game::Scene::bindGameScene(L);
}

}  // namespace Ambrel
