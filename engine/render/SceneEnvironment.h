// Puts a scene's sky, fog and ambient light in place while its object is active (a map's root
// carries one) and gives the previous ones back when it goes.
#pragma once
#include "engine/assets/ObjectTemplate.h"
#include "engine/render/Components.h"
#include "engine/scene/Component.h"

namespace engine {

class SceneEnvironment : public Component {
 public:
  EnvironmentDesc desc;

  void OnEnable() override;
  void OnDisable() override;

 private:
  bool applied_ = false;
  SkySettings sky_;
  FogSettings fog_;
  glm::vec4 ambient_[3]{};
};

}  // namespace engine
