#pragma once
// A tag the scripts put on scene objects: a kind and an identifier. The shell gives neither a
// meaning.
#include <cstdint>

#include "engine/core/component.h"

namespace Game::Scene {

class SceneData : public engine::Component {
  public:
    std::uint8_t objType = 0;
    double objId = 0;

    std::string typeName() const override { return "SceneData"; }
};

}  // namespace Game::Scene
