/*
 * Mirrors registered colliders, rigid bodies and joints into a Bullet world, steps it, and carries
 * poses, velocities and contact events back to the scene. Registration edits lists and mostly just
 * sets structureDirty; Sync then rebuilds what changed and reads moved transforms, and queries run
 * it before they ask Bullet. A step goes through Sync, ApplyForces, Bullet's step, WriteBack and
 * CollectAndSendEvents in that order. An Entry ties a Bullet object to its components through the
 * user pointer, and its synced and written values tell the world's own writes from those of game
 * code.
 */
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <glm/gtc/matrix_transform.hpp>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Joint.h"
#include "engine/scene/GameObject.h"

namespace engine {
namespace {

btVector3 Bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
glm::vec3 Gl(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
// Bullet's constructor takes x, y, z, w and glm's takes w first, so both directions reorder the
// parts.
btQuaternion Bt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
glm::quat Gl(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }
btTransform Bt(const glm::vec3& p, const glm::quat& q) { return btTransform(Bt(q), Bt(p)); }

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(float f) { return std::isfinite(f); }

// A rigid pose (no scale) and the object's world scale, from its transform.
struct Pose {
  glm::vec3 p{0.0f};
  glm::quat q{1, 0, 0, 0};
  glm::vec3 s{1.0f};
};

// The scale is the length of the world matrix's columns, so it includes the parents' scale and has
// no sign: a mirrored axis of -2 reads as 2.
Pose PoseOf(const Transform& t) {
  Pose out;
  out.p = t.position();
  out.q = glm::normalize(t.rotation());
  glm::mat4 m = t.localToWorldMatrix();
  out.s = {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
  return out;
}

// Tells a move from rounding: 0.1 mm in position and about 0.16 degrees in rotation (a dot product
// of 1 - 1e-6 is a half angle of 0.0014 rad). The absolute value is needed because q and -q are
// the same rotation.
bool Near(const Pose& a, const glm::vec3& p, const glm::quat& q) {
  return glm::length(a.p - p) < 1e-4f && std::abs(glm::dot(a.q, q)) > 1.0f - 1e-6f;
}

// The walk starts at O itself, so an object counts as its own ancestor; Passes relies on this to
// leave out the ignored object along with its children.
bool Ancestor(const GameObject* maybeAncestor, const GameObject* o) {
  for (const Transform* t = o ? &o->transform : nullptr; t; t = t->parent())
    if (t->gameObject == maybeAncestor) return true;
  return false;
}

// One collision shape with what it needs to live (mesh data) and to answer for its triangles.
struct Shape {
  std::unique_ptr<btCollisionShape> shape;
  // Points into vertices and indices, and shape points at it. Moving a Shape keeps the vectors'
  // buffers, so the pointers stay good, but the vectors must not change once the shape is built.
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  std::vector<btScalar> vertices;
  std::vector<int> indices;
  std::vector<int> submeshStart;  // first triangle of each sub-mesh
  // Finds the last sub-mesh that starts at or before TRIANGLE. With starts {0, 10, 10, 25},
  // triangle 10 has its upper bound at 3 and so gives sub-mesh 2, passing over the empty sub-mesh
  // 1.
  int SubmeshOf(int triangle) const {
    if (triangle < 0 || submeshStart.empty()) return -1;
    auto it = std::upper_bound(submeshStart.begin(), submeshStart.end(), triangle);
    return static_cast<int>(it - submeshStart.begin()) - 1;
  }
};

}  // namespace

// What a collider's shape is made of, with its object's scale: a change rebuilds its entry.
using ShapeKey = std::array<float, 12>;
// Slot 4 tags the collider's type, so a box and a capsule with equal numbers differ. The world
// scale is included because it is baked into the shape; the object's position and rotation are
// not, since SyncObjects moves a static collider without rebuilding it.
ShapeKey KeyOf(const Collider* c) {
  ShapeKey k{};
  if (!c) return k;
  k[0] = c->isTrigger ? 1.0f : 0.0f;
  k[1] = c->center.x, k[2] = c->center.y, k[3] = c->center.z;
  if (auto* b = dynamic_cast<const BoxCollider*>(c)) k[4] = 1, k[5] = b->size.x, k[6] = b->size.y, k[7] = b->size.z;
  else if (auto* s = dynamic_cast<const SphereCollider*>(c)) k[4] = 2, k[5] = s->radius;
  else if (auto* p = dynamic_cast<const CapsuleCollider*>(c))
    k[4] = 3, k[5] = p->radius, k[6] = p->height, k[7] = static_cast<float>(p->direction);
  else if (auto* m = dynamic_cast<const MeshCollider*>(c))
    k[4] = 4, k[5] = m->mesh ? static_cast<float>(m->mesh->positions.size()) : -1.0f,
    k[6] = m->mesh ? static_cast<float>(m->mesh->version) : -1.0f,
    k[7] = static_cast<float>(reinterpret_cast<uintptr_t>(m->mesh.get()) & 0xffffff);
  glm::mat4 w = c->gameObject()->transform.localToWorldMatrix();
  k[8] = glm::length(glm::vec3(w[0])), k[9] = glm::length(glm::vec3(w[1])), k[10] = glm::length(glm::vec3(w[2]));
  return k;
}

// The tolerance is 1e-5 for values up to 1 and grows with larger ones: 100 may differ by 0.001.
// Scales are computed from matrix columns and shift slightly as an object turns, which must not
// cause a rebuild.
bool SameKey(const ShapeKey& a, const ShapeKey& b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (std::abs(a[i] - b[i]) > 1e-5f * std::max(1.0f, std::abs(a[i]))) return false;
  return true;
}

// A collision object in the Bullet world: one static collider, one trigger, or one body made of
// the solid colliders on its object and below.
struct Entry {
  enum class Kind { Static, Trigger, Body };
  Kind kind = Kind::Static;
  Collider* collider = nullptr;  // Static, Trigger
  Rigidbody* rb = nullptr;       // Body
  GameObject* owner = nullptr;
  std::vector<Collider*> colliders;  // child i of a body's compound is colliders[i]
  std::vector<ShapeKey> keys;         // what each collider's shape was built from
  // Declared before compound and obj so that it is destroyed after them: both hold raw pointers to
  // these shapes.
  std::vector<Shape> shapes;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btCollisionObject> obj;
  btRigidBody* body = nullptr;  // obj, when a body
  int layer = 0;
  // Set by Kill. Events still being sent may point at this entry, so it stays in memory for a
  // while and the flag makes Send and the queries pass over it.
  bool dead = false;
  // The mode the Bullet body was built in; when the component's isKinematic differs, Sync has the
  // body rebuilt.
  bool kinematic = false;
  glm::vec3 center{0.0f};  // static colliders: the offset baked into the object's pose
  // What was last read from or written to the object, to notice code moving it.
  glm::vec3 syncedPos{0.0f};
  glm::quat syncedRot{1, 0, 0, 0};
  // The last two simulated poses of the object's origin, which Interpolate blends.
  glm::vec3 prevPos{0.0f}, curPos{0.0f};
  glm::quat prevRot{1, 0, 0, 0}, curRot{1, 0, 0, 0};
  // The velocities last exchanged with the component; a component value that differs from these
  // was set by code.
  glm::vec3 writtenVel{0.0f}, writtenAngVel{0.0f};
  bool moved = false;  // kinematic: moved by code since the last step

  // CHILD can be -1, as when a body uses its single shape without a compound; the clamp turns that
  // into the first collider. The answer is null for a body without colliders and for a slot that
  // Unregister has cleared.
  Collider* ColliderAt(int child) const {
    if (kind != Kind::Body) return collider;
    if (colliders.empty()) return nullptr;
    return colliders[static_cast<size_t>(std::clamp(child, 0, static_cast<int>(colliders.size()) - 1))];
  }
  const Shape* MeshShapeAt(int child) const {
    if (kind != Kind::Body) return shapes.empty() ? nullptr : &shapes[0];
    if (shapes.size() == 1) return &shapes[0];
    (void)child;
    return nullptr;  // in a compound of several the triangle's child is not known
  }
  GameObject* Object() const { return rb ? rb->gameObject() : (collider ? collider->gameObject() : nullptr); }
};

// The constraint is null while the joint waits for its bodies, and a and b are null with it. With
// a constraint, a null b means the joint holds to the world.
struct JointEntry {
  Joint* joint = nullptr;
  std::unique_ptr<btTypedConstraint> constraint;
  Entry* a = nullptr;
  Entry* b = nullptr;
};

namespace {

// Pairs of layers by the table; pairs of two objects that neither simulation nor events need
// (static against static or kinematic, unless one is a trigger touching a body) are skipped.
struct LayerFilter : btOverlapFilterCallback {
  // Both layers must accept each other. Then a pair with a dynamic body passes, and so does a
  // trigger with a kinematic body. Bullet asks when it adds a pair, so a new layer or kinematic
  // mode takes effect by adding the object again.
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) || !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
    auto* e0 = static_cast<Entry*>(o0->getUserPointer());
    auto* e1 = static_cast<Entry*>(o1->getUserPointer());
    if (!e0 || !e1) return true;  // a query object
    if (e0->owner == e1->owner) return false;
    bool dyn0 = e0->kind == Entry::Kind::Body && !e0->kinematic, dyn1 = e1->kind == Entry::Kind::Body && !e1->kinematic;
    if (dyn0 || dyn1) return true;
    bool trig = e0->kind == Entry::Kind::Trigger || e1->kind == Entry::Kind::Trigger;
    bool body = e0->kind == Entry::Kind::Body || e1->kind == Entry::Kind::Body;
    return trig && body;
  }
};

// Bullet's pools hold 4096 contact manifolds and 4096 collision algorithms up front (4.4 MB,
// every element touched); a match has a few hundred touching pairs at most, and past the pool
// Bullet allocates them one by one.
btDefaultCollisionConstructionInfo PoolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 512;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
  return info;
}

}  // namespace

