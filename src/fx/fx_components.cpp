/*
 * Enters four component types in the caller's registry, each under a text name and with the fields
 * its own properties function returns.
 */
#include "src/fx/fx_components.h"

#include "src/fx/fx_properties.h"

namespace Ambrel {

void registerFxComponents(engine::ComponentRegistry& registry) {
    using Game::Scene::SceneData;
    using Game::Scene::ScreenSoft;
    // The name is a separate literal, so renaming the C++ type leaves the registered name
    // unchanged.
    registry.add<ScreenSoft>("ScreenSoft").fields(screenSoftProperties());
    registry.add<SceneData>("SceneData").fields(sceneDataProperties());
    registry.add<SceneLightMgr>("SceneLightMgr").fields(sceneLightMgrProperties());
    registry.add<Rotate>("Rotate").fields(rotateProperties());
}

}  // namespace Ambrel
