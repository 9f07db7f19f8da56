// The state-machine animator of skinned templates (soldiers): layers of named states that play
// clips on the bones below the object, driven by integer and float parameters, with cross-fades,
// layer weights and masks, and a two-parameter blend of clips for locomotion.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/ObjectTemplate.h"
#include "engine/scene/Component.h"

namespace engine {

class Animator : public Component {
 public:
  /// What a layer is playing. `normalizedTime` counts whole plays: 0 at the start, 1 at the end
  /// of the first play, 2.5 halfway through the third loop; a state that does not loop holds its
  /// last pose once it passes 1.
  struct StateInfo {
    std::string name;  // empty when the layer has no state
    float normalizedTime = 0.0f;
    float length = 0.0f;  // seconds of one play at the state's speed
    bool loop = false;
  };

  Animator();
  ~Animator() override;

  /// Takes the layers, states and parameters of DESC and the clips they name. The bones are
  /// bound the first time the animator runs (or by Rebind), below this object.
  void Setup(const AnimatorDesc& desc, const std::vector<AnimationClipPtr>& clips);
  /// Binds the clips' channels to the transforms below the object again (after the hierarchy
  /// changed); their current local poses become the rest pose that unanimated channels keep.
  void Rebind();

  int layerCount() const;
  /// Index of the layer NAME, or -1.
  int GetLayerIndex(const std::string& name) const;
  float GetLayerWeight(int layer) const;
  /// Weight of a layer over the ones below it, clamped to 0..1 (layer 0 is always applied).
  void SetLayerWeight(int layer, float weight);

  /// Switches LAYER (-1: the first layer that has the state) to STATE at once, at
  /// NORMALIZEDTIME (0: from its start); false, with nothing changed, when there is no such state.
  bool Play(const std::string& state, int layer = -1, float normalizedTime = 0.0f);
  /// As Play, but blends from the current pose over FADE seconds.
  bool CrossFade(const std::string& state, float fade, int layer = -1, float normalizedTime = 0.0f);
  /// The state LAYER is in (the one it is fading to during a cross-fade).
  StateInfo GetCurrentStateInfo(int layer) const;
  bool IsInTransition(int layer) const;
  /// True when some layer has a state NAME.
  bool HasState(const std::string& name) const;

  /// Parameters by name; setting an unknown name does nothing, reading one gives 0.
  void SetInteger(const std::string& name, int value);
  int GetInteger(const std::string& name) const;
  void SetFloat(const std::string& name, float value);
  /// Moves the float towards VALUE as a critically damped spring that takes about DAMPTIME
  /// seconds to arrive, advanced by DELTATIME (the caller's step; no overshoot).
  void SetFloat(const std::string& name, float value, float dampTime, float deltaTime);
  float GetFloat(const std::string& name) const;
  bool HasParameter(const std::string& name) const;

  /// Multiplier of every state's playback speed.
  float speed = 1.0f;

  /// Advances every layer by DT seconds, takes the transitions whose conditions hold and poses
  /// the bones. Update() calls it with the frame time.
  void Evaluate(float dt);
  void Update() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