// The Bullet world keeps pointers to the config, dispatcher, broadphase and solver, so they must
// be declared before it to outlive it. The three component lists say what should exist; entries
// and jointEntries hold what has been built from them.
struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration config{PoolSizes()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  LayerFilter filter;

  std::vector<Collider*> colliders;
  std::vector<Rigidbody*> bodies;
  std::vector<Joint*> joints;
  // Finds triggers as well as static colliders: the entries that are not bodies.
  std::unordered_map<const Collider*, Entry*> staticOf;
  std::unordered_map<const Rigidbody*, Entry*> bodyOf;
  std::vector<std::unique_ptr<Entry>> entries;
  // Killed entries wait here while events that hold raw Entry pointers are being sent; it is
  // emptied when dispatching is 0.
  std::vector<std::unique_ptr<Entry>> graveyard;
  std::vector<std::unique_ptr<JointEntry>> jointEntries;
  bool structureDirty = false;
  int dispatching = 0;
  int64_t syncedFrame = -1;
  int64_t syncedStep = -1;
  int64_t steps = 0;
  float lastDt = 0.02f;

  struct PairKey {
    Entry* a;
    Entry* b;
    // Ordered by address. CollectAndSendEvents puts the lower address in a, so a pair has one key
    // whichever way round Bullet reports it.
    bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
  };
  std::set<PairKey> touching;

  Impl() {
    world.setGravity(btVector3(0, -9.81f, 0));
    world.getSolverInfo().m_numIterations = 20;  // ragdoll chains hold better
    world.getPairCache()->setOverlapFilterCallback(&filter);
  }

  // Constraints leave first because they refer to bodies. The objects must leave here too: entries
  // is declared after world and is destroyed before it, while world would still point at the
  // objects.
  ~Impl() {
    for (auto& j : jointEntries)
      if (j->constraint) world.removeConstraint(j->constraint.get());
    for (auto& e : entries) RemoveFromWorld(*e);
  }

  void RemoveFromWorld(Entry& e) {
    if (!e.obj) return;
    if (e.body) world.removeRigidBody(e.body);
    else world.removeCollisionObject(e.obj.get());
  }

  // Group and mask are stored when the object is added; a changed layer has no effect until it is
  // removed and added again.
  void AddToWorld(Entry& e) {
    int group = static_cast<int>(PhysicsLayers::Bit(e.layer));
    int mask = static_cast<int>(PhysicsLayers::CollisionMask(e.layer));
    if (e.body) world.addRigidBody(e.body, group, mask);
    else world.addCollisionObject(e.obj.get(), group, mask);
  }

  // Drops joints that hold entry E (they are made again once both bodies exist).
  void DropJointsOf(const Entry* e) {
    for (auto& j : jointEntries)
      if (j->constraint && (j->a == e || j->b == e)) {
        world.removeConstraint(j->constraint.get());
        j->constraint.reset();
        j->a = j->b = nullptr;
      }
  }

  // Takes E out so that nothing live points at it: joints before the body, then the touching pairs
  // and the lookup maps. With its pairs erased no exit event follows, and a rebuilt object that
  // still touches something counts as entering anew.
  void Kill(Entry* e) {
    if (!e || e->dead) return;
    DropJointsOf(e);
    RemoveFromWorld(*e);
    e->dead = true;
    for (auto it = touching.begin(); it != touching.end();)
      it = (it->a == e || it->b == e) ? touching.erase(it) : std::next(it);
    if (e->collider) staticOf.erase(e->collider);
    if (e->rb) bodyOf.erase(e->rb);
    auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& p) { return p.get() == e; });
    if (it != entries.end()) {
      graveyard.push_back(std::move(*it));
      entries.erase(it);
    }
  }

  // A collider's shape in its object's space (scale applied), offset by its centre.
  static bool BuildShape(Collider* c, const glm::vec3& scale, bool allowMesh, Shape* out, glm::vec3* center) {
    glm::vec3 s = glm::abs(scale);
    *center = c->center * scale;
    if (auto* b = dynamic_cast<BoxCollider*>(c)) {
      // Half extents stay at 1 mm or more, so a flat box keeps some thickness. A size of 2 at
      // scale 3 gives 2 * 3 * 0.5 = 3.
      glm::vec3 h = glm::max(glm::abs(b->size) * s * 0.5f, glm::vec3(1e-3f));
      out->shape = std::make_unique<btBoxShape>(Bt(h));
    } else if (auto* sp = dynamic_cast<SphereCollider*>(c)) {
      // A sphere cannot be stretched, so the largest axis counts: radius 0.5 at scale (1, 2, 1)
      // becomes 1.
      out->shape = std::make_unique<btSphereShape>(std::max(1e-3f, std::abs(sp->radius) * std::max({s.x, s.y, s.z})));
    } else if (auto* k = dynamic_cast<CapsuleCollider*>(c)) {
      int axis = std::clamp(k->direction, 0, 2);
      float along = s[axis];
      float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
      float r = std::max(1e-3f, std::abs(k->radius) * across);
      // Bullet's capsule height is the straight part without the caps: height 2 and radius 0.5 at
      // scale 1 give 2 - 1 = 1. A height below the diameter gives 0, a sphere.
      float h = std::max(0.0f, std::abs(k->height) * along - 2 * r);
      if (axis == 0) out->shape = std::make_unique<btCapsuleShapeX>(r, h);
      else if (axis == 1) out->shape = std::make_unique<btCapsuleShape>(r, h);
      else out->shape = std::make_unique<btCapsuleShapeZ>(r, h);
    } else if (auto* m = dynamic_cast<MeshCollider*>(c)) {
      if (!allowMesh || !m->mesh) return false;
      const Mesh& mesh = *m->mesh;
      for (const auto& p : mesh.positions) {
        glm::vec3 v = p * scale;
        out->vertices.insert(out->vertices.end(), {v.x, v.y, v.z});
      }
      // Counts the triangles kept; those with an index past the vertices are dropped, as Bullet
      // would read beyond the array. Sub-mesh starts count kept triangles too: a first sub-mesh of
      // 10 with one dropped makes the second start at 9.
      int tri = 0;
      for (const auto& sub : mesh.submeshes) {
        out->submeshStart.push_back(tri);
        for (size_t i = 0; i + 2 < sub.size(); i += 3) {
          if (sub[i] >= mesh.positions.size() || sub[i + 1] >= mesh.positions.size() || sub[i + 2] >= mesh.positions.size())
            continue;
          out->indices.insert(out->indices.end(), {int(sub[i]), int(sub[i + 1]), int(sub[i + 2])});
          ++tri;
        }
      }
      if (tri == 0) return false;
      out->mesh = std::make_unique<btTriangleIndexVertexArray>(tri, out->indices.data(), 3 * int(sizeof(int)),
                                                               int(mesh.positions.size()), out->vertices.data(),
                                                               3 * int(sizeof(btScalar)));
      out->shape = std::make_unique<btBvhTriangleMeshShape>(out->mesh.get(), true);
    } else {
      return false;
    }
    return true;
  }

  // A collider that yields no shape, such as a mesh collider without a mesh, gets no entry here
  // and is tried again at the next structure sync.
  void MakeStatic(Collider* c) {
    auto e = std::make_unique<Entry>();
    e->kind = c->isTrigger ? Entry::Kind::Trigger : Entry::Kind::Static;
    e->collider = c;
    e->owner = c->gameObject();
    e->layer = e->owner->layer;
    Pose pose = PoseOf(e->owner->transform);
    Shape sh;
    if (!BuildShape(c, pose.s, true, &sh, &e->center)) return;
    e->shapes.push_back(std::move(sh));
    e->obj = std::make_unique<btCollisionObject>();
    e->obj->setCollisionShape(e->shapes[0].shape.get());
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    // Bullet still finds contacts for such an object but pushes nothing away, which is what
    // trigger events need.
    if (c->isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    e->obj->setCollisionFlags(flags);
    // The entry is held by unique_ptr, so this address stays good when the pointer moves into
    // entries and when that vector grows.
    e->obj->setUserPointer(e.get());
    e->obj->setFriction(0.6f);
    e->obj->setRestitution(1.0f);  // Bullet multiplies the two sides': bodies say how they bounce
    e->syncedPos = pose.p;
    e->syncedRot = pose.q;
    e->obj->setWorldTransform(Bt(pose.p + pose.q * e->center, pose.q));
    AddToWorld(*e);
    e->keys = {KeyOf(c)};
    staticOf[c] = e.get();
    entries.push_back(std::move(e));
  }

  // Builds one Bullet body from the solid colliders COLS. The two velocities carry the motion over
  // a rebuild; they are also written to the component, so SyncObjects sees no difference
  // afterwards.
  void MakeBody(Rigidbody* rb, const std::vector<Collider*>& cols, const glm::vec3& keepVel, const glm::vec3& keepAngVel) {
    auto e = std::make_unique<Entry>();
    e->kind = Entry::Kind::Body;
    e->rb = rb;
    e->owner = rb->gameObject();
    e->layer = e->owner->layer;
    e->kinematic = rb->isKinematic;
    Pose root = PoseOf(e->owner->transform);
    e->compound = std::make_unique<btCompoundShape>();
    std::vector<btTransform> placed;
    for (Collider* c : cols) {
      Pose cp = PoseOf(c->gameObject()->transform);
      Shape sh;
      glm::vec3 center;
      bool isMesh = dynamic_cast<MeshCollider*>(c) != nullptr;
      if (!BuildShape(c, cp.s, rb->isKinematic, &sh, &center)) {
        if (isMesh) Log("PhysicsWorld - mesh collider {} ignored on a dynamic body", c->gameObject()->name);
        continue;
      }
      // The collider's pose seen from the body's object. Offsets stay in world units, because the
      // scale is already in the shapes and the Bullet body has none.
      glm::quat relQ = glm::inverse(root.q) * cp.q;
      glm::vec3 relP = glm::inverse(root.q) * (cp.p - root.p) + relQ * center;
      placed.push_back(Bt(relP, relQ));
      e->colliders.push_back(c);
      e->keys.push_back(KeyOf(c));
      e->shapes.push_back(std::move(sh));
    }
    // The body turns about its centre of mass: the volume-weighted middle of its colliders
    // (a bone's origin is its joint, not its middle). E->center keeps it in the object's space.
    float vol = 0;
    glm::vec3 com(0.0f);
    // Colliders are weighed by the volume of their bounding boxes. A box of volume 1 at x = 0 and
    // one of volume 3 at x = 4 put the centre at (0 * 1 + 4 * 3) / 4 = 3.
    for (size_t i = 0; i < placed.size(); ++i) {
      btVector3 mn, mx;
      e->shapes[i].shape->getAabb(placed[i], mn, mx);
      btVector3 ext = mx - mn;
      float v = std::max(1e-6f, float(ext.x() * ext.y() * ext.z()));
      com += Gl((mn + mx) * 0.5f) * v;
      vol += v;
    }
    // A kinematic body is placed by its pose and not turned by forces, so its frame stays at the
    // object's origin.
    if (vol > 0 && !rb->isKinematic) com /= vol;
    else com = glm::vec3(0.0f);
    e->center = com;
    for (size_t i = 0; i < placed.size(); ++i) {
      btTransform t = placed[i];
      // This shift is matched by adding center to the body's world pose below and taken back in
      // WriteBack; the three must agree or the object drifts from its shapes.
      t.setOrigin(t.getOrigin() - Bt(com));
      e->compound->addChildShape(t, e->shapes[i].shape.get());
    }
    // Bullet reads mass 0 as a body that forces cannot move, so a dynamic body with a mass that is
    // zero, negative or not finite gets 1 instead.
    float mass = rb->isKinematic ? 0.0f : (Finite(rb->mass) && rb->mass > 0 ? rb->mass : 1.0f);
    // One collider at the body's origin is used as it is: Bullet sweeps fast bodies (continuous
    // collision) only when their shape is convex, which a compound is not.
    btCollisionShape* shape = e->compound.get();
    // A dynamic body with a single unturned box, sphere or capsule passes this test wherever the
    // collider's centre is, since the centre of mass was just moved to its middle.
    if (e->compound->getNumChildShapes() == 1) {
      const btTransform& ct = e->compound->getChildTransform(0);
      if (ct.getOrigin().length2() < 1e-10f && ct.getRotation().getAngleShortestPath() < 1e-5f) shape = e->compound->getChildShape(0);
    }
    btVector3 inertia(0, 0, 0);
    if (mass > 0 && e->compound->getNumChildShapes() > 0) shape->calculateLocalInertia(mass, inertia);
    // Without a collider there is no shape to take inertia from. A tenth of the mass for each axis
    // (0.2 for a mass of 2) still lets the body turn.
    if (mass > 0 && e->compound->getNumChildShapes() == 0) inertia = btVector3(0.1f, 0.1f, 0.1f) * mass;
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform = Bt(root.p + root.q * e->center, root.q);
    info.m_friction = 0.6f;
    // Against a static collider the product is 0.3 * 1 = 0.3; between two bodies it is 0.3 * 0.3 =
    // 0.09.
    info.m_restitution = 0.3f;
    auto body = std::make_unique<btRigidBody>(info);
    // Bullet would otherwise give the body the world's gravity when it is added or when that
    // gravity changes, overriding the value ApplySettings derives from useGravity.
    body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    e->body = body.get();
    e->obj = std::move(body);
    e->obj->setUserPointer(e.get());
    if (rb->isKinematic) {
      e->body->setCollisionFlags(e->body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      // Bullet does not take over the new poses of a sleeping kinematic body, so this one is kept
      // awake.
      e->body->setActivationState(DISABLE_DEACTIVATION);
    } else {
      e->body->setLinearVelocity(Bt(keepVel));
      e->body->setAngularVelocity(Bt(keepAngVel));
    }
    e->syncedPos = e->prevPos = e->curPos = root.p;
    e->syncedRot = e->prevRot = e->curRot = root.q;
    e->writtenVel = rb->velocity = keepVel;
    e->writtenAngVel = rb->angularVelocity = keepAngVel;
    ApplySettings(*e, lastDt);
    AddToWorld(*e);
    bodyOf[rb] = e.get();
    entries.push_back(std::move(e));
  }

  // The settings a body reads every step (they may change at any time).
  void ApplySettings(Entry& e, float dt) {
    Rigidbody* rb = e.rb;
    btRigidBody* b = e.body;
    if (e.kinematic) return;
    float lin = 0.0f, ang = 0.0f;
    if (dt > 0) {
      // The damping that gives v *= 1 / (1 + drag * dt) per step.
      float d = std::max(0.0f, Finite(rb->drag) ? rb->drag : 0.0f);
      float a = std::max(0.0f, Finite(rb->angularDrag) ? rb->angularDrag : 0.0f);
      // Bullet multiplies the velocity by (1 - damping)^dt, so the wanted factor is raised to 1/dt
      // first. Drag 1 at dt 0.02 wants 1/1.02 per step; to the power of 50 that is about 0.372, so
      // the damping is 0.628.
      lin = 1.0f - std::pow(1.0f / (1.0f + d * dt), 1.0f / dt);
      ang = 1.0f - std::pow(1.0f / (1.0f + a * dt), 1.0f / dt);
    }
    b->setDamping(std::clamp(lin, 0.0f, 1.0f), std::clamp(ang, 0.0f, 1.0f));
    // A factor of 0 keeps gravity and impulses off that axis. Setting a velocity bypasses the
    // factors, which is why ApplyForces multiplies by them itself.
    b->setLinearFactor(btVector3(rb->freezePosition.x ? 0 : 1, rb->freezePosition.y ? 0 : 1, rb->freezePosition.z ? 0 : 1));
    b->setAngularFactor(btVector3(rb->freezeRotation.x ? 0 : 1, rb->freezeRotation.y ? 0 : 1, rb->freezeRotation.z ? 0 : 1));
    b->setGravity(rb->useGravity ? world.getGravity() : btVector3(0, 0, 0));
    if (rb->continuous) {
      btVector3 mn, mx;
      b->getCollisionShape()->getAabb(btTransform::getIdentity(), mn, mx);
      btVector3 ext = mx - mn;
      float smallest = std::max(0.01f, std::min({ext.x(), ext.y(), ext.z()}));
      // Bullet sweeps the body once it moves farther than the threshold in a step. A body 0.2 m
      // across at its thinnest gets 0.05 m, or 2.5 m/s at steps of 0.02 s, and a sweep sphere of
      // radius 0.08 that fits inside it.
      b->setCcdMotionThreshold(smallest * 0.25f);
      b->setCcdSweptSphereRadius(smallest * 0.4f);
    } else {
      b->setCcdMotionThreshold(0);
    }
  }

  // Starts at the collider's own object. A body that is not registered is passed over and the
  // search goes on upwards.
  Rigidbody* AttachedBody(const Collider* c) const {
    for (const Transform* t = &c->gameObject()->transform; t; t = t->parent())
      if (auto* rb = t->gameObject->GetComponent<Rigidbody>())
        if (bodyRegistered(rb)) return rb;
    return nullptr;
  }
  bool bodyRegistered(const Rigidbody* rb) const { return std::find(bodies.begin(), bodies.end(), rb) != bodies.end(); }

  // Compares what the component lists ask for with the entries that exist, and kills or makes the
  // difference. Old static entries go before bodies take their colliders, and joints come last
  // because they need the entries of both bodies.
  void SyncStructure() {
    if (!structureDirty) return;
    structureDirty = false;
    std::unordered_map<Rigidbody*, std::vector<Collider*>> want;
    // Naming the key is enough to create an empty list, so a body without colliders still gets an
    // entry.
    for (Rigidbody* rb : bodies) want[rb];
    std::unordered_set<Collider*> wantStatic;
    for (Collider* c : colliders) {
      Rigidbody* rb = c->isTrigger ? nullptr : AttachedBody(c);
      if (rb) want[rb].push_back(c);
      else wantStatic.insert(c);
    }
    // Static entries that are no longer wanted as such (a body took them, or they left).
    std::vector<Entry*> drop;
    for (auto& e : entries)
      if (e->kind != Entry::Kind::Body && !wantStatic.count(e->collider)) drop.push_back(e.get());
    // Kill erases from entries, so it must not run inside the loop over them.
    for (Entry* e : drop) Kill(e);
    for (Collider* c : colliders)
      if (wantStatic.count(c) && !staticOf.count(c)) MakeStatic(c);
    for (Rigidbody* rb : bodies) {
      const auto& cols = want[rb];
      auto it = bodyOf.find(rb);
      if (it != bodyOf.end()) {
        Entry* e = it->second;
        // Both lists follow the order of registration, so an unchanged body matches and is left
        // alone. A slot cleared by Unregister makes them differ and forces the rebuild.
        if (e->colliders == cols && e->kinematic == rb->isKinematic) continue;
        // Read before Kill, so that a moving dynamic body keeps its motion when a collider is
        // added or removed.
        glm::vec3 v = e->kinematic ? glm::vec3(0) : Gl(e->body->getLinearVelocity());
        glm::vec3 w = e->kinematic ? glm::vec3(0) : Gl(e->body->getAngularVelocity());
        Kill(e);
        MakeBody(rb, cols, rb->isKinematic ? glm::vec3(0) : v, rb->isKinematic ? glm::vec3(0) : w);
      } else {
        MakeBody(rb, cols, rb->isKinematic ? glm::vec3(0) : rb->velocity, rb->isKinematic ? glm::vec3(0) : rb->angularVelocity);
      }
    }
    for (Joint* j : joints) {
      auto je = std::find_if(jointEntries.begin(), jointEntries.end(), [&](const auto& p) { return p->joint == j; });
      if (je == jointEntries.end()) {
        jointEntries.push_back(std::make_unique<JointEntry>());
        jointEntries.back()->joint = j;
        je = jointEntries.end() - 1;
      }
      // A joint without a constraint is tried again at each structure sync: its bodies may have
      // arrived, or a rebuild of one of them dropped the constraint.
      if (!(*je)->constraint) MakeJoint(**je);
    }
    // A handler can get here by making a query while events are being sent; the entries those
    // events point at must then stay.
    if (dispatching == 0) graveyard.clear();
  }

  // Returns without a constraint while a body is not in the world or when the connected object is
  // destroyed. Otherwise one joint frame is written in both bodies' spaces, so that the two
  // coincide at the rest pose.
  void MakeJoint(JointEntry& je) {
    Joint* j = je.joint;
    auto* rbA = j->gameObject()->GetComponent<Rigidbody>();
    auto ia = rbA ? bodyOf.find(rbA) : bodyOf.end();
    if (ia == bodyOf.end()) return;
    Entry* a = ia->second;
    Entry* b = nullptr;
    if (j->connected) {
      if (j->connected->IsDestroyed()) return;
      auto* rbB = j->connected->GetComponent<Rigidbody>();
      auto ib = rbB ? bodyOf.find(rbB) : bodyOf.end();
      if (ib == bodyOf.end()) return;
      b = ib->second;
    }
    const JointDesc& d = j->settings;
    Pose pa = PoseOf(a->owner->transform);
    // The limits count from the rest pose: A's pose in B's space (or in the world) as the
    // template was built, not wherever the bones are now (a ragdoll starts in the pose of a death).
    if (!j->hasRestPose) {
      if (b) {
        Pose pb = PoseOf(b->owner->transform);
        // Undoes B's pose on A's: with B at x = 2 and A at x = 5, both unturned, the rest position
        // is 3.
        j->restRotation = glm::inverse(pb.q) * pa.q;
        j->restPosition = glm::inverse(pb.q) * (pa.p - pb.p);
      } else {
        j->restPosition = pa.p;
        j->restRotation = pa.q;
      }
      j->hasRestPose = true;
    }
    btTransform rest = Bt(j->restPosition, glm::normalize(j->restRotation));
    // The joint's frame in A's space: X along the axis, Y along the swing axis made normal to it.
    glm::vec3 x = glm::normalize(d.axis);
    glm::vec3 y = d.swingAxis - x * glm::dot(d.swingAxis, x);
    // The swing axis was zero or parallel to the joint axis, so another normal is made: Y with its
    // part along the axis removed, or X when the axis lies within about 26 degrees of Y. The axis
    // (1, 0, 0) gives (0, 1, 0).
    if (glm::length(y) < 1e-4f) y = std::abs(x.y) < 0.9f ? glm::vec3(0, 1, 0) - x * x.y : glm::vec3(1, 0, 0) - x * x.x;
    y = glm::normalize(y);
    glm::vec3 z = glm::cross(x, y);
    // Frames in each body's own space (bodies turn about their centres of mass).
    auto frames = [&](const btMatrix3x3& basis, btTransform* fa, btTransform* fb) {
      // The anchor takes A's world scale because the body itself has none; the rest pose then
      // carries the frame from A's space to B's.
      btTransform inA(basis, Bt(d.anchor * pa.s));
      btTransform inB = rest * inA;
      *fa = btTransform(btMatrix3x3::getIdentity(), Bt(-a->center)) * inA;
      *fb = b ? btTransform(btMatrix3x3::getIdentity(), Bt(-b->center)) * inB : inB;
    };
    // Bullet's fixed body sits at the world's origin, so without B the second frame is simply a
    // world frame.
    btRigidBody& bodyB = b ? *b->body : btTypedConstraint::getFixedBody();
    constexpr float kDeg = 3.14159265f / 180.0f;
    std::unique_ptr<btTypedConstraint> c;
    btTransform fa, fb;
    if (d.type == JointDesc::Type::Hinge) {
      // Bullet's hinge turns about the frame's Z: use (Y, Z, X) so it turns about the axis.
      frames(btMatrix3x3(y.x, z.x, x.x, y.y, z.y, x.y, y.z, z.z, x.z), &fa, &fb);
      auto h = std::make_unique<btHingeConstraint>(*a->body, bodyB, fa, fb);
      h->setLimit(d.lowerLimit * kDeg, d.upperLimit * kDeg);
      c = std::move(h);
    } else {
      frames(btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z), &fa, &fb);
      auto ct = std::make_unique<btConeTwistConstraint>(*a->body, bodyB, fa, fb);
      // Bullet takes the span about the frame's Z first and the one about Y second, so swing1
      // limits the turn about the swing axis. The floor of 0.01 rad, about 0.57 degrees, keeps the
      // spans above zero.
      ct->setLimit(std::max(0.01f, d.swing2 * kDeg), std::max(0.01f, d.swing1 * kDeg), std::max(0.01f, d.twist * kDeg));
      c = std::move(ct);
    }
    // The second argument asks Bullet to disable collision between the linked bodies, hence the
    // negation.
    world.addConstraint(c.get(), !d.enableCollision);
    a->body->activate(true);
    if (b) b->body->activate(true);
    je.constraint = std::move(c);
    je.a = a;
    je.b = b;
  }

  // Reads what code changed on the objects: moved colliders, moved kinematic bodies, teleported
  // dynamic bodies, new velocities, layers and settings.
  void SyncObjects() {
    std::vector<Entry*> relayer;
    for (auto& ep : entries) {
      Entry& e = *ep;
      if (e.owner->layer != e.layer) relayer.push_back(&e);
      Pose pose = PoseOf(e.owner->transform);
      // A pose that is not finite would spoil the broadphase, so the object stays where it last
      // was.
      if (!Finite(pose.p)) continue;
      if (e.kind != Entry::Kind::Body) {
        if (!Near(pose, e.syncedPos, e.syncedRot)) {
          e.syncedPos = pose.p;
          e.syncedRot = pose.q;
          e.obj->setWorldTransform(Bt(pose.p + pose.q * e.center, pose.q));
          // Queries between steps search the broadphase's boxes, so the box has to follow the pose
          // now and not at the next step.
          world.updateSingleAabb(e.obj.get());
        }
        continue;
      }
      Rigidbody* rb = e.rb;
      if (e.kinematic) {
        if (!Near(pose, e.syncedPos, e.syncedRot)) {
          e.syncedPos = pose.p;
          e.syncedRot = pose.q;
          // Bullet's interpolation pose is left alone here: it still tells where the body stood at
          // the last step, and both Bullet's velocity for the body and KinematicStepMotion come
          // from the difference.
          e.body->setWorldTransform(Bt(pose.p + pose.q * e.center, pose.q));
          world.updateSingleAabb(e.obj.get());
        }
        continue;
      }
      if (!Near(pose, e.syncedPos, e.syncedRot)) {  // code put the body somewhere else
        // Previous and current pose both jump, so Interpolate does not smear the teleport over the
        // way between.
        e.syncedPos = e.prevPos = e.curPos = pose.p;
        e.syncedRot = e.prevRot = e.curRot = pose.q;
        btTransform t = Bt(pose.p + pose.q * e.center, pose.q);
        e.body->setWorldTransform(t);
        // Bullet's box for a dynamic body covers its interpolation pose too, and would stretch
        // over the whole jump if that stayed behind.
        e.body->setInterpolationWorldTransform(t);
        e.body->activate(true);
        world.updateSingleAabb(e.obj.get());
      }
      // An exact compare works because the component and writtenVel are given the same value
      // whenever the world writes them. A velocity that is not finite is not handed on.
      if (rb->velocity != e.writtenVel && Finite(rb->velocity)) {
        e.body->setLinearVelocity(Bt(rb->velocity));
        e.writtenVel = rb->velocity;
        e.body->activate(true);
      }
      if (rb->angularVelocity != e.writtenAngVel && Finite(rb->angularVelocity)) {
        e.body->setAngularVelocity(Bt(rb->angularVelocity));
        e.writtenAngVel = rb->angularVelocity;
        e.body->activate(true);
      }
    }
    // Runs after the loop, so the objects go back into the broadphase at their updated poses.
    for (Entry* e : relayer) {
      RemoveFromWorld(*e);
      e->layer = e->owner->layer;
      AddToWorld(*e);
    }
  }

  // Entries whose colliders changed shape (size, centre, trigger, scale) are built again.
  void CheckShapes() {
    std::vector<Entry*> changed;
    for (auto& ep : entries) {
      Entry& e = *ep;
      bool diff = false;
      if (e.kind != Entry::Kind::Body) {
        diff = e.keys.empty() || !SameKey(e.keys[0], KeyOf(e.collider));
      } else {
        // Slots cleared by Unregister are skipped, as that body is already due for a rebuild.
        for (size_t i = 0; i < e.colliders.size() && !diff; ++i)
          diff = e.colliders[i] && !SameKey(e.keys[i], KeyOf(e.colliders[i]));
      }
      if (diff) changed.push_back(&e);
    }
    for (Entry* e : changed) Kill(e);
    if (!changed.empty()) structureDirty = true;
  }

  // Queries pass false and share one sync per frame and step. A transform that code moves after
  // that sync is not seen by later queries of the same frame until a structure change, a Step or
  // the public Sync brings a new one.
  void Sync(bool force) {
    if (!force && !structureDirty && syncedFrame == Time::frameCount && syncedStep == steps) return;
    // Shapes come first, since killing a changed entry sets structureDirty and SyncStructure then
    // builds it again. SyncObjects comes last, so it finds the new entries too.
    CheckShapes();
    for (auto& [rb, e] : bodyOf)
      if (rb->isKinematic != e->kinematic) structureDirty = true;
    SyncStructure();
    SyncObjects();
    syncedFrame = Time::frameCount;
    syncedStep = steps;
  }

  void ApplyForces(float dt) {
    for (auto& ep : entries) {
      Entry& e = *ep;
      if (e.kind != Entry::Kind::Body || e.kinematic) continue;
      Rigidbody* rb = e.rb;
      if (rb->isKinematic != e.kinematic) continue;
      ApplySettings(e, dt);
      float m = e.body->getInvMass() > 0 ? 1.0f / e.body->getInvMass() : 0.0f;
      glm::vec3 dv = rb->deltaV_ + rb->accel_ * dt;
      // 10 N on 2 kg over 0.02 s adds 10 * 0.02 / 2 = 0.1 m/s, the same as an impulse of 0.2. The
      // mass-free sums above skip the division.
      if (m > 0) dv += (rb->impulse_ + rb->force_ * dt) / m;
      glm::vec3 lf = Gl(e.body->getLinearFactor());
      dv *= lf;
      // A body that nothing pushed must not be activated here, or it could never fall asleep.
      if (Finite(dv) && dv != glm::vec3(0)) {
        e.body->setLinearVelocity(e.body->getLinearVelocity() + Bt(dv));
        e.body->activate(true);
      }
      btVector3 ti = Bt(rb->torqueImpulse_ + rb->torque_ * dt);
      glm::vec3 dw = rb->deltaW_ + rb->angAccel_ * dt;
      // Torque goes through the inverse inertia in world axes; the mass-free part is added as it
      // is.
      btVector3 w = e.body->getInvInertiaTensorWorld() * ti + Bt(dw);
      w *= e.body->getAngularFactor();
      if (std::isfinite(w.x() + w.y() + w.z()) && !w.fuzzyZero()) {
        e.body->setAngularVelocity(ClampSpin(e.body->getAngularVelocity() + w));
        e.body->activate(true);
      }
      rb->force_ = rb->impulse_ = rb->torque_ = rb->torqueImpulse_ = glm::vec3(0);
      rb->accel_ = rb->deltaV_ = rb->angAccel_ = rb->deltaW_ = glm::vec3(0);
      // Sleep comes after the forces and discards the velocity they just added. A wake requested
      // in the same step comes later still and wins.
      if (rb->sleepRequested_) e.body->setActivationState(ISLAND_SLEEPING), e.body->setLinearVelocity(btVector3(0, 0, 0)),
          e.body->setAngularVelocity(btVector3(0, 0, 0));
      if (rb->wakeRequested_) e.body->activate(true);
      rb->sleepRequested_ = rb->wakeRequested_ = false;
    }
  }

  // Spin is limited as game physics usually is: a hard push on a light bone would otherwise
  // spin it faster than the joints can hold it.
  static constexpr float kMaxSpin = 50.0f;  // rad/s
  // Shortens the vector and keeps its axis: (0, 200, 0) becomes (0, 50, 0).
  static btVector3 ClampSpin(const btVector3& w) {
    float l = w.length();
    return l > kMaxSpin ? w * (kMaxSpin / l) : w;
  }

  static int Depth(const Entry* e) {
    int d = 0;
    for (const Transform* t = e->owner->transform.parent(); t; t = t->parent()) ++d;
    return d;
  }

  // Writes each pose to its object. Bodies inside bodies (a ragdoll's bones) are written parents
  // first, and every pose is read back only after all are written, so that moving a parent is
  // not mistaken for code moving its children.
  template <typename PoseFn>
  void WritePoses(std::vector<Entry*>& list, PoseFn pose) {
    if (list.size() > 1) {
      std::vector<std::pair<int, Entry*>> byDepth;
      for (Entry* e : list) byDepth.emplace_back(Depth(e), e);
      std::stable_sort(byDepth.begin(), byDepth.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (size_t i = 0; i < list.size(); ++i) list[i] = byDepth[i].second;
    }
    for (Entry* e : list) {
      glm::vec3 p;
      glm::quat q;
      pose(*e, &p, &q);
      e->owner->transform.SetPosition(p);
      e->owner->transform.SetRotation(q);
    }
    for (Entry* e : list) {
      // Read back instead of copied from the pose just written: the way through the parents'
      // transforms can round it, and SyncObjects compares with what the transform returns.
      Pose now = PoseOf(e->owner->transform);
      e->syncedPos = now.p;
      e->syncedRot = now.q;
    }
  }

  void WriteBack() {
    std::vector<Entry*> moved;
    for (auto& ep : entries) {
      Entry& e = *ep;
      if (e.kind != Entry::Kind::Body) continue;
      if (e.kinematic) {
        e.rb->sleeping_ = false;
        continue;
      }
      const btTransform& t = e.body->getWorldTransform();
      glm::quat q = glm::normalize(Gl(t.getRotation()));
      // Goes from the centre of mass back to the object's origin: with center (0, 1, 0), no
      // rotation and Bullet's origin at y = 5, the object is at y = 4.
      glm::vec3 p = Gl(t.getOrigin()) - q * e.center;
      if (!Finite(p) || !std::isfinite(q.w)) {  // never hand a broken pose to the scene: put the body back
        e.body->setWorldTransform(Bt(e.curPos + e.curRot * e.center, e.curRot));
        e.body->setLinearVelocity(btVector3(0, 0, 0));
        e.body->setAngularVelocity(btVector3(0, 0, 0));
        continue;
      }
      // Contacts and joints can raise the spin during the step, after the limit in ApplyForces, so
      // it is held again before it is written out.
      if (e.body->getAngularVelocity().length() > kMaxSpin) e.body->setAngularVelocity(ClampSpin(e.body->getAngularVelocity()));
      e.prevPos = e.curPos;
      e.prevRot = e.curRot;
      e.curPos = p;
      e.curRot = q;
      e.writtenVel = e.rb->velocity = Gl(e.body->getLinearVelocity());
      e.writtenAngVel = e.rb->angularVelocity = Gl(e.body->getAngularVelocity());
      e.rb->sleeping_ = !e.body->isActive();
      moved.push_back(&e);
    }
    WritePoses(moved, [](Entry& e, glm::vec3* p, glm::quat* q) { *p = e.curPos, *q = e.curRot; });
  }

  struct Event {
    Entry* a;
    Entry* b;
    bool enter;  // else stay; exits are separate
    bool trigger;
    int childA = -1, childB = -1;
    std::vector<ContactPoint> contacts;  // normals towards A
  };

  // Joins the step's contacts into one event for each pair of entries and compares the pairs with
  // those of the step before to tell enter, stay and exit. Handlers are called last, since they
  // may disable or destroy the objects involved.
  void CollectAndSendEvents() {
    std::map<PairKey, Event> now;
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      int pts = m->getNumContacts();
      if (pts == 0) continue;
      auto* a = static_cast<Entry*>(m->getBody0()->getUserPointer());
      auto* b = static_cast<Entry*>(m->getBody1()->getUserPointer());
      if (!a || !b || a->dead || b->dead) continue;
      bool swapped = b < a;
      if (swapped) std::swap(a, b);
      Event* ev = nullptr;
      for (int k = 0; k < pts; ++k) {
        const btManifoldPoint& cp = m->getContactPoint(k);
        // Bullet keeps points that are slightly apart. Up to 1 cm still counts as touching, so a
        // resting body with a gap of 5 mm keeps its pair.
        if (cp.getDistance() > 0.01f) continue;
        if (!ev) {
          // Bullet can hold several manifolds for one pair, as with compound bodies; they end up
          // in the same event.
          auto [it, fresh] = now.try_emplace(PairKey{a, b}, Event{a, b, false, false});
          ev = &it->second;
          if (fresh) {
            ev->trigger = a->kind == Entry::Kind::Trigger || b->kind == Entry::Kind::Trigger;
            ev->enter = !touching.count(PairKey{a, b});
          }
        }
        // Bullet's normal points from body 1 to body 0.
        glm::vec3 nrm = Gl(cp.m_normalWorldOnB);
        if (swapped) nrm = -nrm;
        if (ev->childA < 0) {
          ev->childA = swapped ? cp.m_index1 : cp.m_index0;
          ev->childB = swapped ? cp.m_index0 : cp.m_index1;
        }
        if (ev->contacts.size() < 8) ev->contacts.push_back({Gl(swapped ? cp.getPositionWorldOnB() : cp.getPositionWorldOnA()), nrm, cp.getDistance()});
      }
    }
    std::vector<PairKey> exits;
    for (const PairKey& k : touching)
      if (!now.count(k)) exits.push_back(k);
    // Replaced before the handlers run, so that a Kill from inside a handler erases its pairs from
    // the new set.
    touching.clear();
    for (auto& [k, ev] : now) touching.insert(k);

    ++dispatching;
    for (auto& [k, ev] : now) Send(ev, ev.enter ? 0 : 1);
    for (const PairKey& k : exits) {
      // An ended contact has no points and no child numbers: contacts stays empty and ColliderAt
      // gives a body's first collider.
      Event ev{k.a, k.b, false, k.a->kind == Entry::Kind::Trigger || k.b->kind == Entry::Kind::Trigger};
      Send(ev, 2);
    }
    --dispatching;
  }

  // Checked again for each delivery, because a handler called earlier in the round may have killed
  // or deactivated either side.
  static bool Live(const Entry* e) {
    if (e->dead) return false;
    GameObject* o = e->owner;
    return o && !o->IsDestroyed() && o->activeInHierarchy();
  }

  // PHASE 0 enter, 1 stay, 2 exit.
  void Send(const Event& ev, int phase) {
    // Tells SELF about OTHER. The stored normals point towards A, so the call for B flips them.
    auto deliver = [&](Entry* self, Entry* other, int selfChild, int otherChild, bool flip) {
      if (!Live(self) || !Live(other)) return;
      GameObject* go = self->owner;
      Collider* otherCol = other->ColliderAt(otherChild);
      if (ev.trigger) {
        // Goes by index and reads the size each time round, because a handler may add a component
        // and make the vector grow.
        for (size_t i = 0; i < go->components().size(); ++i) {
          Component* c = go->components()[i].get();
          if (!c->isActiveAndEnabled() || self->dead || other->dead) continue;
          if (phase == 0) c->OnTriggerEnter(otherCol);
          else if (phase == 1) c->OnTriggerStay(otherCol);
          else c->OnTriggerExit(otherCol);
        }
        return;
      }
      if (self->kind != Entry::Kind::Body && other->kind != Entry::Kind::Body) return;
      Collision col;
      col.gameObject = other->owner;
      col.collider = otherCol;
      col.rigidbody = other->rb;
      col.thisCollider = self->ColliderAt(selfChild);
      glm::vec3 va = self->body ? Gl(self->body->getLinearVelocity()) : glm::vec3(0);
      glm::vec3 vb = other->body ? Gl(other->body->getLinearVelocity()) : glm::vec3(0);
      // Taken after the step, so it is the speed left once the solver has answered the contact,
      // not the speed of the impact.
      col.relativeVelocity = va - vb;
      col.contacts = ev.contacts;
      if (flip)
        for (auto& p : col.contacts) p.normal = -p.normal;
      for (size_t i = 0; i < go->components().size(); ++i) {
        Component* c = go->components()[i].get();
        if (!c->isActiveAndEnabled() || self->dead || other->dead) continue;
        if (phase == 0) c->OnCollisionEnter(col);
        else if (phase == 1) c->OnCollisionStay(col);
        else c->OnCollisionExit(col);
      }
    };
    deliver(ev.a, ev.b, ev.childA, ev.childB, false);
    deliver(ev.b, ev.a, ev.childB, ev.childA, true);
  }

  // Does the filter let QUERY see object O?
  static bool Passes(const QueryFilter& f, const btCollisionObject* o) {
    auto* e = static_cast<const Entry*>(o->getUserPointer());
    if (!e || e->dead) return false;
    if (!(PhysicsLayers::Bit(e->layer) & f.layerMask)) return false;
    if (e->kind == Entry::Kind::Trigger && !f.hitTriggers) return false;
    // Drops triggers along with static colliders; kinematic bodies stay.
    if (f.skipStatic && e->kind != Entry::Kind::Body) return false;
    if (f.ignore && Ancestor(f.ignore, e->owner)) return false;
    if (f.accept && *f.accept && e->kind != Entry::Kind::Body && !(*f.accept)(e->collider)) return false;
    // The choice is made for a whole Bullet object, before it is known which child would be met.
    // So ACCEPT, like ignoreColliders below, acts on bodies with a single collider and lets bodies
    // of several through.
    if (f.accept && *f.accept && e->kind == Entry::Kind::Body && e->colliders.size() == 1 && !(*f.accept)(e->colliders[0]))
      return false;
    if (f.ignoreColliders) {
      for (const Collider* c : *f.ignoreColliders) {
        if (e->collider == c) return false;
        if (e->kind == Entry::Kind::Body && e->colliders.size() == 1 && e->colliders[0] == c) return false;
      }
    }
    return true;
  }

  static void Fill(RaycastHit* hit, const btCollisionObject* o, const glm::vec3& point, const glm::vec3& normal,
                   float distance, int part) {
    auto* e = static_cast<const Entry*>(o->getUserPointer());
    hit->point = point;
    hit->normal = normal;
    hit->distance = distance;
    hit->rigidbody = e->rb;
    hit->collider = e->ColliderAt(part);
    hit->triangleIndex = -1;
    hit->submeshIndex = -1;
    const Shape* sh = e->MeshShapeAt(part);
    // PART counts as a triangle where MeshShapeAt can name the mesh; otherwise both indices stay
    // -1.
    if (sh && sh->mesh && part >= 0) {
      hit->triangleIndex = part;
      hit->submeshIndex = sh->SubmeshOf(part);
    }
  }

  // Collects hits for Raycast and RaycastAll. Bullet shortens the ray to the fraction returned:
  // giving back the hit's own fraction discards what lies farther, and giving back the old one
  // lets the search go on.
  struct RayAll : btCollisionWorld::RayResultCallback {
    const QueryFilter& f;
    btVector3 from, to;
    struct H {
      const btCollisionObject* o;
      float fraction;
      btVector3 normal;
      int part;
    };
    std::vector<H> hits;
    bool closestOnly;
    RayAll(const QueryFilter& filter, const btVector3& a, const btVector3& b, bool closest)
        : f(filter), from(a), to(b), closestOnly(closest) {
      m_flags = filter.hitBackFaces ? 0u : unsigned(btTriangleRaycastCallback::kF_FilterBackfaces);
    }
    bool needsCollision(btBroadphaseProxy* p) const override {
      return Passes(f, static_cast<const btCollisionObject*>(p->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      const btCollisionObject* o = r.m_collisionObject;
      auto* e = static_cast<const Entry*>(o->getUserPointer());
      int part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      // A mesh on a static collider has no inside, so a hit at the very start of the ray is kept
      // for it.
      bool convex = e->shapes.empty() || !e->shapes[0].mesh || e->kind == Entry::Kind::Body;
      // A ray that starts inside a solid does not hit it (the camera sits inside its body).
      if (convex && r.m_hitFraction <= 1e-6f) return m_closestHitFraction;
      btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : o->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      if (closestOnly) {
        hits.assign(1, H{o, float(r.m_hitFraction), n, part});
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = o;
        return r.m_hitFraction;
      }
      // One hit is kept for each object, the nearest: a ray that crosses the same map mesh three
      // times gives one result.
      auto it = std::find_if(hits.begin(), hits.end(), [&](const H& h) { return h.o == o; });
      if (it == hits.end()) hits.push_back(H{o, float(r.m_hitFraction), n, part});
      else if (r.m_hitFraction < it->fraction) *it = H{o, float(r.m_hitFraction), n, part};
      m_collisionObject = o;
      return m_closestHitFraction;
    }
  };

  struct SweepAll : btCollisionWorld::ConvexResultCallback {
    const QueryFilter& f;
    btVector3 dir;
    struct H {
      const btCollisionObject* o;
      float fraction;
      btVector3 point, normal;
      int part;
    };
    std::vector<H> hits;
    bool closestOnly;
    SweepAll(const QueryFilter& filter, const btVector3& d, bool closest) : f(filter), dir(d), closestOnly(closest) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
      return Passes(f, static_cast<const btCollisionObject*>(p->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
      const btCollisionObject* o = r.m_hitCollisionObject;
      btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : o->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      // With DIR (1, 0, 0) a floor's normal (0, 1, 0) gives 0 and is ignored, so a shape resting
      // on the floor can slide; a wall's (-1, 0, 0) gives -1 and is a hit.
      if (n.dot(dir) > -1e-3f) return m_closestHitFraction;  // moving away from it or along it
      int part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      H h{o, float(r.m_hitFraction), r.m_hitPointLocal, n, part};
      if (closestOnly) {
        hits.assign(1, h);
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
      }
      auto it = std::find_if(hits.begin(), hits.end(), [&](const H& x) { return x.o == o; });
      if (it == hits.end()) hits.push_back(h);
      else if (h.fraction < it->fraction) *it = h;
      return m_closestHitFraction;
    }
  };

  // Gathers one overlap for each object met, with the normal and depth of its deepest point. Found
  // and objs run in parallel, index by index.
  struct Contacts : btCollisionWorld::ContactResultCallback {
    const QueryFilter& f;
    const btCollisionObject* self;
    std::vector<Overlap> found;
    std::vector<const btCollisionObject*> objs;
    Contacts(const QueryFilter& filter, const btCollisionObject* s) : f(filter), self(s) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
      return Passes(f, static_cast<const btCollisionObject*>(p->m_clientObject));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
      bool selfIs0 = w0->getCollisionObject() == self;
      const btCollisionObject* o = selfIs0 ? w1->getCollisionObject() : w0->getCollisionObject();
      int part = selfIs0 ? index1 : index0;
      float depth = -cp.getDistance();
      // Bullet also reports points that are still apart; those are no overlap. An exact touch,
      // with depth 0, counts.
      if (depth < 0) return 0;
      glm::vec3 n = Gl(cp.m_normalWorldOnB);
      // The normal has to point out of the obstacle towards the probe, the way to get free;
      // Bullet's points towards its first object.
      if (!selfIs0) n = -n;
      auto* e = static_cast<const Entry*>(o->getUserPointer());
      auto it = std::find(objs.begin(), objs.end(), o);
      if (it == objs.end()) {
        objs.push_back(o);
        found.push_back(Overlap{e->ColliderAt(part), e->rb, n, depth});
      } else {
        Overlap& ov = found[static_cast<size_t>(it - objs.begin())];
        if (depth > ov.depth) ov.normal = n, ov.depth = depth;
      }
      return 0;
    }
  };

  int OverlapShape(btCollisionShape* shape, const btTransform& at, Overlap* out, int maxOut, const QueryFilter& f) {
    Sync(false);
    // The probe is not added to the world and has no Entry, so other queries cannot meet it.
    btCollisionObject probe;
    probe.setCollisionShape(shape);
    probe.setWorldTransform(at);
    Contacts cb(f, &probe);
    world.contactTest(&probe, cb);
    // Deepest first, so a caller with little room keeps what matters most.
    std::vector<size_t> order(cb.found.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return cb.found[a].depth > cb.found[b].depth; });
    int n = 0;
    for (size_t i : order) {
      if (n >= maxOut) break;
      // Without a direction a caller could not move out of the overlap, and the normalise below
      // would divide by zero.
      if (glm::length(cb.found[i].normal) < 1e-6f) continue;
      out[n] = cb.found[i];
      out[n].normal = glm::normalize(out[n].normal);
      ++n;
    }
    return n;
  }

  // Shared by the sphere and capsule casts. DIR may have any length, as MAXDISTANCE alone sets the
  // reach. Returns the number of hits, nearest first, and 0 for input that is not finite, a zero
  // direction or a distance that is not positive.
  int Sweep(btConvexShape* shape, const glm::vec3& origin, const glm::quat& rot, const glm::vec3& dir, float maxDistance,
            RaycastHit* hits, int maxHits, const QueryFilter& f, bool closest) {
    if (!Finite(origin) || !Finite(dir) || !Finite(maxDistance) || maxDistance <= 0 || maxHits <= 0) return 0;
    float len = glm::length(dir);
    if (len < 1e-8f) return 0;
    glm::vec3 d = dir / len;
    Sync(false);
    btTransform from = Bt(origin, rot), to = Bt(origin + d * maxDistance, rot);
    SweepAll cb(f, Bt(d), closest);
    world.convexSweepTest(shape, from, to, cb, 0.0f);
    std::sort(cb.hits.begin(), cb.hits.end(), [](const auto& a, const auto& b) { return a.fraction < b.fraction; });
    int n = 0;
    for (const auto& h : cb.hits) {
      if (n >= maxHits) break;
      glm::vec3 nrm = Gl(h.normal);
      float l = glm::length(nrm);
      // A fraction of 0.25 over 4 m is a distance of 1 m. Without a usable normal from Bullet the
      // hit faces straight back along the sweep.
      Fill(&hits[n], h.o, Gl(h.point), l > 1e-6f ? nrm / l : -d, h.fraction * maxDistance, h.part);
      ++n;
    }
    return n;
  }
};

// --- Components ------------------------------------------------------------------------------

Rigidbody* Collider::attachedRigidbody() const {
  // Asks the components themselves, while Impl::AttachedBody goes by registration, so the answer
  // does not wait for a sync.
  if (!gameObject()) return nullptr;
  for (const Transform* t = &gameObject()->transform; t; t = t->parent())
    if (auto* rb = t->gameObject->GetComponent<Rigidbody>())
      if (rb->isActiveAndEnabled()) return rb;
  return nullptr;
}
void Collider::OnEnable() { PhysicsWorld::Current().Register(this); }
void Collider::OnDisable() { PhysicsWorld::Current().Unregister(this); }
void Rigidbody::OnEnable() { PhysicsWorld::Current().Register(this); }
void Rigidbody::OnDisable() { PhysicsWorld::Current().Unregister(this); }
void Joint::OnEnable() { PhysicsWorld::Current().Register(this); }
void Joint::OnDisable() { PhysicsWorld::Current().Unregister(this); }

// Adds to one of four sums that ApplyForces uses and clears, so calls between two steps add up. A
// force that is not finite is dropped, since it would spoil the whole sum.
void Rigidbody::AddForce(const glm::vec3& f, ForceMode mode) {
  if (!Finite(f)) return;
  switch (mode) {
    case ForceMode::Force: force_ += f; break;
    case ForceMode::Acceleration: accel_ += f; break;
    case ForceMode::Impulse: impulse_ += f; break;
    case ForceMode::VelocityChange: deltaV_ += f; break;
  }
}

void Rigidbody::AddTorque(const glm::vec3& t, ForceMode mode) {
  if (!Finite(t)) return;
  switch (mode) {
    case ForceMode::Force: torque_ += t; break;
    case ForceMode::Acceleration: angAccel_ += t; break;
    case ForceMode::Impulse: torqueImpulse_ += t; break;
    case ForceMode::VelocityChange: deltaW_ += t; break;
  }
}

void Rigidbody::FreezeHorizontalAndRotation() {
  freezePosition = {true, false, true};
  freezeRotation = glm::bvec3(true);
}

GameObject* RaycastHit::gameObject() const {
  // The body comes first: a hit on a child's collider names the body's object and not the child.
  if (rigidbody) return rigidbody->gameObject();
  return collider ? collider->gameObject() : nullptr;
}

Transform* RaycastHit::transform() const {
  GameObject* g = gameObject();
  return g ? &g->transform : nullptr;
}

// --- The world -------------------------------------------------------------------------------

PhysicsWorld& PhysicsWorld::Current() {
  static PhysicsWorld world;
  return world;
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

glm::vec3 PhysicsWorld::gravity() const { return Gl(impl_->world.getGravity()); }

void PhysicsWorld::SetGravity(const glm::vec3& g) {
  if (!Finite(g)) return;
  impl_->world.setGravity(Bt(g));
  // Bodies are set up to ignore the world's gravity, so the new value is handed on here. Sleeping
  // ones are woken, as they would not start to fall by themselves.
  for (auto& e : impl_->entries)
    if (e->body && !e->kinematic) {
      e->body->setGravity(e->rb->useGravity ? Bt(g) : btVector3(0, 0, 0));
      e->body->activate(true);
    }
}

void PhysicsWorld::Register(Collider* c) {
  // A collider registered twice is listed once. Nothing is built yet: the next sync does that, so
  // a scene full of registrations costs one pass.
  if (std::find(impl_->colliders.begin(), impl_->colliders.end(), c) == impl_->colliders.end()) impl_->colliders.push_back(c);
  impl_->structureDirty = true;
}

void PhysicsWorld::Unregister(Collider* c) {
  std::erase(impl_->colliders, c);
  auto it = impl_->staticOf.find(c);
  // The component may be about to be destroyed, so its entry leaves at once and does not wait for
  // a sync.
  if (it != impl_->staticOf.end()) impl_->Kill(it->second);
  // A body that held it is rebuilt without it; until then it must not point at it.
  for (auto& e : impl_->entries)
    if (e->kind == Entry::Kind::Body && std::find(e->colliders.begin(), e->colliders.end(), c) != e->colliders.end()) {
      for (auto& p : e->colliders)
        if (p == c) p = nullptr;
    }
  impl_->structureDirty = true;
}

void PhysicsWorld::Register(Rigidbody* b) {
  if (std::find(impl_->bodies.begin(), impl_->bodies.end(), b) == impl_->bodies.end()) impl_->bodies.push_back(b);
  impl_->structureDirty = true;
}

void PhysicsWorld::Unregister(Rigidbody* b) {
  std::erase(impl_->bodies, b);
  auto it = impl_->bodyOf.find(b);
  // The colliders it held leave the world with it; the next structure sync gives them to a body
  // further up or makes them static.
  if (it != impl_->bodyOf.end()) impl_->Kill(it->second);
  impl_->structureDirty = true;
}

void PhysicsWorld::Register(Joint* j) {
  if (std::find(impl_->joints.begin(), impl_->joints.end(), j) == impl_->joints.end()) impl_->joints.push_back(j);
  impl_->structureDirty = true;
}

void PhysicsWorld::Unregister(Joint* j) {
  std::erase(impl_->joints, j);
  for (auto it = impl_->jointEntries.begin(); it != impl_->jointEntries.end(); ++it)
    if ((*it)->joint == j) {
      // The entry points at the joint, so the constraint and the entry both go now.
      if ((*it)->constraint) impl_->world.removeConstraint((*it)->constraint.get());
      impl_->jointEntries.erase(it);
      break;
    }
}

void PhysicsWorld::Sync() { impl_->Sync(true); }

void PhysicsWorld::Step(float dt) {
  // Written as !(dt > 0) so that NaN is refused along with zero and negative times.
  if (!(dt > 0) || !Finite(dt)) return;
  Impl& m = *impl_;
  m.lastDt = dt;
  m.Sync(true);
  m.ApplyForces(dt);
  // With 0 sub-steps Bullet makes a single step of exactly DT, which the damping and force sums
  // above were computed for.
  m.world.stepSimulation(dt, 0, dt);
  ++m.steps;
  // Comes before the events, so handlers read the poses and velocities from after the step.
  m.WriteBack();
  m.CollectAndSendEvents();
  if (m.structureDirty) m.SyncStructure();
  if (m.dispatching == 0) m.graveyard.clear();
}

void PhysicsWorld::Interpolate(float alpha) {
  // With ALPHA 0.25 a body that went from x = 0 to x = 1 in the last step is drawn at 0.25. An
  // ALPHA that is not finite counts as 1, the newest pose.
  alpha = std::clamp(Finite(alpha) ? alpha : 1.0f, 0.0f, 1.0f);
  std::vector<Entry*> drawn;
  for (auto& ep : impl_->entries)
    if (ep->kind == Entry::Kind::Body && !ep->kinematic && ep->rb->interpolate) drawn.push_back(ep.get());
  // The drawn pose is not a move by code: the next step goes on from the simulated one.
  impl_->WritePoses(drawn, [alpha](Entry& e, glm::vec3* p, glm::quat* q) {
    *p = glm::mix(e.prevPos, e.curPos, alpha);
    *q = glm::slerp(e.prevRot, e.curRot, alpha);
  });
}

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& dir, float maxDistance, RaycastHit* hit,
                           const QueryFilter& filter) {
  RaycastHit tmp;
  bool found = false;
  if (!Finite(origin) || !Finite(dir) || !Finite(maxDistance) || maxDistance <= 0) return false;
  float len = glm::length(dir);
  if (len < 1e-8f) return false;
  glm::vec3 d = dir / len;
  impl_->Sync(false);
  btVector3 from = Bt(origin), to = Bt(origin + d * maxDistance);
  Impl::RayAll cb(filter, from, to, true);
  impl_->world.rayTest(from, to, cb);
  if (!cb.hits.empty()) {
    const auto& h = cb.hits[0];
    glm::vec3 n = glm::normalize(Gl(h.normal));
    Impl::Fill(&tmp, h.o, origin + d * (h.fraction * maxDistance), n, h.fraction * maxDistance, h.part);
    found = true;
  }
  // HIT may be null, and it is left untouched when nothing was met.
  if (found && hit) *hit = tmp;
  return found;
}

int PhysicsWorld::RaycastAll(const glm::vec3& origin, const glm::vec3& dir, float maxDistance, RaycastHit* hits,
                             int maxHits, const QueryFilter& filter) {
  if (!Finite(origin) || !Finite(dir) || !Finite(maxDistance) || maxDistance <= 0 || maxHits <= 0) return 0;
  float len = glm::length(dir);
  if (len < 1e-8f) return 0;
  glm::vec3 d = dir / len;
  impl_->Sync(false);
  btVector3 from = Bt(origin), to = Bt(origin + d * maxDistance);
  Impl::RayAll cb(filter, from, to, false);
  impl_->world.rayTest(from, to, cb);
  // Sorted before the cut to MAXHITS, so the nearest hits are the ones kept.
  std::sort(cb.hits.begin(), cb.hits.end(), [](const auto& a, const auto& b) { return a.fraction < b.fraction; });
  int n = 0;
  for (const auto& h : cb.hits) {
    if (n >= maxHits) break;
    Impl::Fill(&hits[n], h.o, origin + d * (h.fraction * maxDistance), glm::normalize(Gl(h.normal)), h.fraction * maxDistance,
               h.part);
    ++n;
  }
  return n;
}

bool PhysicsWorld::Linecast(const glm::vec3& from, const glm::vec3& to, RaycastHit* hit, const QueryFilter& filter) {
  glm::vec3 d = to - from;
  float len = glm::length(d);
  if (!Finite(len) || len < 1e-6f) return false;
  // D is not a unit vector, but Raycast normalises it, and LEN ends the ray at TO.
  return Raycast(from, d, len, hit, filter);
}

bool PhysicsWorld::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& dir, float maxDistance,
                              RaycastHit* hit, const QueryFilter& filter) {
  if (!Finite(radius) || radius <= 0) return false;
  btSphereShape s(radius);
  RaycastHit tmp;
  int n = impl_->Sweep(&s, origin, glm::quat(1, 0, 0, 0), dir, maxDistance, &tmp, 1, filter, true);
  if (n && hit) *hit = tmp;
  return n > 0;
}

