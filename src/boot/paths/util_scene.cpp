/*
 * Finds and clears scene objects, answering a null or dead object with null or no action, and
 * reads the platform's network state.
 */
#include "engine/core/scene_object.h"
#include "engine/platform/platform.h"
#include "src/boot/paths/util.h"

namespace Ambrel {

engine::SceneObject* Util::Child(engine::SceneObject* go, const std::string& subnode) {
    return go && go->alive() ? go->find(subnode) : nullptr;
}

engine::SceneObject* Util::Peer(engine::SceneObject* go, const std::string& subnode) {
    // A root object has no parent and therefore no peers.
    if (!go || !go->alive() || !go->parent()) return nullptr;
    return go->parent()->find(subnode);
}

void Util::ClearChild(engine::SceneObject* go) {
    if (!go || !go->alive()) return;
    // Runs from the last child to the first, so the indices still to visit stay valid even if
    // destroying a child shortens the list.
    for (std::size_t i = go->childCount(); i-- > 0;) go->child(i)->destroy();
}

bool Util::NetAvailable() {
    return engine::platform().reachability != engine::NetworkReachability::NotReachable;
}

bool Util::IsWifi() {
    return engine::platform().reachability == engine::NetworkReachability::ViaLocalArea;
}

}  // namespace Ambrel
