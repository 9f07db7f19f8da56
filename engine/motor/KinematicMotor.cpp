#include "engine/motor/KinematicMotor.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr float kSkin = 0.01f;         // gap kept between the capsule and what it touches
constexpr int kMoveIterations = 6;     // obstacles handled in one move
constexpr float kMaxSpeed = 500.0f;    // m/s; a controller asking for more is clamped
constexpr float kProbeUp = 0.05f;      // ledge probes start this far above the contact
constexpr float kProbeAside = 0.05f;   // and this far to each side of it
constexpr float kStepTolerance = 0.005f;

}  // namespace

bool MotorMath::Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

glm::vec3 MotorMath::SafeNormalize(const glm::vec3& v) {
  if (!Finite(v)) return glm::vec3(0.0f);
  float l = glm::length(v);
  return l > 1e-8f && std::isfinite(l) ? v / l : glm::vec3(0.0f);
}

glm::vec3 MotorMath::ProjectOnPlane(const glm::vec3& v, const glm::vec3& n) { return v - n * glm::dot(v, n); }

glm::vec3 MotorMath::TangentToSurface(const glm::vec3& dir, const glm::vec3& normal, const glm::vec3& up) {
  return SafeNormalize(glm::cross(normal, glm::cross(dir, up)));
}

struct KinematicMotor::Ctx {
  CharacterController& ctrl;
  MotorWorld& world;
  float dt;
  glm::vec3 up;
  bool stable;  // moving on stable ground (and not leaving it)
};

bool KinematicMotor::IsStableOnNormal(const glm::vec3& normal) const {
  float cosLimit = std::cos(glm::radians(std::clamp(settings.maxStableSlopeAngle, 0.0f, 90.0f)));
  return glm::dot(normal, characterUp()) >= cosLimit - 1e-5f;
}

void KinematicMotor::SetPosition(const glm::vec3& pos) {
  if (!MotorMath::Finite(pos)) return;
  position_ = pos;
  grounding_ = lastGrounding_ = GroundingStatus{};
  staticCheckDue_ = true;
  attachedVelocity_ = glm::vec3(0.0f);
}

void KinematicMotor::SetRotation(const glm::quat& rot) {
  float l = glm::length(rot);
  if (!std::isfinite(l) || l < 1e-6f) return;
  rotation_ = rot / l;
}

void KinematicMotor::SetVelocity(const glm::vec3& v) {
  if (MotorMath::Finite(v)) velocity_ = v;
}

void KinematicMotor::ForceUnground(float time) { ungroundTime_ = std::max(ungroundTime_, std::isfinite(time) ? time : 0.1f); }

bool KinematicMotor::SweepCounted(Ctx& c, const glm::vec3& pos, const glm::vec3& dir, float dist, MotorHit* hit) {
  ++sweeps_;
  return c.world.Sweep(settings.capsule, pos, rotation_, dir, dist, hit);
}

void KinematicMotor::Step(CharacterController& ctrl, MotorWorld& world, float dt) {
  if (!(dt > 0) || !std::isfinite(dt)) return;
  sweeps_ = 0;
  Ctx c{ctrl, world, dt, characterUp(), false};
  ctrl.BeforeCharacterUpdate(dt);

  // Carried by the kinematic body stood on, as it moved since the last step.
  glm::vec3 platformVelocity(0.0f);
  bool onPlatform = settings.interactiveRigidbodyHandling && grounding_.isStableOnGround &&
                    grounding_.groundHit.kind == MotorBodyKind::Kinematic;
  if (onPlatform) {
    glm::mat4 m = world.PlatformMotion(grounding_.groundHit);
    glm::vec3 np = glm::vec3(m * glm::vec4(position_, 1.0f));
    if (MotorMath::Finite(np) && glm::length(np - position_) < 10.0f) {
      platformVelocity = (np - position_) / dt;
      glm::vec3 fwd = MotorMath::SafeNormalize(MotorMath::ProjectOnPlane(glm::mat3(m) * characterForward(), c.up));
      if (fwd != glm::vec3(0.0f)) rotation_ = glm::quatLookAtLH(fwd, c.up);
      position_ = np;
    }
  }

  if (settings.safeMovement) {
    // Static geometry is only entered by being put somewhere (a spawn, a platform's carry) or
    // by a sweep's tolerance: it is checked then and every few steps; moving bodies every step.
    bool all = staticCheckDue_ || onPlatform || ++stepsSinceStaticCheck_ >= 4;
    ResolveOverlaps(c, all);
    if (all) staticCheckDue_ = false, stepsSinceStaticCheck_ = 0;
  }

  lastGrounding_ = grounding_;
  if (ctrl.MustUpdateGrounding()) {
    grounding_ = GroundingStatus{};
    if (ungroundTime_ > 0) {
      ungroundTime_ -= dt;
    } else {
      bool wasStable = lastGrounding_.isStableOnGround && !lastGrounding_.snappingPrevented;
      float dist = wasStable ? std::max(settings.groundProbeDistance, settings.stepAndLedgeHandling ? settings.maxStepHeight : 0.0f)
                             : 2 * kSkin;
      ProbeGround(c, dist);
    }
  }
  if (!lastGrounding_.isStableOnGround && grounding_.isStableOnGround) ctrl.OnLanded();
  if (lastGrounding_.isStableOnGround && !grounding_.isStableOnGround) ctrl.OnLeftGround();
  // Leaving a moving body keeps its momentum.
  bool stillOnPlatform = grounding_.isStableOnGround && grounding_.groundHit.kind == MotorBodyKind::Kinematic;
  if (!stillOnPlatform && attachedVelocity_ != glm::vec3(0.0f) && settings.interactiveRigidbodyHandling) velocity_ += attachedVelocity_;
  attachedVelocity_ = stillOnPlatform ? platformVelocity : glm::vec3(0.0f);
  ctrl.PostGroundingUpdate(dt);

  glm::quat rot = rotation_;
  ctrl.UpdateRotation(rot, dt);
  SetRotation(rot);
  c.up = characterUp();
  glm::vec3 vel = velocity_;
  ctrl.UpdateVelocity(vel, dt);
  if (MotorMath::Finite(vel)) {
    float l = glm::length(vel);
    velocity_ = l > kMaxSpeed ? vel * (kMaxSpeed / l) : vel;
  }
  // ForceUnground called from UpdateVelocity (a jump) frees this step's move from the ground.
  c.stable = grounding_.isStableOnGround && ungroundTime_ <= 0;
  Move(c, velocity_ * dt);
  if (!MotorMath::Finite(position_)) position_ = lastGrounding_.groundPoint;  // never hand out a broken pose
  ctrl.AfterCharacterUpdate(dt);
}