int PhysicsWorld::SphereCastAll(const glm::vec3& origin, float radius, const glm::vec3& dir, float maxDistance,
                                RaycastHit* hits, int maxHits, const QueryFilter& filter) {
  if (!Finite(radius) || radius <= 0 || maxHits <= 0 || !Finite(origin)) return 0;
  btSphereShape s(radius);
  // What the sphere already overlaps counts at distance 0 (a sweep cannot see it).
  std::vector<Overlap> ov(static_cast<size_t>(maxHits));
  int n = impl_->OverlapShape(&s, Bt(origin, glm::quat(1, 0, 0, 0)), ov.data(), maxHits, filter);
  std::vector<RaycastHit> out;
  for (int i = 0; i < n; ++i) {
    RaycastHit h;
    h.collider = ov[static_cast<size_t>(i)].collider;
    h.rigidbody = ov[static_cast<size_t>(i)].rigidbody;
    h.point = origin;
    h.normal = ov[static_cast<size_t>(i)].normal;
    h.distance = 0;
    out.push_back(h);
  }
  std::vector<RaycastHit> swept(static_cast<size_t>(maxHits));
  int m = impl_->Sweep(&s, origin, glm::quat(1, 0, 0, 0), dir, maxDistance, swept.data(), maxHits, filter, false);
  for (int i = 0; i < m; ++i) {
    const RaycastHit& h = swept[static_cast<size_t>(i)];
    // A collider already listed as overlapped keeps its entry at distance 0, even if the sweep
    // reports it again.
    bool dup = std::any_of(out.begin(), out.end(), [&](const RaycastHit& o) { return o.collider == h.collider; });
    if (!dup) out.push_back(h);
  }
  // Stable, so overlaps stay deepest first and ahead of a swept hit that is also at distance 0.
  std::stable_sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  int k = std::min(static_cast<int>(out.size()), maxHits);
  for (int i = 0; i < k; ++i) hits[i] = out[static_cast<size_t>(i)];
  return k;
}

