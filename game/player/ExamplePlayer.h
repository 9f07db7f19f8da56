// The input bridge: every frame, before the fixed steps, it turns the input frame's move and look
// values (touch, controller, keyboard and mouse together) into inputs for the camera rig and the
// movement controller.
#pragma once
#include <glm/glm.hpp>

#include "engine/scene/Component.h"

class ExamplePlayer : public engine::Component {
 public:
  /// The last move input (x sideways, z forward, length up to 1), before its turn into world
  /// space; the position sender takes its key flags from it.
  static inline glm::vec3 _moveInputVector{0.0f};
  /// The look input of the last frame (x turn, y pitch), after the look scale.
  static inline glm::vec3 lookInput{0.0f};

  /// Escape freed the pointer; a click in the view takes it again.
  static inline bool pointerFreed = false;

  /// The look scale: sens x 0.1, slowed while zoomed in proportion to the field of view.
  static float LookScale(float sens, float zoomsens, bool zoomed, float fov);
  /// The first-person move vector of the stick and the keys together, at most length 1.
  static glm::vec3 FirstPersonMove(float side, float forward);

  /// Lets the pointer go on Escape and takes it back on a click in the view of a live player.
  static void TakePointer();
  /// Hands this frame's input to the body: MOVE (x sideways, y forward, length up to 1) and LOOK
  /// (the look area's units, 1 turns the view by sens degrees). The view turns at once, so the
  /// body runs and faces along this frame's heading in the fixed steps that follow.
  void Drive(glm::vec2 move, glm::vec2 look);

  static void ResetStatics();
};
