#pragma once
// A rectangular mask: everything below its object is clipped to its rectangle (the object's own
// graphic is not). Nested masks clip to the overlap of their rectangles. The clipping happens
// on the triangles before they are drawn, so it works with every material; a rotated mask
// clips to the box around its corners in the canvas's plane. The pointer does not reach what
// a mask hides.
#include "engine/core/component.h"

namespace engine::canvas {

class Mask : public Component {
  public:
    std::string typeName() const override { return "Mask"; }
};

}  // namespace engine::canvas