namespace {
// An upright capsule between P0 and P1 as a Bullet shape and the pose that places it.
std::unique_ptr<btCapsuleShape> CapsuleBetween(const glm::vec3& p0, const glm::vec3& p1, float radius, btTransform* at) {
  glm::vec3 axis = p1 - p0;
  float len = glm::length(axis);
  glm::quat q(1, 0, 0, 0);
  // Bullet's capsule lies along Y, so Q turns Y onto the segment. Ends at y = 0.5 and 1.5 with
  // radius 0.5 give a straight part of 1, a centre at y = 1 and a total height of 2. Equal ends
  // need no turn and give a sphere.
  if (len > 1e-6f) q = glm::quat(glm::vec3(0, 1, 0), axis / len);
  *at = Bt((p0 + p1) * 0.5f, q);
  return std::make_unique<btCapsuleShape>(radius, len);
}
}  // namespace

bool PhysicsWorld::CapsuleCast(const glm::vec3& p0, const glm::vec3& p1, float radius, const glm::vec3& dir,
                               float maxDistance, RaycastHit* hit, const QueryFilter& filter) {
  if (!Finite(radius) || radius <= 0 || !Finite(p0) || !Finite(p1)) return false;
  btTransform at;
  auto shape = CapsuleBetween(p0, p1, radius, &at);
  RaycastHit tmp;
  int n = impl_->Sweep(shape.get(), Gl(at.getOrigin()), Gl(at.getRotation()), dir, maxDistance, &tmp, 1, filter, true);
  if (n && hit) *hit = tmp;
  return n > 0;
}

int PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, Overlap* out, int maxOut, const QueryFilter& filter) {
  if (!Finite(center) || !Finite(radius) || radius <= 0 || maxOut <= 0) return 0;
  btSphereShape s(radius);
  return impl_->OverlapShape(&s, Bt(center, glm::quat(1, 0, 0, 0)), out, maxOut, filter);
}

int PhysicsWorld::OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& rotation, Overlap* out,
                             int maxOut, const QueryFilter& filter) {
  if (!Finite(center) || !Finite(halfExtents) || maxOut <= 0) return 0;
  // Negative extents count as positive, and the floor of 0.1 mm keeps the box from being empty.
  btBoxShape b(Bt(glm::max(glm::abs(halfExtents), glm::vec3(1e-4f))));
  return impl_->OverlapShape(&b, Bt(center, glm::normalize(rotation)), out, maxOut, filter);
}

int PhysicsWorld::OverlapCapsule(const glm::vec3& p0, const glm::vec3& p1, float radius, Overlap* out, int maxOut,
                                 const QueryFilter& filter) {
  if (!Finite(p0) || !Finite(p1) || !Finite(radius) || radius <= 0 || maxOut <= 0) return 0;
  btTransform at;
  auto shape = CapsuleBetween(p0, p1, radius, &at);
  return impl_->OverlapShape(shape.get(), at, out, maxOut, filter);
}

