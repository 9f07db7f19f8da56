// A textured quad on an object: facing the camera (muzzle flashes, glows), stretched along the
// object's forward axis (tracers) or lying in the object's plane (decals). Drawn with the
// effects of the scene pass, after the opaque geometry.
#pragma once
#include "engine/assets/ObjectTemplate.h"
#include "engine/scene/Component.h"

namespace engine {

class Billboard : public Component {
 public:
  BillboardDesc desc;
};

}  // namespace engine
