/*
 * Enabled motors sit in one shared list; StepAll advances them by a fixed step, and InterpolateAll
 * then poses their objects for drawing. The simulation continues from the motor's own pose, not
 * from the blended one in the transform. Both paths record the pose they wrote, so a step that
 * finds the transform elsewhere treats it as a teleport.
 */
#include "engine/motor/CharacterMotor.h"

#include <algorithm>
#include <vector>

#include "engine/motor/PhysicsMotorWorld.h"
#include "engine/physics/Components.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/GameObject.h"

namespace engine {
namespace {

std::vector<CharacterMotor*>& Motors() {
  static std::vector<CharacterMotor*> all;
  return all;
}

// Q and -Q are the same rotation, hence the absolute dot product. The limits are 0.1 mm and about
// 0.16 degrees (2 * acos(1 - 1e-6)).
bool Moved(const glm::vec3& p, const glm::quat& q, const glm::vec3& wp, const glm::quat& wq) {
  return glm::length(p - wp) > 1e-4f || std::abs(glm::dot(q, wq)) < 1.0f - 1e-6f;
}

}  // namespace

void CharacterMotor::Awake() {
  if (!gameObject()->GetComponent<CapsuleCollider>()) {
    auto* c = gameObject()->AddComponent<CapsuleCollider>();
    c->radius = motor.settings.capsule.radius;
    c->height = motor.settings.capsule.height;
    c->center = motor.settings.capsule.center;
  }
}

void CharacterMotor::OnEnable() {
  Transform& t = gameObject()->transform;
  motor.SetPositionAndRotation(t.position(), t.rotation());
  prevPos_ = curPos_ = writtenPos_ = motor.transientPosition();
  prevRot_ = curRot_ = writtenRot_ = motor.transientRotation();
  // A second entry would step the motor twice per fixed step.
  if (std::find(Motors().begin(), Motors().end(), this) == Motors().end()) Motors().push_back(this);
}

void CharacterMotor::OnDisable() { std::erase(Motors(), this); }

void CharacterMotor::SetPosition(const glm::vec3& pos) {
  motor.SetPosition(pos);
  // Equal ends leave nothing to blend, so the object is not drawn sliding from the old place.
  // Velocity is kept, unlike in a move through the transform.
  prevPos_ = curPos_ = motor.transientPosition();
  WriteTransform(curPos_, curRot_);
}

void CharacterMotor::SetRotation(const glm::quat& rot) {
  motor.SetRotation(rot);
  prevRot_ = curRot_ = motor.transientRotation();
  WriteTransform(curPos_, curRot_);
}

void CharacterMotor::WriteTransform(const glm::vec3& p, const glm::quat& q) {
  Transform& t = gameObject()->transform;
  t.SetPosition(p);
  t.SetRotation(q);
  // Read back rather than copied from P and Q, so that a change made by the transform itself does
  // not count as an outside move.
  writtenPos_ = t.position();
  writtenRot_ = t.rotation();
}

void CharacterMotor::StepOne(float dt) {
  Transform& t = gameObject()->transform;
  // Code that moved the object (a spawn) moved the character.
  if (Moved(t.position(), t.rotation(), writtenPos_, writtenRot_)) {
    motor.SetPositionAndRotation(t.position(), t.rotation());
    motor.SetVelocity(glm::vec3(0.0f));
    curPos_ = motor.transientPosition();
    curRot_ = motor.transientRotation();
  }
  prevPos_ = curPos_;
  prevRot_ = curRot_;
  if (controller) {
    PhysicsMotorWorld world(PhysicsWorld::Current(), gameObject(), PhysicsLayers::CollisionMask(gameObject()->layer));
    CharacterController* ctrl = controller;
    world.accept = [ctrl](const Collider* c) { return ctrl->IsColliderValidForCollisions(c); };
    motor.Step(*controller, world, dt);
  }
  curPos_ = motor.transientPosition();
  curRot_ = motor.transientRotation();
  WriteTransform(curPos_, curRot_);
}

void CharacterMotor::StepAll(float dt) {
  // A copy: a controller may enable or disable motors from its callbacks.
  std::vector<CharacterMotor*> all = Motors();
  // The list is searched by pointer before M is dereferenced, as an earlier callback may have
  // removed it. Motors added meanwhile wait for the next step.
  for (CharacterMotor* m : all)
    if (std::find(Motors().begin(), Motors().end(), m) != Motors().end() && m->isActiveAndEnabled()) m->StepOne(dt);
}

void CharacterMotor::InterpolateAll(float alpha) {
  // Clamping alone would let NaN through; 1 shows the last step's pose.
  alpha = std::clamp(std::isfinite(alpha) ? alpha : 1.0f, 0.0f, 1.0f);
  for (CharacterMotor* m : Motors()) {
    if (!m->interpolate || !m->isActiveAndEnabled()) continue;
    // From x = 1 to x = 2, alpha 0.25 draws 1.25, yet the next step still starts at 2.
    m->WriteTransform(glm::mix(m->prevPos_, m->curPos_, alpha), glm::slerp(m->prevRot_, m->curRot_, alpha));
  }
}

}  // namespace engine