glm::vec3 PhysicsWorld::PointVelocity(const Rigidbody* body, const glm::vec3& p) const {
  auto it = body ? impl_->bodyOf.find(body) : impl_->bodyOf.end();
  if (it == impl_->bodyOf.end()) return glm::vec3(0);
  Entry* e = it->second;
  if (e->kinematic) {
    float dt = impl_->lastDt > 0 ? impl_->lastDt : 0.02f;
    glm::mat4 m = KinematicStepMotion(body);
    // Where the body's latest motion takes P, divided by the step time: 0.1 m over 0.02 s is 5
    // m/s. On a turning body the result grows with the distance from the axis.
    return (glm::vec3(m * glm::vec4(p, 1.0f)) - p) / dt;
  }
  // Bullet wants the point relative to the centre of mass, and adds the part that comes from spin.
  return Gl(e->body->getVelocityInLocalPoint(Bt(p) - e->body->getCenterOfMassPosition()));
}

void PhysicsWorld::ApplyImpulseAt(Rigidbody* body, const glm::vec3& impulse, const glm::vec3& p) {
  if (!Finite(impulse) || !Finite(p)) return;
  auto it = body ? impl_->bodyOf.find(body) : impl_->bodyOf.end();
  if (it == impl_->bodyOf.end() || it->second->kinematic) return;
  Entry* e = it->second;
  // Takes effect at once, unlike AddForce, whose sums wait for the next step; a sleeping body is
  // woken so that it moves.
  e->body->activate(true);
  e->body->applyImpulse(Bt(impulse), Bt(p) - e->body->getCenterOfMassPosition());
  // The component and the written value change together, so SyncObjects does not take the
  // difference for a write by code.
  e->writtenVel = body->velocity = Gl(e->body->getLinearVelocity());
  e->writtenAngVel = body->angularVelocity = Gl(e->body->getAngularVelocity());
}

