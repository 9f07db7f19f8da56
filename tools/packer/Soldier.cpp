#include "tools/packer/Soldier.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "engine/scene/Transform.h"
#include "tools/packer/Model.h"
#include "tools/packer/Textures.h"

namespace packer {

using engine::AnimationClip;
using engine::ObjectTemplate;
using engine::TemplateNode;
using glm::quat;
using glm::vec3;

namespace {

// ------------------------------------------------------------------ palette

// Cells of the soldier's atlas (the weapon atlas's layout, other colours).
enum SoldierCell : int {
  kUniform = 0, kUniformDark = 1, kSkin = 2, kTeam = 3,
  kStrap = 4, kHair = 5, kTeamDark = 6, kBlack = 7,
  kTan = 8, kGearOlive = 9, kMetal = 10, kLens = 11,
  kCoat = 12, kPlate = 13, kEyeWhite = 14, kEyeDark = 15,
};

Palette SoldierPalette(int team) {
  Palette p;
  p.Set(kUniform, {108, 116, 94, 255});
  p.Set(kUniformDark, {76, 82, 68, 255});
  p.Set(kSkin, {214, 164, 126, 255});
  p.Set(kStrap, {88, 62, 40, 255});
  p.Set(kHair, {58, 40, 28, 255});
  p.Set(kBlack, {38, 40, 44, 255});
  p.Set(kTan, {164, 140, 98, 255});
  p.Set(kGearOlive, {104, 110, 70, 255});
  p.Set(kMetal, {120, 126, 134, 255});
  p.Set(kLens, {40, 52, 66, 255});
  p.Set(kCoat, {100, 110, 92, 255});
  p.Set(kPlate, {84, 90, 98, 255});
  p.Set(kEyeWhite, {236, 232, 224, 255});
  p.Set(kEyeDark, {30, 26, 24, 255});
  if (team == 0) {
    p.Set(kTeam, {216, 65, 47, 255});
    p.Set(kTeamDark, {140, 42, 31, 255});
  } else {
    p.Set(kTeam, {47, 111, 216, 255});
    p.Set(kTeamDark, {29, 63, 128, 255});
  }
  return p;
}

// ------------------------------------------------------------------ skeleton

enum BoneId : int {
  kBip, kPelvis, kSpine, kSpine1, kNeck, kHead,
  kLClav, kLUpper, kLFore, kLHand,
  kRClav, kRUpper, kRFore, kRHand,
  kLThigh, kLCalf, kLFoot, kRThigh, kRCalf, kRFoot,
  kBoneCount
};

struct BoneDef {
  const char* name;
  int parent;  // a bone, or -1 for the template root
  vec3 pos;    // rest position in the parent's space
};

// Rest pose: standing straight, arms hanging at the sides, facing +Z; the soldier's right is +X.
const std::array<BoneDef, kBoneCount> kBones = {{
    {"Bip001", -1, {0.0f, 0.0f, 0.0f}},
    {"Bip001 Pelvis", kBip, {0.0f, 0.98f, 0.0f}},
    {"Bip001 Spine", kPelvis, {0.0f, 0.08f, 0.0f}},
    {"Bip001 Spine1", kSpine, {0.0f, 0.18f, 0.0f}},
    {"Bip001 Neck", kSpine1, {0.0f, 0.26f, 0.0f}},
    {"Bip001 Head", kNeck, {0.0f, 0.08f, 0.0f}},
    {"Bip001 L Clavicle", kSpine1, {-0.03f, 0.21f, 0.0f}},
    {"Bip001 L UpperArm", kLClav, {-0.205f, 0.0f, 0.0f}},
    {"Bip001 L Forearm", kLUpper, {0.0f, -0.28f, 0.0f}},
    {"Bip001 L Hand", kLFore, {0.0f, -0.25f, 0.0f}},
    {"Bip001 R Clavicle", kSpine1, {0.03f, 0.21f, 0.0f}},
    {"Bip001 R UpperArm", kRClav, {0.205f, 0.0f, 0.0f}},
    {"Bip001 R Forearm", kRUpper, {0.0f, -0.28f, 0.0f}},
    {"Bip001 R Hand", kRFore, {0.0f, -0.25f, 0.0f}},
    {"Bip001 L Thigh", kPelvis, {-0.1f, -0.04f, 0.0f}},
    {"Bip001 L Calf", kLThigh, {0.0f, -0.42f, 0.0f}},
    {"Bip001 L Foot", kLCalf, {0.0f, -0.42f, 0.0f}},
    {"Bip001 R Thigh", kPelvis, {0.1f, -0.04f, 0.0f}},
    {"Bip001 R Calf", kRThigh, {0.0f, -0.42f, 0.0f}},
    {"Bip001 R Foot", kRCalf, {0.0f, -0.42f, 0.0f}},
}};

constexpr float kUpperArm = 0.28f, kForearm = 0.25f;

quat Axis(float deg, vec3 axis) { return glm::angleAxis(glm::radians(deg), glm::normalize(axis)); }
quat Rx(float d) { return Axis(d, {1, 0, 0}); }
quat Ry(float d) { return Axis(d, {0, 1, 0}); }
quat Rz(float d) { return Axis(d, {0, 0, 1}); }

// The hands' own frame: fingers along -X, thumb side along +Z. Hanging at the side, the fingers
// point down and the thumb forward.
quat HandRest() { return Rz(90.0f); }

quat RestRotation(int b) { return b == kLHand || b == kRHand ? HandRest() : quat(1, 0, 0, 0); }

// The path of a bone below the template root.
std::string BonePath(int b) {
  std::string p = kBones[static_cast<size_t>(b)].name;
  for (int q = kBones[static_cast<size_t>(b)].parent; q >= 0; q = kBones[static_cast<size_t>(q)].parent)
    p = std::string(kBones[static_cast<size_t>(q)].name) + "/" + p;
  return p;
}

// A pose: every bone's local rotation and the pelvis's local position.
struct Pose {
  std::array<quat, kBoneCount> rot;
  vec3 pelvis = kBones[kPelvis].pos;
  Pose() {
    for (int b = 0; b < kBoneCount; ++b) rot[static_cast<size_t>(b)] = RestRotation(b);
  }
};

struct World {
  std::array<vec3, kBoneCount> pos;
  std::array<quat, kBoneCount> rot;
};

World Solve(const Pose& p) {
  World w;
  for (int b = 0; b < kBoneCount; ++b) {
    const BoneDef& d = kBones[static_cast<size_t>(b)];
    vec3 lp = b == kPelvis ? p.pelvis : d.pos;
    quat lr = p.rot[static_cast<size_t>(b)];
    if (d.parent < 0) {
      w.pos[static_cast<size_t>(b)] = lp;
      w.rot[static_cast<size_t>(b)] = lr;
    } else {
      size_t q = static_cast<size_t>(d.parent);
      w.pos[static_cast<size_t>(b)] = w.pos[q] + w.rot[q] * lp;
      w.rot[static_cast<size_t>(b)] = w.rot[q] * lr;
    }
  }
  return w;
}

// Sets bone B's local rotation so that its world rotation becomes WORLDROT.
void SetWorld(Pose& p, int b, quat worldRot) {
  World w = Solve(p);
  int parent = kBones[static_cast<size_t>(b)].parent;
  quat pr = parent < 0 ? quat(1, 0, 0, 0) : w.rot[static_cast<size_t>(parent)];
  p.rot[static_cast<size_t>(b)] = glm::normalize(glm::inverse(pr) * worldRot);
}

quat FromTo(vec3 a, vec3 b) {
  a = glm::normalize(a), b = glm::normalize(b);
  float d = glm::dot(a, b);
  if (d > 0.99999f) return quat(1, 0, 0, 0);
  if (d < -0.99999f) return glm::angleAxis(3.14159265f, glm::abs(a.x) < 0.9f ? glm::normalize(glm::cross(a, vec3(1, 0, 0))) : vec3(0, 1, 0));
  return glm::normalize(glm::angleAxis(std::acos(d), glm::normalize(glm::cross(a, b))));
}

// A rotation whose local -X points along FINGERS and whose local +Z leans toward THUMB.
quat HandFrame(vec3 fingers, vec3 thumb) {
  vec3 x = -glm::normalize(fingers);
  vec3 z = glm::normalize(thumb - x * glm::dot(thumb, x));
  vec3 y = glm::cross(z, x);
  return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

// Two-bone arm: the wrist of arm (UPPER, FORE, HAND) to TARGET, the elbow bending toward POLE,
// the hand turned to HANDROT (world). The upper arm keeps the least twist from its current
// direction.
void ReachArm(Pose& p, int upper, vec3 target, vec3 pole, quat handRot) {
  int fore = upper + 1, hand = upper + 2;
  World w = Solve(p);
  vec3 s = w.pos[static_cast<size_t>(upper)];
  vec3 d = target - s;
  float len = glm::length(d);
  float reach = kUpperArm + kForearm - 0.002f;
  if (len > reach) d *= reach / len, len = reach;
  vec3 dir = glm::normalize(d);
  // Elbow on the circle of the two lengths, toward the pole.
  float a = (kUpperArm * kUpperArm - kForearm * kForearm + len * len) / (2 * len);
  float h = std::sqrt(std::max(0.0f, kUpperArm * kUpperArm - a * a));
  vec3 side = pole - dir * glm::dot(pole, dir);
  if (glm::length(side) < 1e-4f) side = vec3(0, -1, 0);
  vec3 elbow = s + dir * a + glm::normalize(side) * h;
  quat uw = FromTo(w.rot[static_cast<size_t>(upper)] * vec3(0, -1, 0), elbow - s) * w.rot[static_cast<size_t>(upper)];
  SetWorld(p, upper, uw);
  w = Solve(p);
  quat fw = FromTo(w.rot[static_cast<size_t>(fore)] * vec3(0, -1, 0), (s + d) - elbow) * w.rot[static_cast<size_t>(fore)];
  SetWorld(p, fore, fw);
  SetWorld(p, hand, handRot);
}

// ------------------------------------------------------------------ mesh helpers

// A vertical prism (an octagon unless SIDES says otherwise) centred on (X, Z), from Y0 to Y1,
// half-sizes RX across and RZ deep; TAPER scales the bottom (or the top with TOP).
Solid VPrism(float x, float z, float y0, float y1, float rx, float rz, int cell, int bone, int sides = 8, float taper = 1.0f,
             bool top = false) {
  Solid s;
  vec3 c{x, (y0 + y1) * 0.5f, z};
  float hz = (y1 - y0) * 0.5f;
  // Pitch 90 turns local +Z down (and local Y toward +Z); -90 turns it up.
  s.min = c - vec3(rx, rz, hz);
  s.max = c + vec3(rx, rz, hz);
  s.pitch = top ? -90.0f : 90.0f;
  s.sides = sides;
  s.taper = taper;
  s.cell = cell;
  s.bone = bone;
  return s;
}

// An octagonal prism with its corners cut: the bevelled box of size S centred at C.
Solid BBox(vec3 c, vec3 s, int cell, int bone, float taper = 1.0f, bool top = false) {
  const float k = 1.0f / std::cos(3.14159265f / 8.0f);
  return VPrism(c.x, c.z, c.y - s.y * 0.5f, c.y + s.y * 0.5f, s.x * 0.5f * k, s.z * 0.5f * k, cell, bone, 8, taper, top);
}

Solid Box(vec3 c, vec3 s, int cell, int bone) {
  Solid b;
  b.min = c - s * 0.5f;
  b.max = c + s * 0.5f;
  b.cell = cell;
  b.bone = bone;
  return b;
}

Solid Turned(Solid s, float pitch, float yaw, float roll) {
  s.pitch += pitch, s.yaw += yaw, s.roll += roll;
  return s;
}

// Adds a solid and its mirror image on the soldier's left (bones swapped side for side).
int Mirror(int bone) {
  switch (bone) {
    case kLClav: return kRClav;
    case kLUpper: return kRUpper;
    case kLFore: return kRFore;
    case kLHand: return kRHand;
    case kRClav: return kLClav;
    case kRUpper: return kLUpper;
    case kRFore: return kLFore;
    case kRHand: return kLHand;
    case kLThigh: return kRThigh;
    case kLCalf: return kRCalf;
    case kLFoot: return kRFoot;
    case kRThigh: return kLThigh;
    case kRCalf: return kLCalf;
    case kRFoot: return kLFoot;
    default: return bone;
  }
}

void Both(std::vector<Solid>& out, Solid s) {
  out.push_back(s);
  Solid m = s;
  m.min.x = -s.max.x, m.max.x = -s.min.x;
  m.yaw = -s.yaw, m.roll = -s.roll;
  m.bone = Mirror(s.bone);
  out.push_back(m);
}

// ------------------------------------------------------------------ the body

// Base body: skin, uniform, gloves, boots and the team panels (chest, back, shoulders, knees),
// which are the parts that take the team material.
std::vector<Solid> BaseBody() {
  std::vector<Solid> b;
  // Head: an octagonal skull narrowing to the jaw, hair on top, a face.
  b.push_back(VPrism(0.0f, 0.01f, 1.585f, 1.79f, 0.1f, 0.115f, kSkin, kHead, 8, 0.78f));
  b.push_back(VPrism(0.0f, -0.005f, 1.745f, 1.81f, 0.104f, 0.118f, kHair, kHead, 8, 1.0f));
  b.push_back(Box({0.0f, 1.7f, -0.07f}, {0.2f, 0.12f, 0.09f}, kHair, kHead));     // back of the head
  for (float x : {-0.042f, 0.042f}) {
    b.push_back(Box({x, 1.705f, 0.118f}, {0.036f, 0.02f, 0.01f}, kEyeWhite, kHead));
    b.push_back(Box({x, 1.705f, 0.122f}, {0.016f, 0.02f, 0.008f}, kEyeDark, kHead));
    b.push_back(Box({x, 1.728f, 0.118f}, {0.044f, 0.011f, 0.012f}, kHair, kHead));  // brows
  }
  b.push_back(Turned(Box({0.0f, 1.676f, 0.118f}, {0.03f, 0.045f, 0.03f}, kSkin, kHead), -12, 0, 0));  // nose
  b.push_back(Box({0.0f, 1.638f, 0.112f}, {0.05f, 0.01f, 0.01f}, kEyeDark, kHead));                  // mouth
  for (float x : {-0.105f, 0.105f}) b.push_back(Box({x, 1.69f, 0.0f}, {0.02f, 0.05f, 0.035f}, kSkin, kHead));  // ears
  b.push_back(VPrism(0.0f, 0.0f, 1.49f, 1.6f, 0.055f, 0.055f, kSkin, kNeck));
  // Torso: chest, belly, belt, hips.
  b.push_back(VPrism(0.0f, 0.0f, 1.24f, 1.5f, 0.205f, 0.132f, kUniform, kSpine1, 8, 0.84f));
  b.push_back(BBox({0.0f, 1.485f, 0.0f}, {0.4f, 0.07f, 0.22f}, kUniform, kSpine1));  // shoulders
  b.push_back(VPrism(0.0f, 0.0f, 1.04f, 1.27f, 0.17f, 0.115f, kUniformDark, kSpine, 8, 1.08f));
  b.push_back(VPrism(0.0f, 0.0f, 0.96f, 1.04f, 0.17f, 0.12f, kStrap, kPelvis));
  b.push_back(Box({0.0f, 1.0f, 0.118f}, {0.06f, 0.05f, 0.02f}, kMetal, kPelvis));   // buckle
  b.push_back(VPrism(0.0f, 0.0f, 0.84f, 0.97f, 0.175f, 0.115f, kUniformDark, kPelvis, 8, 0.9f));
  // Team panels: chest plate, back plate.
  b.push_back(Turned(Box({0.0f, 1.37f, 0.128f}, {0.27f, 0.19f, 0.03f}, kTeam, kSpine1), -6, 0, 0));
  b.push_back(Box({0.0f, 1.295f, 0.135f}, {0.22f, 0.03f, 0.02f}, kTeamDark, kSpine1));
  b.push_back(Box({0.0f, 1.37f, -0.128f}, {0.27f, 0.2f, 0.03f}, kTeam, kSpine1));
  // Arms: shoulder pads in the team colour, sleeves, gloves.
  Both(b, BBox({0.245f, 1.41f, 0.0f}, {0.13f, 0.11f, 0.14f}, kTeam, kRUpper));
  Both(b, BBox({0.245f, 1.35f, 0.0f}, {0.133f, 0.02f, 0.143f}, kTeamDark, kRUpper));
  Both(b, VPrism(0.235f, 0.0f, 1.16f, 1.43f, 0.064f, 0.066f, kUniform, kRUpper, 8, 0.88f));
  Both(b, VPrism(0.235f, 0.0f, 1.13f, 1.2f, 0.057f, 0.059f, kUniformDark, kRFore, 8));  // elbow
  Both(b, VPrism(0.235f, 0.0f, 0.95f, 1.17f, 0.058f, 0.06f, kUniform, kRFore, 8, 0.8f));
  Both(b, VPrism(0.235f, 0.0f, 0.92f, 0.99f, 0.052f, 0.054f, kBlack, kRFore, 8));      // cuff
  Both(b, BBox({0.235f, 0.87f, 0.008f}, {0.08f, 0.105f, 0.1f}, kBlack, kRHand, 0.85f));
  Both(b, Box({0.22f, 0.9f, 0.064f}, {0.034f, 0.065f, 0.034f}, kBlack, kRHand));         // thumb
  // Legs: trousers, knee pads, boots.
  Both(b, VPrism(0.1f, 0.0f, 0.5f, 0.95f, 0.096f, 0.106f, kUniformDark, kRThigh, 8, 0.74f));
  Both(b, Box({0.11f, 0.75f, 0.09f}, {0.09f, 0.12f, 0.03f}, kUniform, kRThigh));       // pocket
  Both(b, VPrism(0.1f, 0.0f, 0.14f, 0.54f, 0.077f, 0.086f, kUniformDark, kRCalf, 8, 0.76f));
  Both(b, BBox({0.1f, 0.5f, 0.066f}, {0.11f, 0.12f, 0.05f}, kTeam, kRCalf));
  Both(b, VPrism(0.1f, 0.005f, 0.1f, 0.22f, 0.068f, 0.072f, kBlack, kRFoot, 8));
  Both(b, BBox({0.1f, 0.05f, 0.05f}, {0.125f, 0.1f, 0.3f}, kBlack, kRFoot));
  Both(b, Box({0.1f, 0.012f, 0.05f}, {0.13f, 0.025f, 0.31f}, kStrap, kRFoot));        // sole
  return b;
}

// Assault: a helmet with goggles and a chest rig of magazine pouches.
std::vector<Solid> Assault() {
  std::vector<Solid> g;
  g.push_back(VPrism(0.0f, 0.0f, 1.72f, 1.86f, 0.128f, 0.14f, kGearOlive, kHead, 10, 0.72f, true));
  g.push_back(VPrism(0.0f, 0.0f, 1.715f, 1.745f, 0.134f, 0.146f, kUniformDark, kHead, 10));  // rim
  g.push_back(Box({0.0f, 1.775f, 0.13f}, {0.16f, 0.045f, 0.03f}, kLens, kHead));              // goggles
  g.push_back(Box({0.0f, 1.775f, 0.128f}, {0.19f, 0.02f, 0.02f}, kBlack, kHead));
  for (float x : {-0.06f, 0.0f, 0.06f}) g.push_back(BBox({x, 1.15f, 0.13f}, {0.055f, 0.1f, 0.05f}, kTan, kSpine));
  g.push_back(Box({0.0f, 1.205f, 0.128f}, {0.2f, 0.025f, 0.04f}, kGearOlive, kSpine));
  for (float x : {-0.1f, 0.1f}) {
    g.push_back(Turned(Box({x * 1.15f, 1.38f, 0.138f}, {0.04f, 0.26f, 0.02f}, kGearOlive, kSpine1), -6, 0, 0));  // straps
    g.push_back(Box({x * 1.15f, 1.38f, -0.138f}, {0.04f, 0.26f, 0.02f}, kGearOlive, kSpine1));
  }
  g.push_back(BBox({0.0f, 1.3f, -0.16f}, {0.14f, 0.14f, 0.07f}, kTan, kSpine1));  // radio
  g.push_back(Box({0.05f, 1.43f, -0.17f}, {0.01f, 0.14f, 0.01f}, kBlack, kSpine1));
  return g;
}

// Scout: a cap with a brim, a headset and a small pack; otherwise light.
std::vector<Solid> Scout() {
  std::vector<Solid> g;
  g.push_back(VPrism(0.0f, 0.0f, 1.75f, 1.835f, 0.112f, 0.124f, kGearOlive, kHead, 10, 0.85f, true));
  g.push_back(Turned(Box({0.0f, 1.757f, 0.16f}, {0.18f, 0.012f, 0.1f}, kGearOlive, kHead), -8, 0, 0));  // brim
  for (float x : {-0.112f, 0.112f}) g.push_back(BBox({x, 1.69f, 0.0f}, {0.03f, 0.07f, 0.07f}, kBlack, kHead));
  g.push_back(Box({0.0f, 1.785f, 0.0f}, {0.236f, 0.015f, 0.02f}, kBlack, kHead));  // headband
  g.push_back(BBox({0.0f, 1.33f, -0.17f}, {0.22f, 0.24f, 0.1f}, kTan, kSpine1));
  g.push_back(BBox({0.0f, 1.27f, -0.225f}, {0.16f, 0.09f, 0.04f}, kGearOlive, kSpine1));  // pocket
  g.push_back(VPrism(0.0f, -0.17f, 1.46f, 1.5f, 0.13f, 0.045f, kGearOlive, kSpine1));     // rolled mat
  for (float x : {-0.11f, 0.11f}) g.push_back(Turned(Box({x, 1.38f, 0.136f}, {0.03f, 0.26f, 0.02f}, kStrap, kSpine1), -6, 0, 0));
  Both(g, Box({0.195f, 0.75f, 0.0f}, {0.03f, 0.14f, 0.1f}, kTan, kRThigh));  // thigh pouch
  return g;
}

// Heavy: big shoulder plates, a thick collar and vest, armoured thighs: a bulky silhouette.
std::vector<Solid> Heavy() {
  std::vector<Solid> g;
  Both(g, Turned(Box({0.275f, 1.46f, 0.0f}, {0.2f, 0.08f, 0.21f}, kPlate, kRUpper), 0, 0, -14));
  Both(g, Turned(Box({0.3f, 1.39f, 0.0f}, {0.16f, 0.07f, 0.2f}, kPlate, kRUpper), 0, 0, -20));
  Both(g, Turned(Box({0.305f, 1.43f, 0.0f}, {0.02f, 0.1f, 0.16f}, kBlack, kRUpper), 0, 0, -18));
  g.push_back(VPrism(0.0f, 0.0f, 1.47f, 1.56f, 0.13f, 0.1f, kPlate, kSpine1, 8, 1.15f));  // collar
  g.push_back(VPrism(0.0f, 0.0f, 1.04f, 1.27f, 0.21f, 0.155f, kPlate, kSpine, 8, 1.0f));   // vest
  for (float x : {-0.205f, 0.205f}) g.push_back(BBox({x, 1.36f, 0.0f}, {0.035f, 0.22f, 0.24f}, kPlate, kSpine1));
  g.push_back(Box({0.0f, 1.15f, 0.155f}, {0.28f, 0.04f, 0.02f}, kBlack, kSpine));
  g.push_back(Box({0.0f, 0.9f, 0.13f}, {0.16f, 0.12f, 0.03f}, kPlate, kPelvis));  // groin plate
  Both(g, BBox({0.12f, 0.8f, 0.02f}, {0.14f, 0.22f, 0.2f}, kPlate, kRThigh, 0.9f));
  Both(g, BBox({0.1f, 0.33f, 0.065f}, {0.1f, 0.2f, 0.04f}, kPlate, kRCalf));  // shin guards
  g.push_back(BBox({0.0f, 1.74f, 0.0f}, {0.215f, 0.1f, 0.24f}, kPlate, kHead, 0.95f, true));  // skull cap
  return g;
}

// Sniper: a hood over the head and shoulders and a long coat whose tails hang to the knees.
std::vector<Solid> Sniper() {
  std::vector<Solid> g;
  g.push_back(VPrism(0.0f, -0.015f, 1.72f, 1.85f, 0.128f, 0.14f, kCoat, kHead, 10, 0.7f, true));  // crown
  for (float x : {-0.115f, 0.115f}) g.push_back(Box({x, 1.67f, -0.01f}, {0.03f, 0.18f, 0.24f}, kCoat, kHead));
  g.push_back(Box({0.0f, 1.66f, -0.125f}, {0.26f, 0.2f, 0.03f}, kCoat, kHead));
  g.push_back(VPrism(0.0f, -0.01f, 1.48f, 1.58f, 0.14f, 0.13f, kCoat, kNeck, 10, 1.25f));  // cowl
  // The coat: open at the front over the chest panel.
  for (float x : {-1.0f, 1.0f}) {
    g.push_back(Box({x * 0.175f, 1.33f, 0.118f}, {0.08f, 0.34f, 0.05f}, kCoat, kSpine1));
    g.push_back(Box({x * 0.205f, 1.33f, 0.0f}, {0.03f, 0.34f, 0.26f}, kCoat, kSpine1));
    g.push_back(Box({x * 0.15f, 1.12f, 0.1f}, {0.07f, 0.22f, 0.06f}, kCoat, kSpine));
    g.push_back(Box({x * 0.175f, 1.12f, 0.0f}, {0.03f, 0.22f, 0.22f}, kCoat, kSpine));
  }
  g.push_back(Box({0.0f, 1.3f, -0.145f}, {0.4f, 0.38f, 0.03f}, kCoat, kSpine1));
  g.push_back(Box({0.0f, 1.12f, -0.12f}, {0.32f, 0.22f, 0.03f}, kCoat, kSpine));
  g.push_back(Box({0.0f, 0.99f, 0.0f}, {0.36f, 0.05f, 0.26f}, kStrap, kPelvis));  // belt over the coat
  // Tails: the back on the hips, the sides with the thighs so they swing with the stride.
  g.push_back(Turned(Box({0.0f, 0.72f, -0.14f}, {0.34f, 0.5f, 0.025f}, kCoat, kPelvis), -6, 0, 0));
  Both(g, Box({0.17f, 0.74f, 0.0f}, {0.025f, 0.44f, 0.23f}, kCoat, kRThigh));
  Both(g, Box({0.115f, 0.74f, 0.108f}, {0.1f, 0.44f, 0.025f}, kCoat, kRThigh));
  Both(g, VPrism(0.235f, 0.0f, 0.97f, 1.12f, 0.068f, 0.07f, kCoat, kRFore, 8, 1.1f));  // cuffs
  return g;
}

// ------------------------------------------------------------------ animation

struct Sampler {
  std::string name;
  float length;
  bool loop;
  std::vector<int> bones;        // bones the clip moves
  bool pelvisTranslation;
  std::function<Pose(float)> at;  // pose at seconds into the clip
  int keys;                       // samples over the length (the last equals the end)
};

engine::AnimationClipPtr Bake(const Sampler& s) {
  auto c = std::make_shared<AnimationClip>();
  c->name = s.name;
  c->wrapMode = s.loop ? AnimationClip::WrapMode::Loop : AnimationClip::WrapMode::ClampForever;
  c->length = s.length;
  std::vector<Pose> poses;
  std::vector<float> times;
  for (int i = 0; i <= s.keys; ++i) {
    float t = s.length * static_cast<float>(i) / static_cast<float>(s.keys);
    times.push_back(t);
    poses.push_back(s.at(s.loop && i == s.keys ? 0.0f : t));
  }
  for (int b : s.bones) {
    AnimationClip::Channel ch;
    ch.path = BonePath(b);
    ch.target = AnimationClip::Target::Rotation;
    ch.times = times;
    quat prev = poses[0].rot[static_cast<size_t>(b)];
    for (const Pose& p : poses) {
      quat q = p.rot[static_cast<size_t>(b)];
      if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        throw std::runtime_error("clip " + s.name + ": no pose for " + kBones[static_cast<size_t>(b)].name);
      if (glm::dot(q, prev) < 0) q = -q;  // the short way round between keys
      prev = q;
      ch.values.emplace_back(q.x, q.y, q.z, q.w);
    }
    c->channels.push_back(std::move(ch));
  }
  if (s.pelvisTranslation) {
    AnimationClip::Channel ch;
    ch.path = BonePath(kPelvis);
    ch.target = AnimationClip::Target::Translation;
    ch.times = times;
    for (const Pose& p : poses) ch.values.emplace_back(p.pelvis, 0.0f);
    c->channels.push_back(std::move(ch));
  }
  return c;
}

std::vector<int> AllBones() {
  std::vector<int> v;
  for (int b = kPelvis; b < kBoneCount; ++b) v.push_back(b);
  return v;
}
// The upper-body layer moves the chest and everything above it.
std::vector<int> UpperBones() {
  return {kSpine1, kNeck, kHead, kLClav, kLUpper, kLFore, kLHand, kRClav, kRUpper, kRFore, kRHand};
}

constexpr float kPi = 3.14159265f;

float Smoothstep(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}
float Lerp(float a, float b, float t) { return a + (b - a) * t; }
// Piecewise smooth interpolation through (time, value) keys.
float Curve(const std::vector<std::pair<float, float>>& k, float t) {
  if (t <= k.front().first) return k.front().second;
  for (size_t i = 1; i < k.size(); ++i)
    if (t <= k[i].first) return Lerp(k[i - 1].second, k[i].second, Smoothstep((t - k[i - 1].first) / (k[i].first - k[i - 1].first)));
  return k.back().second;
}
vec3 Curve3(const std::vector<std::pair<float, vec3>>& k, float t) {
  if (t <= k.front().first) return k.front().second;
  for (size_t i = 1; i < k.size(); ++i)
    if (t <= k[i].first) return glm::mix(k[i - 1].second, k[i].second, Smoothstep((t - k[i - 1].first) / (k[i].first - k[i - 1].first)));
  return k.back().second;
}

// Arms hanging loose with a swing of SWING degrees (forward positive) and elbows bent by BEND.
void LooseArms(Pose& p, float swingR, float swingL, float bend) {
  p.rot[kRUpper] = Rz(6.0f) * Rx(-swingR);
  p.rot[kLUpper] = Rz(-6.0f) * Rx(-swingL);
  p.rot[kRFore] = Rx(-bend - std::max(0.0f, swingR) * 0.5f);
  p.rot[kLFore] = Rx(-bend - std::max(0.0f, swingL) * 0.5f);
}

// One leg of a gait: the thigh swung SWING degrees toward MOVE (body space, horizontal), the
// knee flexed by KNEE, the foot pitched by FOOT relative to level.
void Leg(Pose& p, int thigh, vec3 move, float swing, float knee, float foot, quat pelvisWorld) {
  vec3 axis = glm::cross(vec3(0, -1, 0), move);
  quat hip = glm::length(axis) > 1e-4f ? Axis(swing, axis) : quat(1, 0, 0, 0);
  p.rot[static_cast<size_t>(thigh)] = glm::normalize(glm::inverse(pelvisWorld) * hip);
  p.rot[static_cast<size_t>(thigh + 1)] = Rx(knee);
  // Level the foot against the thigh's and the calf's pitch, then add FOOT.
  World w = Solve(p);
  quat calfWorld = w.rot[static_cast<size_t>(thigh + 1)];
  vec3 fwd = calfWorld * vec3(0, 0, 1);
  float pitch = glm::degrees(std::atan2(-fwd.y, std::sqrt(fwd.x * fwd.x + fwd.z * fwd.z)));
  p.rot[static_cast<size_t>(thigh + 2)] = Rx(-pitch + foot);
}

struct Gait {
  float cycle;   // seconds of two steps
  float stance;  // part of the cycle a foot is on the ground
  float swing;   // thigh swing either way, degrees
  float kneeStance, kneeSwing;
  float bob;     // pelvis up and down, metres
  float sway;    // pelvis side to side toward the standing foot, metres
  float yaw, roll, lean;
  float height;  // pelvis height
  float arms;    // arm swing, degrees
  bool run;
};

const Gait kWalk{1.0f, 0.6f, 21.0f, 10.0f, 58.0f, 0.028f, 0.03f, 6.0f, 4.0f, 3.0f, 0.965f, 18.0f, false};
const Gait kRun{0.64f, 0.36f, 36.0f, 20.0f, 100.0f, 0.03f, 0.014f, 9.0f, 3.0f, 11.0f, 0.955f, 40.0f, true};

// The thigh swing, knee and foot of a leg at its own phase Q (0: the heel strikes ahead).
void LegPhase(const Gait& g, float q, float& swing, float& knee, float& foot) {
  q = q - std::floor(q);
  if (q < g.stance) {
    float u = q / g.stance;
    swing = g.swing * std::cos(kPi * u);
    knee = 6.0f + g.kneeStance * std::sin(kPi * u);
    foot = u > 0.7f ? 30.0f * Smoothstep((u - 0.7f) / 0.3f) : 0.0f;  // push off with the toes
  } else {
    float u = (q - g.stance) / (1.0f - g.stance);
    // The thigh comes through early and waits ahead for the strike.
    swing = -g.swing * std::cos(kPi * std::pow(u, g.run ? 0.6f : 0.85f));
    knee = 6.0f + g.kneeSwing * std::pow(std::max(0.0f, std::sin(kPi * std::min(1.0f, u * 1.1f))), 1.3f);
    foot = u < 0.25f ? 30.0f * (1.0f - u / 0.25f) : -8.0f * std::sin(kPi * (u - 0.25f) / 0.75f);
  }
}

// A locomotion pose at normalised time U of a cycle of gait G toward MOVE (body space; +Z ahead).
Pose GaitPose(const Gait& g, vec3 move, float u) {
  Pose p;
  move = glm::normalize(move);
  float side = std::abs(move.x);  // strafing swings the legs less
  float amp = 1.0f - 0.45f * side;
  float back = move.z < 0 ? 1.0f : 0.0f;
  float w = 2 * kPi * u;
  float mid = g.stance * 0.5f;
  float bob = std::cos(2 * w - 2 * kPi * g.stance);  // two bumps a cycle, at mid-stance
  p.pelvis = {-g.sway * std::cos(w - 2 * kPi * mid), g.height + (g.run ? -g.bob : g.bob) * bob, 0.0f};
  quat pelvisRot = Ry(g.yaw * std::cos(w) * amp * (1 - side)) * Rz(-g.roll * std::cos(w - 2 * kPi * mid)) *
                   Rx(g.lean * 0.5f * (1 - 1.6f * back) * (1 - side));
  p.rot[kPelvis] = pelvisRot;
  Gait ga = g;
  ga.swing *= amp;
  float sw, kn, ft;
  // Side steps never cross the legs: the leading leg swings out on its own side and the
  // trailing one follows up to it.
  auto sideways = [&](float swing, bool leads) { return swing * (1 - 0.4f * side) + (leads ? 1.0f : -1.0f) * 0.4f * side * ga.swing; };
  LegPhase(ga, u, sw, kn, ft);
  Leg(p, kLThigh, move, sideways(sw, move.x < 0), kn, ft, pelvisRot);
  LegPhase(ga, u + 0.5f, sw, kn, ft);
  Leg(p, kRThigh, move, sideways(sw, move.x > 0), kn, ft, pelvisRot);
  // The shoulders turn against the hips; the head keeps looking ahead.
  p.rot[kSpine] = Ry(-g.yaw * 1.6f * std::cos(w) * (1 - side)) * Rx(g.lean * 0.5f * (1 - 1.6f * back)) * Rz(g.roll * 0.6f * std::cos(w - 2 * kPi * mid));
  p.rot[kSpine1] = Rx(1.5f * bob);
  p.rot[kNeck] = Ry(g.yaw * 0.6f * std::cos(w) * (1 - side)) * Rx(-g.lean * 0.6f);
  float arm = g.arms * std::cos(w) * (1 - 0.6f * side);
  LooseArms(p, arm, -arm, g.run ? 70.0f : 18.0f);
  return p;
}

Pose IdlePose(float t) {
  Pose p;
  float b = std::sin(2 * kPi * t / 3.0f);  // one breath in three seconds
  float s = std::sin(2 * kPi * t / 6.0f);  // a slow weight shift
  p.pelvis = {0.012f * s, 0.975f - 0.004f * b, 0.0f};
  quat pr = Rz(1.2f * s);
  p.rot[kPelvis] = pr;
  // Feet apart, knees soft, weight moving from foot to foot.
  Leg(p, kLThigh, {-1, 0, 0}, 4.0f, 6.0f + 2.0f * s, 0.0f, pr);
  Leg(p, kRThigh, {1, 0, 0}, 4.0f, 6.0f - 2.0f * s, 0.0f, pr);
  p.rot[kSpine] = Rx(1.5f * b) * Rz(-1.0f * s);
  p.rot[kSpine1] = Rx(1.5f * b);
  p.rot[kNeck] = Rx(-1.2f * b);
  p.rot[kHead] = Ry(4.0f * std::sin(2 * kPi * t / 6.0f + 1.0f));
  p.rot[kLClav] = Rz(-1.5f * b);
  p.rot[kRClav] = Rz(1.5f * b);
  LooseArms(p, 4.0f + 2 * b, 4.0f + 2 * b, 14.0f);
  return p;
}

// ------------------------------------------------------------------ holding poses

enum class Held { Rifle, Pistol, Knife };

// Where the held weapon is, in the space of the template root, for a holding pose.
struct GunPose {
  vec3 grip;   // where the grip sits
  quat rot;    // barrel along +Z of this rotation
};

// The chest and head of a holding pose, and the weapon relative to the chest.
struct Hold {
  float chestYaw, chestPitch, headYaw;
  vec3 grip;         // world grip with the lower body at rest
  vec3 fore;         // where the left hand holds, in gun space
  vec3 leftFingers;  // how the left hand lies
  vec3 rightPole, leftPole;
};

Hold HoldOf(Held h) {
  switch (h) {
    case Held::Rifle: return {30.0f, 4.0f, -30.0f, {0.13f, 1.27f, 0.22f}, {0.0f, 0.03f, 0.22f}, {0.7f, 0.0f, 0.7f}, {0.6f, -0.8f, -0.3f}, {-0.3f, -0.9f, 0.0f}};
    case Held::Pistol: return {10.0f, 2.0f, -10.0f, {0.05f, 1.35f, 0.43f}, {-0.04f, -0.02f, -0.01f}, {1.0f, -0.3f, 0.4f}, {0.5f, -0.8f, 0.0f}, {-0.5f, -0.8f, 0.0f}};
    case Held::Knife: return {12.0f, 8.0f, -12.0f, {0.2f, 1.14f, 0.34f}, {0.0f, 0.0f, 0.0f}, {0.2f, 1.0f, 0.4f}, {0.7f, -0.7f, -0.2f}, {-0.6f, -0.8f, 0.0f}};
  }
  return {};
}

// Poses the upper body holding a weapon of kind H with the gun at GUN (relative to the chest's
// rest frame: an offset and a turn applied on top of the hold), the chest turned by CHEST
// degrees (pitch, yaw, roll) on top of the hold; LEFT overrides where the left wrist goes.
struct HoldOffsets {
  vec3 gunMove{0.0f};   // metres, in the chest frame
  vec3 gunTurn{0.0f};   // degrees pitch, yaw, roll about the grip
  vec3 chest{0.0f};     // degrees
  vec3 head{0.0f};      // degrees
  float leftFree = 0.0f;  // 0: the left hand on the gun; 1: at LEFTAT
  vec3 leftAt{0.0f};      // world, used with leftFree
  float rightFree = 0.0f;
  vec3 rightAt{0.0f};
  vec3 rightFingers{0.0f, 0.0f, 1.0f};
  float breath = 0.0f;
};

Pose HoldPose(Held h, const HoldOffsets& o, Pose p = Pose()) {
  Hold d = HoldOf(h);
  p.rot[kSpine1] = Ry(d.chestYaw + o.chest.y) * Rx(d.chestPitch + o.chest.x + o.breath) * Rz(o.chest.z);
  p.rot[kNeck] = Ry(d.headYaw * 0.4f) * Rx(-o.breath * 0.8f);
  p.rot[kHead] = Ry(d.headYaw * 0.6f - o.chest.y * 0.7f + o.head.y) * Rx(-d.chestPitch - o.chest.x * 0.7f + o.head.x) * Rz(o.head.z);
  p.rot[kLClav] = Rz(-o.breath * 0.5f);
  p.rot[kRClav] = Rz(o.breath * 0.5f);
  // The gun moves with the chest: its rest place is given with the chest at its hold turn, so
  // express it in the chest's rest frame and carry it along with the chest's current turn.
  Pose rest = p;
  rest.rot[kSpine1] = Ry(d.chestYaw) * Rx(d.chestPitch);
  World w0 = Solve(rest), w = Solve(p);
  quat chestDelta = w.rot[kSpine1] * glm::inverse(w0.rot[kSpine1]);
  vec3 chestPos = w.pos[kSpine1];
  quat gunRot = h == Held::Knife ? Rx(-15.0f) : quat(1, 0, 0, 0);
  gunRot = chestDelta * engine::Transform::Euler(o.gunTurn) * gunRot;
  vec3 grip = chestPos + chestDelta * (d.grip - w0.pos[kSpine1] + o.gunMove);
  quat handRot = gunRot * glm::inverse(HandReferenceRotation());
  vec3 wrist = grip - handRot * HandGripPoint();
  if (o.rightFree > 0) {
    quat free = HandFrame(o.rightFingers, {0, 1, 0});
    vec3 freeWrist = o.rightAt;
    wrist = glm::mix(wrist, freeWrist, o.rightFree);
    handRot = glm::slerp(handRot, free, o.rightFree);
  }
  ReachArm(p, kRUpper, wrist, d.rightPole, handRot);
  // The left hand: on the gun (the fore grip, palm up), or free.
  vec3 fore = grip + gunRot * (d.fore + vec3(0.0f, 0.0f, 0.0f));
  quat leftRot = HandFrame(gunRot * d.leftFingers, gunRot * vec3(0, 1, 0.3f));
  if (h == Held::Knife) leftRot = HandFrame(chestDelta * d.leftFingers, chestDelta * vec3(1, 0, 0));
  vec3 leftWrist = fore - leftRot * HandGripPoint();
  if (h == Held::Knife) leftWrist = chestPos + chestDelta * (vec3(-0.12f, 1.34f, 0.3f) - w0.pos[kSpine1]);
  if (o.leftFree > 0) leftWrist = glm::mix(leftWrist, o.leftAt, o.leftFree);
  ReachArm(p, kLUpper, leftWrist, d.leftPole, leftRot);
  return p;
}

// ------------------------------------------------------------------ deaths

// A fall: the pelvis's place and turn over time, with knees, hips, spine and arms.
struct FallKey {
  float t;
  vec3 pelvis;      // position
  vec3 pelvisRot;   // degrees pitch, yaw, roll
  float hips;       // thigh pitch (negative: forward)
  float knees;
  float spine;      // spine pitch
  float armsOut;    // shoulder abduction
  float armsFwd;    // shoulder forward swing
  float elbows;
  float head;
};

Pose FallPose(const std::vector<FallKey>& k, float t, float legSplay) {
  auto f = [&](auto get) {
    std::vector<std::pair<float, float>> c;
    for (const auto& key : k) c.emplace_back(key.t, get(key));
    return Curve(c, t);
  };
  std::vector<std::pair<float, vec3>> pp, pr;
  for (const auto& key : k) pp.emplace_back(key.t, key.pelvis), pr.emplace_back(key.t, key.pelvisRot);
  Pose p;
  p.pelvis = Curve3(pp, t);
  vec3 r = Curve3(pr, t);
  p.rot[kPelvis] = engine::Transform::Euler(r);
  float hips = f([](const FallKey& x) { return x.hips; }), knees = f([](const FallKey& x) { return x.knees; });
  p.rot[kLThigh] = Rz(-legSplay) * Rx(hips);
  p.rot[kRThigh] = Rz(legSplay * 0.6f) * Rx(hips * 0.8f);
  p.rot[kLCalf] = Rx(knees);
  p.rot[kRCalf] = Rx(knees * 0.85f);
  p.rot[kLFoot] = Rx(-10.0f);
  p.rot[kRFoot] = Rx(-10.0f);
  float sp = f([](const FallKey& x) { return x.spine; });
  p.rot[kSpine] = Rx(sp * 0.5f);
  p.rot[kSpine1] = Rx(sp * 0.5f);
  p.rot[kHead] = Rx(f([](const FallKey& x) { return x.head; }));
  float out = f([](const FallKey& x) { return x.armsOut; }), fwd = f([](const FallKey& x) { return x.armsFwd; });
  float el = f([](const FallKey& x) { return x.elbows; });
  p.rot[kRUpper] = Rz(out) * Rx(-fwd);
  p.rot[kLUpper] = Rz(-out * 0.8f) * Rx(-fwd * 1.1f);
  p.rot[kRFore] = Rx(-el);
  p.rot[kLFore] = Rx(-el * 0.7f);
  return p;
}

// Pelvis heights when lying: on the back or the front about 0.13 m, on a side about 0.17 m.
const std::vector<FallKey> kDeathBack = {
    {0.0f, {0, 0.975f, 0}, {0, 0, 0}, 0, 6, 0, 6, 4, 14, 0},
    {0.12f, {0, 0.95f, -0.05f}, {-8, 0, 0}, -5, 20, -18, 20, 10, 20, -15},
    {0.4f, {0, 0.62f, -0.22f}, {-35, 0, 0}, -40, 80, -10, 50, 20, 30, -10},
    {0.7f, {0, 0.25f, -0.5f}, {-75, 0, 0}, -35, 45, 0, 70, 25, 30, 8},
    {0.9f, {0, 0.13f, -0.62f}, {-92, 0, 0}, -12, 16, 4, 80, 10, 25, 0},
    {1.1f, {0, 0.13f, -0.64f}, {-90, 0, 0}, -10, 14, 2, 78, 8, 22, -4},
};
const std::vector<FallKey> kDeathFront = {
    {0.0f, {0, 0.975f, 0}, {0, 0, 0}, 0, 6, 0, 6, 4, 14, 0},
    {0.15f, {0, 0.9f, 0.03f}, {10, 0, 0}, -10, 30, 15, 10, 20, 30, 15},
    {0.45f, {0, 0.52f, 0.12f}, {15, 0, 0}, -15, 95, 25, 20, 50, 40, 10},
    {0.75f, {0, 0.3f, 0.45f}, {60, 0, 0}, -10, 60, 10, 30, 80, 50, -10},
    {0.95f, {0, 0.13f, 0.62f}, {90, 0, 0}, 4, 10, 0, 40, 150, 30, -20},
    {1.15f, {0, 0.13f, 0.64f}, {90, 0, 0}, 2, 8, 0, 42, 155, 25, -24},
};
const std::vector<FallKey> kDeathSide = {
    {0.0f, {0, 0.975f, 0}, {0, 0, 0}, 0, 6, 0, 6, 4, 14, 0},
    {0.15f, {0.03f, 0.9f, 0}, {0, 20, 8}, -15, 35, 10, 15, 10, 50, 10},
    {0.45f, {-0.1f, 0.55f, 0.05f}, {10, 45, 30}, -35, 85, 20, 30, 30, 60, 10},
    {0.75f, {-0.3f, 0.25f, 0.1f}, {5, 60, 75}, -45, 70, 15, 50, 20, 40, 0},
    {0.95f, {-0.4f, 0.17f, 0.12f}, {0, 65, 92}, -40, 60, 10, 60, 30, 30, -10},
    {1.15f, {-0.42f, 0.17f, 0.12f}, {0, 66, 90}, -38, 58, 8, 62, 28, 28, -12},
};

std::vector<engine::AnimationClipPtr> Clips() {
  std::vector<engine::AnimationClipPtr> out;
  out.push_back(Bake({"idle", 6.0f, true, AllBones(), true, IdlePose, 48}));
  struct Dir {
    const char* name;
    vec3 move;
  };
  const Dir dirs[] = {{"forward", {0, 0, 1}}, {"back", {0, 0, -1}}, {"left", {-1, 0, 0}}, {"right", {1, 0, 0}}};
  for (const Dir& d : dirs) {
    vec3 m = d.move;
    out.push_back(Bake({std::string("walk_") + d.name, kWalk.cycle, true, AllBones(), true,
                        [m](float t) { return GaitPose(kWalk, m, t / kWalk.cycle); }, 24}));
    out.push_back(Bake({std::string("run_") + d.name, kRun.cycle, true, AllBones(), true,
                        [m](float t) { return GaitPose(kRun, m, t / kRun.cycle); }, 20}));
  }
  out.push_back(Bake({"death0", 1.1f, false, AllBones(), true, [](float t) { return FallPose(kDeathBack, t, 12.0f); }, 22}));
  out.push_back(Bake({"death1", 1.15f, false, AllBones(), true, [](float t) { return FallPose(kDeathFront, t, 8.0f); }, 23}));
  out.push_back(Bake({"death2", 1.15f, false, AllBones(), true, [](float t) { return FallPose(kDeathSide, t, 20.0f); }, 23}));

  auto hold = [](Held h) {
    return [h](float t) {
      HoldOffsets o;
      o.breath = 1.2f * std::sin(2 * kPi * t / 2.0f);
      return HoldPose(h, o);
    };
  };
  out.push_back(Bake({"upper_idle", 2.0f, true, UpperBones(), false, hold(Held::Rifle), 12}));
  out.push_back(Bake({"upper_idle_handgun", 2.0f, true, UpperBones(), false, hold(Held::Pistol), 12}));
  out.push_back(Bake({"upper_idle_knife", 2.0f, true, UpperBones(), false, hold(Held::Knife), 12}));
  // Recoil: a sharp kick back and up, then a settle.
  auto recoil = [](Held h, float back, float up, float chest, float len) {
    return [=](float t) {
      HoldOffsets o;
      float k = t < 0.04f ? t / 0.04f : std::exp(-(t - 0.04f) / (len * 0.3f));
      o.gunMove = {0.0f, up * 0.002f * k, -back * k};
      o.gunTurn = {-up * k, 0.0f, 0.0f};
      o.chest = {-chest * k, 0.0f, 0.0f};
      o.head = {chest * 0.5f * k, 0, 0};
      return HoldPose(h, o);
    };
  };
  out.push_back(Bake({"upper_shoot", 0.3f, false, UpperBones(), false, recoil(Held::Rifle, 0.05f, 7.0f, 3.0f, 0.3f), 15}));
  out.push_back(Bake({"upper_shoot_handgun", 0.3f, false, UpperBones(), false, recoil(Held::Pistol, 0.03f, 16.0f, 1.5f, 0.3f), 15}));
  // The knife: a slash from the right shoulder across and down to the left.
  out.push_back(Bake({"upper_shoot_knife", 0.45f, false, UpperBones(), false, [](float t) {
                        HoldOffsets o;
                        o.gunMove = Curve3({{0.0f, {0, 0, 0}}, {0.1f, {0.08f, 0.22f, -0.06f}}, {0.24f, {-0.3f, -0.05f, 0.12f}}, {0.45f, {0, 0, 0}}}, t);
                        o.gunTurn = Curve3({{0.0f, {0, 0, 0}}, {0.1f, {-30, 20, -40}}, {0.24f, {20, -50, -70}}, {0.45f, {0, 0, 0}}}, t);
                        o.chest = Curve3({{0.0f, {0, 0, 0}}, {0.1f, {-4, 15, 0}}, {0.24f, {8, -30, 0}}, {0.45f, {0, 0, 0}}}, t);
                        return HoldPose(Held::Knife, o);
                      }, 18}));
  // Reloads: the gun tilts, the left hand takes the magazine down to the belt and back.
  out.push_back(Bake({"upper_reload", 1.8f, false, UpperBones(), false, [](float t) {
                        HoldOffsets o;
                        float tilt = Curve({{0.0f, 0}, {0.25f, 1}, {1.45f, 1}, {1.75f, 0}}, t);
                        o.gunTurn = {-10 * tilt, 10 * tilt, -35 * tilt};
                        o.gunMove = {-0.04f * tilt, 0.03f * tilt, -0.04f * tilt};
                        o.chest = {6 * tilt, -6 * tilt, 0};
                        o.head = {10 * tilt, 8 * tilt, 0};
                        o.leftFree = Curve({{0.0f, 0}, {0.3f, 1}, {1.3f, 1}, {1.6f, 0}}, t);
                        o.leftAt = Curve3({{0.3f, {0.02f, 1.08f, 0.3f}}, {0.65f, {-0.14f, 0.98f, 0.16f}}, {0.95f, {-0.12f, 1.0f, 0.18f}}, {1.3f, {0.06f, 1.12f, 0.32f}}}, t);
                        return HoldPose(Held::Rifle, o);
                      }, 36}));
  out.push_back(Bake({"upper_reload_handgun", 1.5f, false, UpperBones(), false, [](float t) {
                        HoldOffsets o;
                        float tilt = Curve({{0.0f, 0}, {0.2f, 1}, {1.2f, 1}, {1.45f, 0}}, t);
                        o.gunMove = {0.02f * tilt, -0.08f * tilt, -0.15f * tilt};
                        o.gunTurn = {-25 * tilt, -10 * tilt, -20 * tilt};
                        o.head = {12 * tilt, 0, 0};
                        o.leftFree = Curve({{0.0f, 0}, {0.25f, 1}, {1.1f, 1}, {1.35f, 0}}, t);
                        o.leftAt = Curve3({{0.25f, {-0.05f, 1.1f, 0.25f}}, {0.6f, {-0.15f, 0.98f, 0.14f}}, {0.85f, {-0.12f, 1.02f, 0.16f}}, {1.1f, {0.0f, 1.14f, 0.26f}}}, t);
                        return HoldPose(Held::Pistol, o);
                      }, 30}));
  // The throw: the rifle drops to the right hip while the left arm winds up behind the head,
  // throws overarm and follows through, then the hands come back to the hold.
  out.push_back(Bake({"upper_throw", 0.9f, false, UpperBones(), false, [](float t) {
                        HoldOffsets o;
                        float low = Curve({{0.0f, 0}, {0.15f, 1}, {0.65f, 1}, {0.9f, 0}}, t);
                        o.gunMove = vec3(0.06f, -0.2f, -0.08f) * low;
                        o.gunTurn = vec3(40.0f, 10.0f, 0.0f) * low;
                        o.leftFree = low;
                        o.leftAt = Curve3({{0.1f, {-0.2f, 1.45f, 0.1f}}, {0.3f, {-0.3f, 1.66f, -0.2f}}, {0.45f, {-0.12f, 1.66f, 0.42f}},
                                           {0.62f, {0.08f, 1.2f, 0.4f}}}, t);
                        o.chest = Curve3({{0.0f, {0, 0, 0}}, {0.3f, {-8, -45, 0}}, {0.48f, {14, 20, 0}}, {0.65f, {10, 15, 0}}, {0.9f, {0, 0, 0}}}, t);
                        return HoldPose(Held::Rifle, o);
                      }, 27}));
  // Hit reactions: the chest and head knocked back or aside, the gun kept in the hands.
  auto flinch = [](Held h, vec3 chest, vec3 head) {
    return [=](float t) {
      HoldOffsets o;
      float k = t < 0.06f ? t / 0.06f : std::exp(-(t - 0.06f) / 0.09f);
      o.chest = chest * k;
      o.head = head * k;
      return HoldPose(h, o);
    };
  };
  out.push_back(Bake({"upper_damage0", 0.4f, false, UpperBones(), false, flinch(Held::Rifle, {-12, 0, 0}, {-15, 0, 0}), 16}));
  out.push_back(Bake({"upper_damage1", 0.4f, false, UpperBones(), false, flinch(Held::Rifle, {-5, -16, 8}, {-5, -12, 10}), 16}));
  out.push_back(Bake({"upper_damage2", 0.4f, false, UpperBones(), false, flinch(Held::Rifle, {-4, 16, -8}, {8, 14, -10}), 16}));
  out.push_back(Bake({"upper_damage_handgun", 0.4f, false, UpperBones(), false, flinch(Held::Pistol, {-10, 8, 4}, {-14, 6, 0}), 16}));
  return out;
}

// ------------------------------------------------------------------ template

int AddNode(ObjectTemplate& t, const std::string& name, int parent, vec3 pos = vec3(0.0f), quat rot = quat(1, 0, 0, 0)) {
  TemplateNode n = Node(name, parent, pos, rot);
  n.layer = 8;
  t.nodes.push_back(n);
  return static_cast<int>(t.nodes.size() - 1);
}

// The skeleton below the root, the skin over it and the five meshes; returns the bones' nodes.
std::array<int, kBoneCount> Body(ObjectTemplate& t, const engine::MaterialPtr& body, const engine::MaterialPtr& gear) {
  std::array<int, kBoneCount> node{};
  for (int b = 0; b < kBoneCount; ++b) {
    const BoneDef& d = kBones[static_cast<size_t>(b)];
    node[static_cast<size_t>(b)] = AddNode(t, d.name, d.parent < 0 ? 0 : node[static_cast<size_t>(d.parent)], d.pos, RestRotation(b));
  }
  World rest = Solve(Pose());
  engine::TemplateSkin skin;
  for (int b = 0; b < kBoneCount; ++b) {
    skin.joints.push_back(node[static_cast<size_t>(b)]);
    glm::mat4 bind = glm::translate(glm::mat4(1.0f), rest.pos[static_cast<size_t>(b)]) * glm::mat4_cast(rest.rot[static_cast<size_t>(b)]);
    skin.inverseBindMatrices.push_back(glm::inverse(bind));
  }
  skin.rootBone = node[kPelvis];
  t.skins.push_back(skin);
  struct Part {
    const char* name;
    std::vector<Solid> solids;
    bool base;
  };
  const Part parts[] = {{"Soldier_default", BaseBody(), true}, {"Soldier_storm", Assault(), false}, {"Soldier_scout", Scout(), false},
                        {"Soldier_heavy", Heavy(), false},     {"Soldier_sniper", Sniper(), false}};
  for (const Part& p : parts) {
    MeshBuilder mb;
    for (const Solid& s : p.solids) mb.Add(s, 0);
    int n = AddNode(t, p.name, 0);
    t.nodes[static_cast<size_t>(n)].mesh = mb.Build(t.name + "_" + p.name, true);
    t.nodes[static_cast<size_t>(n)].materials = {p.base ? body : gear};
    t.nodes[static_cast<size_t>(n)].skin = 0;
  }
  return node;
}

// The animator: a base layer (idle, the walk/run blend by "x"/"y" while "state" is 1, the
// deaths) and an upper-body layer from the chest up that the game plays one-shots on.
engine::AnimatorDesc Animator() {
  using A = engine::AnimatorDesc;
  A a;
  a.crossFade = 0.15f;
  a.parameters = {{"state", true, 0.0f}, {"x", false, 0.0f}, {"y", false, 0.0f}};
  A::Layer base;
  base.name = "Base";
  base.weight = 1.0f;
  base.defaultState = "Idle";
  base.states.push_back({"Idle", "idle", 1.0f, true, "", "", {}});
  A::State move{"Move", "", 1.0f, true, "x", "y", {}};
  move.blend = {{"idle", {0, 0}},          {"walk_forward", {0, 0.5f}}, {"walk_back", {0, -0.5f}}, {"walk_left", {-0.5f, 0}},
                {"walk_right", {0.5f, 0}}, {"run_forward", {0, 1}},     {"run_back", {0, -1}},     {"run_left", {-1, 0}},
                {"run_right", {1, 0}}};
  base.states.push_back(move);
  for (int i = 0; i < 3; ++i) base.states.push_back({"Death" + std::to_string(i), "death" + std::to_string(i), 1.0f, false, "", "", {}});
  base.transitions.push_back({"Idle", "Move", "state", A::Transition::Op::Equal, 1.0f, false, -1.0f});
  base.transitions.push_back({"Move", "Idle", "state", A::Transition::Op::Equal, 0.0f, false, 0.25f});
  A::Layer upper;
  upper.name = "UpperBody";
  upper.weight = 0.0f;
  upper.defaultState = "Idle";
  upper.maskFrom = {BonePath(kSpine1)};
  const std::pair<const char*, const char*> states[] = {
      {"Idle", "upper_idle"},           {"IdleHandgun", "upper_idle_handgun"},     {"IdleKnife", "upper_idle_knife"},
      {"Shoot", "upper_shoot"},         {"ShootHandgun", "upper_shoot_handgun"},   {"ShootKnife", "upper_shoot_knife"},
      {"Reload", "upper_reload"},       {"ReloadHandgun", "upper_reload_handgun"}, {"Throw0", "upper_throw"},
      {"Damage0", "upper_damage0"},     {"Damage1", "upper_damage1"},              {"Damage2", "upper_damage2"},
      {"DamageHandgun", "upper_damage_handgun"}};
  // One-shots hold their last frame, which is the holding pose of their weapon, until the game
  // plays the holding pose again.
  for (const auto& [name, clip] : states) upper.states.push_back({name, clip, 1.0f, std::string(name).rfind("Idle", 0) == 0, "", "", {}});
  a.layers = {base, upper};
  return a;
}

}  // namespace

std::vector<std::string> SoldierStateNames() {
  std::vector<std::string> out;
  for (const auto& l : Animator().layers)
    for (const auto& st : l.states) out.push_back(l.name + "/" + st.name);
  return out;
}

glm::vec3 HandGripPoint() { return {-0.05f, 0.0f, 0.005f}; }
glm::quat HandReferenceRotation() { return engine::Transform::Euler({0.0f, -90.0f, -90.0f}); }

engine::TexturePtr SoldierTexture(const std::string& name, int team) {
  auto t = Atlas(name, SoldierPalette(team), team == 0 ? 0x50ed1u : 0x50ed2u);
  t->mipmaps = true;
  return t;
}

std::vector<std::string> SoldierClipNames() {
  std::vector<std::string> n;
  for (const auto& c : Clips()) n.push_back(c->name);
  return n;
}

ObjectTemplate SoldierTemplate(const engine::MaterialPtr& body, const engine::MaterialPtr& gear) {
  ObjectTemplate t;
  t.name = "p_soldier";
  AddNode(t, t.name, -1);
  std::array<int, kBoneCount> bones = Body(t, body, gear);
  // Hit boxes: the body box on the root spans the whole soldier (a shot high on it is probed for
  // the head), the head box rides on the head bone. Both are triggers on the avatars' layer.
  engine::ColliderDesc bodyBox;
  bodyBox.type = engine::ColliderDesc::Type::Box;
  bodyBox.isTrigger = true;
  bodyBox.center = {0.0f, 0.94f, 0.0f};
  bodyBox.size = {0.62f, 1.88f, 0.46f};
  t.nodes[0].colliders.push_back(bodyBox);
  engine::ColliderDesc headBox = bodyBox;
  headBox.center = {0.0f, 0.115f, 0.01f};
  headBox.size = {0.27f, 0.28f, 0.29f};
  t.nodes[static_cast<size_t>(bones[kHead])].colliders.push_back(headBox);
  engine::AnimationDesc anim;
  anim.clips = Clips();
  anim.defaultClip = "idle";
  anim.playAutomatically = true;
  t.nodes[0].animation = anim;
  t.nodes[0].animator = Animator();
  return t;
}

ObjectTemplate RagdollTemplate(const engine::MaterialPtr& body, const engine::MaterialPtr& gear) {
  ObjectTemplate t;
  t.name = "p_soldier_rigi";
  AddNode(t, t.name, -1);
  std::array<int, kBoneCount> node = Body(t, body, gear);
  // The eleven bodies of the ragdoll, each joined to the body above it, limits counted from the
  // standing pose: hips swing far forward, knees and elbows bend one way only.
  using J = engine::JointDesc;
  using C = engine::ColliderDesc;
  auto capsule = [](float r, float h, float down) {
    C c;
    c.type = C::Type::Capsule;
    c.radius = r;
    c.height = h;
    c.direction = 1;
    c.center = {0.0f, -down, 0.0f};
    return c;
  };
  auto box = [](vec3 center, vec3 size) {
    C c;
    c.type = C::Type::Box;
    c.center = center;
    c.size = size;
    return c;
  };
  auto cone = [](vec3 axis, vec3 swingAxis, float s1, float s2, float tw) {
    J j;
    j.type = J::Type::ConeTwist;
    j.axis = axis, j.swingAxis = swingAxis, j.swing1 = s1, j.swing2 = s2, j.twist = tw;
    return j;
  };
  auto hinge = [](float lo, float hi) {
    J j;
    j.type = J::Type::Hinge;
    j.axis = {1, 0, 0};
    j.lowerLimit = lo, j.upperLimit = hi;
    return j;
  };
  struct Part {
    int bone;
    float mass;
    C collider;
    int joinedTo;  // -1: none (the pelvis)
    J joint;
  };
  const Part parts[] = {
      {kPelvis, 12.0f, box({0, -0.03f, 0}, {0.34f, 0.22f, 0.24f}), -1, J{}},
      {kSpine1, 14.0f, box({0, 0.1f, 0}, {0.38f, 0.34f, 0.26f}), kPelvis, cone({0, 1, 0}, {1, 0, 0}, 30, 20, 25)},
      {kHead, 5.0f, [] { C c; c.type = C::Type::Sphere; c.radius = 0.13f; c.center = {0, 0.11f, 0.01f}; return c; }(), kSpine1,
       cone({0, 1, 0}, {1, 0, 0}, 40, 30, 45)},
      {kLThigh, 8.0f, capsule(0.085f, 0.46f, 0.21f), kPelvis, cone({0, -1, 0}, {1, 0, 0}, 55, 30, 15)},
      {kRThigh, 8.0f, capsule(0.085f, 0.46f, 0.21f), kPelvis, cone({0, -1, 0}, {1, 0, 0}, 55, 30, 15)},
      {kLCalf, 4.0f, capsule(0.068f, 0.5f, 0.22f), kLThigh, hinge(0, 130)},
      {kRCalf, 4.0f, capsule(0.068f, 0.5f, 0.22f), kRThigh, hinge(0, 130)},
      {kLUpper, 3.0f, capsule(0.058f, 0.3f, 0.14f), kSpine1, cone({0, -1, 0}, {1, 0, 0}, 80, 70, 35)},
      {kRUpper, 3.0f, capsule(0.058f, 0.3f, 0.14f), kSpine1, cone({0, -1, 0}, {1, 0, 0}, 80, 70, 35)},
      {kLFore, 2.0f, capsule(0.052f, 0.38f, 0.17f), kLUpper, hinge(-135, 0)},
      {kRFore, 2.0f, capsule(0.052f, 0.38f, 0.17f), kRUpper, hinge(-135, 0)},
  };
  for (const Part& p : parts) {
    TemplateNode& n = t.nodes[static_cast<size_t>(node[static_cast<size_t>(p.bone)])];
    n.layer = 12;
    n.colliders.push_back(p.collider);
    engine::RigidbodyDesc rb;
    rb.mass = p.mass;
    rb.drag = 0.05f;
    rb.angularDrag = 0.6f;
    rb.interpolate = true;
    n.rigidbody = rb;
    if (p.joinedTo >= 0) {
      J j = p.joint;
      j.connectedNode = node[static_cast<size_t>(p.joinedTo)];
      n.joints.push_back(j);
    }
  }
  return t;
}

}  // namespace packer