void KinematicMotor::ResolveOverlaps(Ctx& c, bool includeStatic) {
  MotorOverlap ov[8];
  for (int iter = 0; iter < 3; ++iter) {
    int n = c.world.Overlaps(settings.capsule, position_, rotation_, ov, 8, includeStatic);
    if (n <= 0) return;
    bool moved = false;
    for (int i = 0; i < n; ++i) {
      if (!(ov[i].depth > 0) || !std::isfinite(ov[i].depth) || !MotorMath::Finite(ov[i].normal)) continue;
      glm::vec3 nrm = MotorMath::SafeNormalize(ov[i].normal);
      if (nrm == glm::vec3(0.0f)) continue;
      position_ += nrm * (std::min(ov[i].depth, 1.0f) + kSkin * 0.5f);
      float into = glm::dot(velocity_, nrm);
      if (into < 0) velocity_ -= nrm * into;
      moved = true;
    }
    if (!moved) return;
  }
}

bool KinematicMotor::EvaluateGround(Ctx& c, const MotorHit& hit, const glm::vec3& at, glm::vec3* normal, bool* ledge,
                                    glm::vec3* emptySide) {
  *normal = hit.normal;
  *ledge = false;
  bool stable = IsStableOnNormal(hit.normal);
  // Flat ground needs no more looking; a tilted contact may be a slope or the edge of a ledge.
  if (glm::dot(hit.normal, c.up) > 0.999f) return true;
  if (!settings.stepAndLedgeHandling) return stable;
  // An edge: the contact normal is tilted, so look at the surfaces on both sides of it.
  glm::vec3 toward = MotorMath::SafeNormalize(MotorMath::ProjectOnPlane(hit.normal, c.up));  // towards the capsule
  if (toward == glm::vec3(0.0f)) return false;
  glm::vec3 from = hit.point + c.up * kProbeUp;
  MotorHit near, far;
  if (c.world.Ray(from + toward * kProbeAside, -c.up, 2 * kProbeUp, &near) && IsStableOnNormal(near.normal)) {
    *normal = near.normal;
    return true;
  }
  if (c.world.Ray(from - toward * kProbeAside, -c.up, 2 * kProbeUp, &far) && IsStableOnNormal(far.normal)) {
    // The capsule overhangs a ledge it stands on.
    glm::vec3 axis = at + rotation_ * settings.capsule.center;
    float fromEdge = glm::length(MotorMath::ProjectOnPlane(axis - hit.point, c.up));
    if (fromEdge > settings.maxStableDistanceFromLedge) return false;
    *normal = far.normal;
    *ledge = true;
    *emptySide = toward;
    return true;
  }
  return stable;
}