glm::mat4 PhysicsWorld::KinematicStepMotion(const Rigidbody* body) const {
  auto it = body ? impl_->bodyOf.find(body) : impl_->bodyOf.end();
  if (it == impl_->bodyOf.end() || !it->second->kinematic) return glm::mat4(1.0f);
  Entry* e = it->second;
  // From the pose the world last stepped with to where code has put the body since.
  btTransform before = e->body->getInterpolationWorldTransform();
  Pose now = PoseOf(e->owner->transform);
  glm::quat qb = Gl(before.getRotation());
  glm::vec3 pb = Gl(before.getOrigin()) - qb * e->center;
  glm::mat4 mb = glm::translate(glm::mat4(1.0f), pb) * glm::mat4_cast(qb);
  glm::mat4 mn = glm::translate(glm::mat4(1.0f), now.p) * glm::mat4_cast(now.q);
  // Undoes the old pose and applies the new one, so the matrix takes a world point riding on the
  // body to its new place: a move from x = 1 to x = 1.5 takes a point at x = 2 to 2.5.
  return mn * glm::inverse(mb);
}

int PhysicsWorld::objectCount() const {
  // Synced first, so components registered since the last step are counted.
  impl_->Sync(false);
  return impl_->world.getNumCollisionObjects();
}

int PhysicsWorld::jointCount() const {
  impl_->Sync(false);
  // Counts constraints that exist in Bullet, so a joint still waiting for a body is left out.
  return impl_->world.getNumConstraints();
}

}  // namespace engine
