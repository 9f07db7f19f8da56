/*
 * Translates a character motor's questions into queries on a PhysicsWorld and its answers back
 * into motor types. Sweeps, overlaps and rays build a filter from the layer mask, the character's
 * own object and the accept callback inherited from MotorWorld, so a change of that callback
 * counts from the next query. ToMotor and KindOf sort what was met into static, kinematic or
 * dynamic. Platform motion, pushes and body velocities go to the world by the body stored in an
 * earlier hit.
 */
#include "engine/motor/PhysicsMotorWorld.h"

#include "engine/physics/PhysicsWorld.h"

namespace engine {
namespace {

MotorBodyKind KindOf(const Rigidbody* rb) {
  if (!rb) return MotorBodyKind::Static;
  return rb->isKinematic ? MotorBodyKind::Kinematic : MotorBodyKind::Dynamic;
}

MotorHit ToMotor(const RaycastHit& h) {
  MotorHit m;
  m.point = h.point;
  m.normal = h.normal;
  m.distance = h.distance;
  m.collider = h.collider;
  m.body = h.rigidbody;
  m.kind = KindOf(h.rigidbody);
  return m;
}

// The capsule's segment in world space.
void Segment(const MotorCapsule& c, const glm::vec3& pos, const glm::quat& rot, glm::vec3* p0, glm::vec3* p1) {
  // Half the straight part between the cap centres: height 2 and radius 0.5 give 0.5, so with the
  // centre at y = 1 the ends are at 0.5 and 1.5. A height below the diameter gives 0, a sphere.
  float half = std::max(0.0f, c.height * 0.5f - c.radius);
  glm::vec3 mid = pos + rot * c.center;
  glm::vec3 up = rot * glm::vec3(0, 1, 0);
  *p0 = mid - up * half;
  *p1 = mid + up * half;
}

}  // namespace

bool PhysicsMotorWorld::Sweep(const MotorCapsule& capsule, const glm::vec3& pos, const glm::quat& rot, const glm::vec3& dir,
                              float distance, MotorHit* hit) {
  QueryFilter f = QueryFilter::Layers(mask_);
  f.ignore = self_;
  f.hitBackFaces = true;  // a capsule inside a one-sided surface must still be stopped by it
  f.accept = accept ? &accept : nullptr;
  glm::vec3 p0, p1;
  Segment(capsule, pos, rot, &p0, &p1);
  RaycastHit h;
  // Straight down or up only the leading end of a capsule that overlaps nothing can meet
  // anything first: its sphere sweeps a much smaller box of the map, for the same answer.
  glm::vec3 up = rot * glm::vec3(0, 1, 0);
  float along = glm::dot(dir, up);
  bool hitSomething = along < -0.999f  ? world_.SphereCast(p0, capsule.radius, dir, distance, &h, f)
                      : along > 0.999f ? world_.SphereCast(p1, capsule.radius, dir, distance, &h, f)
                                       : world_.CapsuleCast(p0, p1, capsule.radius, dir, distance, &h, f);
  if (!hitSomething) return false;
  *hit = ToMotor(h);
  return true;
}

int PhysicsMotorWorld::Overlaps(const MotorCapsule& capsule, const glm::vec3& pos, const glm::quat& rot, MotorOverlap* out,
                                int maxOut, bool includeStatic) {
  QueryFilter f = QueryFilter::Layers(mask_);
  f.skipStatic = !includeStatic;
  f.ignore = self_;
  f.accept = accept ? &accept : nullptr;
  glm::vec3 p0, p1;
  Segment(capsule, pos, rot, &p0, &p1);
  Overlap ov[8];
  // Results beyond 8 are cut off whatever MAXOUT says; the world returns the deepest first.
  int n = world_.OverlapCapsule(p0, p1, capsule.radius, ov, std::min(maxOut, 8), f);
  for (int i = 0; i < n; ++i) out[i] = MotorOverlap{ov[i].normal, ov[i].depth, KindOf(ov[i].rigidbody)};
  return n;
}

bool PhysicsMotorWorld::Ray(const glm::vec3& from, const glm::vec3& dir, float distance, MotorHit* hit) {
  QueryFilter f = QueryFilter::Layers(mask_);
  f.ignore = self_;
  f.accept = accept ? &accept : nullptr;
  RaycastHit h;
  if (!world_.Raycast(from, dir, distance, &h, f)) return false;
  *hit = ToMotor(h);
  return true;
}

glm::mat4 PhysicsMotorWorld::PlatformMotion(const MotorHit& ground) { return world_.KinematicStepMotion(ground.body); }

void PhysicsMotorWorld::Push(const MotorHit& hit, const glm::vec3& deltaV, const glm::vec3& at) {
  if (!hit.body || hit.body->isKinematic) return;
  // Multiplying by the mass makes the impulse cancel the division in the solver: 0.2 m/s on 50 kg
  // is an impulse of 10, which changes the speed by 0.2 again.
  world_.ApplyImpulseAt(hit.body, deltaV * hit.body->mass, at);
}

glm::vec3 PhysicsMotorWorld::BodyVelocity(const MotorHit& hit, const glm::vec3& at) { return world_.PointVelocity(hit.body, at); }

}  // namespace engine