void KinematicMotor::ProbeGround(Ctx& c, float distance) {
  MotorHit h;
  if (!SweepCounted(c, position_, -c.up, distance + kSkin, &h)) return;
  if (!c.ctrl.IsColliderValidForCollisions(h.collider)) return;
  grounding_.foundAnyGround = true;
  grounding_.groundHit = h;
  grounding_.groundPoint = h.point;
  glm::vec3 normal;
  bool ledge = false;
  glm::vec3 empty(0.0f);
  bool stable = EvaluateGround(c, h, position_, &normal, &ledge, &empty) && c.ctrl.CanBeStableOnCollider(h.collider);
  grounding_.groundNormal = normal;
  grounding_.onLedge = ledge;
  c.ctrl.OnGroundHit(h);
  if (!stable) return;
  float snap = std::max(0.0f, h.distance - kSkin);
  // Running off a ledge fast does not pull the character down the far side.
  glm::vec3 planar = MotorMath::ProjectOnPlane(velocity_, c.up);
  if (settings.stepAndLedgeHandling && lastGrounding_.onLedge && snap > 3 * kSkin &&
      glm::length(planar) > settings.maxVelocityForLedgeSnap && glm::dot(planar, ledgeEmptySide_) > 0) {
    grounding_.snappingPrevented = true;
    grounding_.foundAnyGround = false;
    return;
  }
  grounding_.isStableOnGround = true;
  if (ledge) ledgeEmptySide_ = empty;
  position_ -= c.up * snap;
}

bool KinematicMotor::TryStep(Ctx& c, const glm::vec3& horizontal, float length) {
  MotorHit h;
  float up = settings.maxStepHeight + kSkin;
  if (SweepCounted(c, position_, c.up, up, &h)) up = std::max(0.0f, h.distance - kSkin);
  if (up < 2 * kSkin) return false;
  glm::vec3 p1 = position_ + c.up * up;
  float fwd = length;
  if (SweepCounted(c, p1, horizontal, length + kSkin, &h)) fwd = std::max(0.0f, h.distance - kSkin);
  if (fwd < 1e-4f) return false;
  glm::vec3 p2 = p1 + horizontal * fwd;
  MotorHit d;
  if (!SweepCounted(c, p2, -c.up, up + kSkin, &d)) return false;
  float rise = glm::dot(d.point - position_, c.up);
  if (rise > settings.maxStepHeight + kStepTolerance) return false;
  glm::vec3 normal, empty;
  bool ledge = false;
  glm::vec3 landed = p2 - c.up * std::max(0.0f, d.distance - kSkin);
  if (!EvaluateGround(c, d, landed, &normal, &ledge, &empty) || !c.ctrl.CanBeStableOnCollider(d.collider)) return false;
  position_ = landed;
  return true;
}

void KinematicMotor::Move(Ctx& c, glm::vec3 delta) {
  if (!MotorMath::Finite(delta)) return;
  glm::vec3 prevNormal(0.0f);
  bool hadPrev = false;
  for (int i = 0; i < kMoveIterations; ++i) {
    float len = glm::length(delta);
    if (len < 1e-6f) return;
    glm::vec3 dir = delta / len;
    MotorHit h;
    if (!SweepCounted(c, position_, dir, len + kSkin, &h)) {
      position_ += delta;
      return;
    }
    float travel = std::clamp(h.distance - kSkin, 0.0f, len);
    if (h.distance < kSkin * 0.5f) staticCheckDue_ = true;  // closer than the skin: look next step
    position_ += dir * travel;
    delta = dir * (len - travel);
    c.ctrl.OnMovementHit(h);
    bool dynamic = h.kind == MotorBodyKind::Dynamic;
    if (dynamic && settings.pushForce > 0) {
      glm::vec3 into = -h.normal;
      float s = glm::dot(velocity_ - c.world.BodyVelocity(h, h.point), into);
      if (s > 0) c.world.Push(h, into * (s * settings.pushForce), h.point);
    }
    bool hitStable = IsStableOnNormal(h.normal);
    if (c.stable && !hitStable && settings.stepAndLedgeHandling) {
      glm::vec3 horiz = MotorMath::ProjectOnPlane(delta, c.up);
      float hl = glm::length(horiz);
      if (hl > 1e-5f && TryStep(c, horiz / hl, hl)) return;
    }
    glm::vec3 n = h.normal;
    if (!c.stable && !hitStable && settings.stepAndLedgeHandling && glm::dot(n, c.up) > 0) {
      // Falling onto the edge of a ledge lands on it, as standing there would hold.
      glm::vec3 ground, empty;
      bool ledge = false;
      if (EvaluateGround(c, h, position_, &ground, &ledge, &empty) && ledge) n = ground;
    }
    if (c.stable && !hitStable) {  // a wall or a slope too steep: never climbed, only slid along
      glm::vec3 flat = MotorMath::SafeNormalize(MotorMath::ProjectOnPlane(n, c.up));
      if (flat != glm::vec3(0.0f)) n = flat;
    }
    auto slide = [&](glm::vec3 v) {
      float d = glm::dot(v, n);
      if (d < 0) v -= n * d;
      if (hadPrev && glm::dot(v, prevNormal) < -1e-6f) {  // in a crease: only along it
        glm::vec3 crease = MotorMath::SafeNormalize(glm::cross(prevNormal, n));
        v = crease * glm::dot(v, crease);
      }
      return v;
    };
    delta = slide(delta);
    if (!dynamic) velocity_ = slide(velocity_);
    prevNormal = n;
    hadPrev = true;
  }
}

}  // namespace engine
