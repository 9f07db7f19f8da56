/*
 * Describes each weapon as lists of boxes and tubes in gun space, +Z along the barrel and +Y up,
 * and turns them into meshes, node trees and clips. MakeWeapon picks a family builder by name,
 * which fills the WeaponModel's solid lists and its muzzle, grip, fore and magazine points, then
 * adds what is special to that weapon. ProfileMesh, FirstPerson and ThirdPerson only read the
 * finished model. Solids on bone 1 follow the magazine bone in first person, and the anchor points
 * place the hands, bones and flashes, so geometry and anchors must be changed together.
 */
#include "tools/packer/Weapons.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/scene/Transform.h"
#include "game/weapons/WeaponData.h"
#include "tools/packer/Soldier.h"

namespace packer {

using engine::AnimationClip;
using engine::ObjectTemplate;
using engine::TemplateNode;
using glm::vec3;

namespace {

// ------------------------------------------------------------------ solids in gun space

// A box from z0 to z1 and y0 to y1, HW either side of x = X.
Solid Bz(float z0, float z1, float y0, float y1, float hw, int cell, float x = 0.0f) {
  // Z comes first in the arguments since most parts are laid out along the barrel; X is the centre
  // of the width, not an edge.
  Solid s;
  s.min = {x - hw, y0, z0};
  s.max = {x + hw, y1, z1};
  s.cell = cell;
  return s;
}
// An eight-sided tube along Z centred at (X, YC) with radius R.
Solid Tube(float z0, float z1, float yc, float r, int cell, int sides = 8, float x = 0.0f) {
  // Stored as the box that encloses the circle, so moving a tube means shifting min and max by the
  // same amount.
  Solid s;
  s.min = {x - r, yc - r, z0};
  s.max = {x + r, yc + r, z1};
  s.cell = cell;
  s.sides = sides;
  return s;
}
// The angle is in degrees. A positive pitch tips the +Z end down and swings the lower end of an
// upright part backward; a negative one swings it forward.
Solid Pitch(Solid s, float deg) {
  s.pitch = deg;
  return s;
}
Solid Taper(Solid s, float t) {
  s.taper = t;
  return s;
}
// Selects the bone within the mesh's skin: for the gun 0 is Gun_bone and 1 is Mag_bone, for the
// arms 0 is the right hand and 1 the left.
Solid Bone(Solid s, int b) {
  s.bone = b;
  return s;
}

// The parts most guns share: a pistol grip leaning back and a trigger guard below the receiver.
void Grip(std::vector<Solid>& g, float z, float y, int cell, float len = 0.095f, float lean = 18.0f) {
  // Y is the underside of the receiver: the grip hangs LEN below it, and the guard and trigger are
  // placed relative to Z, ahead of the grip.
  g.push_back(Pitch(Bz(z - 0.022f, z + 0.012f, y - len, y, 0.016f, cell), lean));
  g.push_back(Bz(z + 0.012f, z + 0.058f, y - 0.032f, y - 0.026f, 0.006f, kGunmetal));  // guard bottom
  g.push_back(Bz(z + 0.052f, z + 0.058f, y - 0.032f, y, 0.006f, kGunmetal));          // guard front
  g.push_back(Bz(z + 0.026f, z + 0.032f, y - 0.022f, y, 0.003f, kBright));            // trigger
}

// The rear sight is a wide block and the front one a thin post that ends 0.004 higher, so the post
// shows above the block.
void IronSights(std::vector<Solid>& g, float zRear, float zFront, float yTop) {
  g.push_back(Bz(zRear, zRear + 0.02f, yTop, yTop + 0.018f, 0.012f, kGunmetal));
  g.push_back(Bz(zFront, zFront + 0.012f, yTop - 0.01f, yTop + 0.022f, 0.003f, kGunmetal));
}

void Scope(std::vector<Solid>& g, float z0, float z1, float y, float r) {
  // Y is the optical axis. The mounts reach down to Y - R - 0.02, so the caller has to pick Y to
  // meet the gun: 0.085 with radius 0.024 puts the feet at 0.041, just inside a top cover that
  // ends at 0.043.
  g.push_back(Tube(z0, z1, y, r * 0.72f, kPolymer));
  g.push_back(Tube(z0 - 0.03f, z0 + 0.02f, y, r * 0.95f, kPolymer));  // eyepiece
  g.push_back(Tube(z1 - 0.04f, z1 + 0.01f, y, r, kPolymer));          // objective bell
  // The lens reaches 0.002 beyond the bell and is narrower, so its face does not coincide with the
  // bell's end.
  g.push_back(Tube(z1 + 0.008f, z1 + 0.012f, y, r * 0.8f, kGlass));
  g.push_back(Bz((z0 + z1) * 0.5f - 0.012f, (z0 + z1) * 0.5f + 0.012f, y + r * 0.6f, y + r * 1.1f, 0.01f, kGunmetal));  // turret
  g.push_back(Bz(z0 + 0.03f, z0 + 0.05f, y - r - 0.02f, y - r * 0.5f, 0.008f, kGunmetal));  // rings
  g.push_back(Bz(z1 - 0.08f, z1 - 0.06f, y - r - 0.02f, y - r * 0.5f, 0.008f, kGunmetal));
}

// Measurements and choices for Rifle. MakeWeapon overrides just the fields in which a weapon
// differs, so changing a default here changes each long gun that does not set that field.
struct RifleSpec {
  float recv = 0.26f;         // receiver length
  float barrel = 0.26f;       // barrel beyond the handguard
  float guard = 0.2f;         // handguard length
  int recvCell = kGunmetal, guardCell = kPolymer, stockCell = kPolymer, gripCell = kPolymer;
  enum Mag { Curved, Straight, Drum, Stick, Tube, None } mag = Straight;
  float magLen = 0.16f;
  enum Stock { Fixed, Skeleton, Buffer, Wooden, NoStock } stock = Buffer;
  float stockLen = 0.26f;
  bool rail = false, silencer = false, gasTube = false, carry = false;
  float barrelR = 0.011f;
  float height = 0.07f;  // receiver height
};

// A long gun: receiver from z = -0.06, barrel forward, magazine (bone 1), stock (butt).
void Rifle(WeaponModel& w, const RifleSpec& s) {
  auto& g = w.gun;
  float h = s.height;
  float yTop = h * 0.5f, yBot = -h * 0.5f;
  // Lengths chain forward from here: receiver, handguard, barrel. With 0.27, 0.17 and 0.2 the
  // receiver ends at 0.21, the guard at 0.38 and the barrel at 0.58.
  float z0 = -0.06f, z1 = z0 + s.recv;
  g.push_back(Bz(z0, z1, yBot, yTop, 0.024f, s.recvCell));
  g.push_back(Bz(z0 + 0.02f, z1 - 0.02f, yTop, yTop + 0.008f, 0.02f, kSteel));  // top cover
  g.push_back(Bz(z0 + 0.08f, z0 + 0.14f, 0.0f, 0.018f, 0.026f, kBright));         // ejection port
  float gz1 = z1 + s.guard;
  // A guard of 0 leaves the box out, and gz1 then equals z1, so the barrel starts straight at the
  // receiver.
  if (s.guard > 0) g.push_back(Bz(z1, gz1, yBot + 0.008f, yTop - 0.006f, 0.026f, s.guardCell));
  // The fourth slot ends 0.17 past the receiver, hence the minimum guard of 0.18. The slots are
  // 0.0005 wider per side than the guard, so they show on its faces instead of coinciding with
  // them.
  for (int i = 0; i < 4 && s.guardCell != kWood && s.guard >= 0.18f; ++i)  // vent slots
    g.push_back(Bz(z1 + 0.03f + i * 0.04f, z1 + 0.05f + i * 0.04f, -0.01f, 0.01f, 0.0265f, kRubber));
  float tip = gz1 + s.barrel;
  g.push_back(Tube(gz1 - 0.01f, tip, 0.006f, s.barrelR, kSteel));
  if (s.silencer) {
    g.push_back(Tube(tip - 0.02f, tip + 0.16f, 0.006f, 0.022f, kPolymer, 10));
    // Moving the tip here, before the sights and the muzzle point are placed, carries both forward
    // onto the silencer. A tip at 0.31 becomes 0.47.
    tip += 0.16f;
  } else {
    g.push_back(Tube(tip - 0.05f, tip, 0.006f, s.barrelR * 1.5f, kGunmetal, 6));  // muzzle brake
  }
  if (s.gasTube) g.push_back(Tube(z1 - 0.01f, gz1 + 0.03f, yTop + 0.004f, 0.008f, kSteel));
  if (s.rail) {
    g.push_back(Bz(z0 + 0.01f, gz1 - 0.01f, yTop + 0.008f, yTop + 0.018f, 0.012f, kPolymer));
    for (int i = 0; i < 9; ++i)
      g.push_back(Bz(z0 + 0.02f + i * 0.045f, z0 + 0.03f + i * 0.045f, yTop + 0.018f, yTop + 0.022f, 0.012f, kGunmetal));
  }
  if (s.carry) g.push_back(Bz(z0 + 0.06f, z1 - 0.02f, yTop + 0.008f, yTop + 0.04f, 0.01f, s.recvCell));
  // A rail or carry handle takes the place of the rear sight, so those guns get a front post only.
  if (!s.rail && !s.carry) IronSights(g, z0 + 0.05f, tip - 0.06f, yTop + 0.004f);
  else g.push_back(Bz(tip - 0.07f, tip - 0.055f, yTop - 0.01f, yTop + 0.03f, 0.004f, kGunmetal));  // front post
  Grip(g, z0 + 0.07f, yBot, s.gripCell);
  // Magazine, on bone 1 so the reload can take it out.
  float mz = z0 + 0.15f;
  // The magazine's solids stay in gun space; this point is where FirstPerson puts Mag_bone, about
  // which the magazine turns during the reload. It is set even without a magazine, so a weapon
  // with another moving part has to replace it afterwards.
  w.magPivot = {0.0f, yBot, mz};
  switch (s.mag) {
    case RifleSpec::Curved:
      // Two overlapping pieces make the curve: the upper leans 8 degrees and the lower 28, both
      // with the bottom end forward.
      g.push_back(Bone(Pitch(Bz(mz - 0.02f, mz + 0.035f, yBot - 0.08f, yBot + 0.005f, 0.014f, kGunmetal), -8), 1));
      g.push_back(Bone(Pitch(Bz(mz - 0.005f, mz + 0.05f, yBot - s.magLen, yBot - 0.07f, 0.014f, kPolymer), -28), 1));
      break;
    case RifleSpec::Straight:
      g.push_back(Bone(Pitch(Bz(mz - 0.02f, mz + 0.03f, yBot - s.magLen, yBot + 0.005f, 0.013f, kGunmetal), -6), 1));
      // The floor plate shares the body's pitch and is a little larger on all sides, so it reads
      // as a separate part.
      g.push_back(Bone(Pitch(Bz(mz - 0.024f, mz + 0.034f, yBot - s.magLen - 0.01f, yBot - s.magLen + 0.005f, 0.016f, kPolymer), -6), 1));
      break;
    case RifleSpec::Stick:
      g.push_back(Bone(Bz(mz - 0.016f, mz + 0.016f, yBot - s.magLen, yBot + 0.005f, 0.011f, kGunmetal), 1));
      break;
    case RifleSpec::Drum:
      g.push_back(Bone(Bz(mz - 0.012f, mz + 0.012f, yBot - 0.03f, yBot + 0.005f, 0.012f, kGunmetal), 1));
      {
        // The tube is made around the origin, turned by yaw and only then moved under the receiver
        // by shifting both corners, which keeps its size.
        Solid d = Tube(-0.035f, 0.035f, 0.0f, 0.07f, kGunmetal, 12);
        d.yaw = 90;  // the drum's axis across the gun
        d.min += vec3(0, yBot - 0.09f, mz), d.max += vec3(0, yBot - 0.09f, mz);
        g.push_back(Bone(d, 1));
      }
      break;
    case RifleSpec::Tube:
      // A tubular magazine is fixed to the gun: it stays on bone 0, so the reload clip does not
      // carry it away.
      g.push_back(Tube(z1, gz1 + s.barrel * 0.6f, -0.018f, 0.012f, kGunmetal));
      break;
    case RifleSpec::None: break;
  }
  // Stock.
  auto& b = w.butt;
  // The stock goes into its own list because it is drawn with a separate material. With NoStock
  // the list stays empty, and FirstPerson then adds no Butt node.
  switch (s.stock) {
    case RifleSpec::Fixed:
    case RifleSpec::Wooden:
      b.push_back(Taper(Bz(z0 - s.stockLen, z0, yBot - 0.03f, yTop - 0.01f, 0.02f, s.stockCell), 1.0f));
      b.push_back(Pitch(Bz(z0 - s.stockLen, z0 - s.stockLen * 0.4f, yBot - 0.06f, yBot, 0.021f, s.stockCell), -8));
      b.push_back(Bz(z0 - s.stockLen - 0.012f, z0 - s.stockLen, yBot - 0.075f, yTop - 0.01f, 0.023f, kRubber));
      break;
    case RifleSpec::Skeleton:
      b.push_back(Bz(z0 - s.stockLen, z0, yTop - 0.02f, yTop - 0.008f, 0.01f, s.stockCell));
      b.push_back(Pitch(Bz(z0 - s.stockLen * 0.9f, z0, yBot - 0.03f, yBot - 0.018f, 0.01f, s.stockCell), -6));
      b.push_back(Bz(z0 - s.stockLen - 0.012f, z0 - s.stockLen, yBot - 0.06f, yTop, 0.02f, kRubber));
      break;
    case RifleSpec::Buffer:
      b.push_back(Tube(z0 - s.stockLen * 0.7f, z0, 0.0f, 0.016f, kPolymer));
      b.push_back(Bz(z0 - s.stockLen, z0 - s.stockLen * 0.35f, yBot - 0.05f, yTop - 0.005f, 0.021f, s.stockCell));
      b.push_back(Bz(z0 - s.stockLen - 0.012f, z0 - s.stockLen, yBot - 0.058f, yTop, 0.022f, kRubber));
      break;
    case RifleSpec::NoStock: break;
  }
  // Replaces the whole list with a single muzzle just ahead of the tip; a weapon with two barrels
  // must assign its own list after this call.
  w.muzzles = {{0.0f, 0.006f, tip + 0.01f}};
  w.grip = {0.0f, yBot - 0.05f, z0 + 0.055f};
  // The left hand rests 55 percent along the handguard: a receiver ending at 0.18 with a 0.2 guard
  // gives 0.29. Without a guard this falls at the receiver's front end, so such guns set their own
  // point after Rifle returns.
  w.fore = {0.0f, yBot - 0.005f, z1 + s.guard * 0.55f};
}

// SLIDE is the length of the slide, which starts at z = -0.03, and H its height; the bore runs at
// 0.45 of that height. The right and left hand points lie close together, unlike on a long gun.
void Pistol(WeaponModel& w, float slide, float h, int slideCell, int frameCell, bool silencer) {
  w.kind = WeaponModel::Kind::Pistol;
  auto& g = w.gun;
  g.push_back(Bz(-0.03f, slide - 0.03f, 0.0f, h, 0.014f, slideCell));                     // slide
  g.push_back(Bz(-0.01f, slide - 0.04f, -0.018f, 0.0f, 0.013f, frameCell));               // frame
  g.push_back(Bz(0.0f, 0.05f, h * 0.2f, h * 0.75f, 0.0145f, kRubber));                    // serrations
  g.push_back(Tube(slide - 0.04f, slide - 0.025f, h * 0.45f, 0.006f, kPolymer, 8));       // muzzle
  IronSights(g, -0.025f, slide - 0.045f, h);
  g.push_back(Pitch(Bz(-0.03f, 0.005f, -0.11f, -0.012f, 0.015f, frameCell), 16));         // grip
  // Only the base plate below the grip is modelled, on bone 1, so that is the part seen leaving
  // during a reload.
  g.push_back(Bone(Pitch(Bz(-0.026f, 0.0f, -0.125f, -0.108f, 0.0125f, kGunmetal), 16), 1)); // magazine base
  g.push_back(Bz(0.01f, 0.05f, -0.036f, -0.031f, 0.005f, frameCell));                     // guard
  g.push_back(Bz(0.045f, 0.05f, -0.036f, -0.018f, 0.005f, frameCell));
  g.push_back(Bz(0.022f, 0.028f, -0.03f, -0.016f, 0.003f, kBright));
  // The silencer starts where the muzzle ring ends, and the flash point follows it. For a slide of
  // 0.19 the tip moves from 0.165 to 0.305 and the flash sits at 0.31.
  float tip = slide - 0.025f;
  if (silencer) {
    g.push_back(Tube(tip, tip + 0.14f, h * 0.45f, 0.016f, kPolymer, 10));
    tip += 0.14f;
  }
  w.muzzles = {{0.0f, h * 0.45f, tip + 0.005f}};
  w.grip = {0.0f, -0.06f, -0.012f};
  w.fore = {0.0f, -0.07f, 0.0f};  // the left hand cups the right
  w.magPivot = {0.0f, -0.1f, -0.01f};
}

// Styles 0 and 1 have their own cases and any other number builds the curved knife. The blades use
// two or more tapered pieces, since one taper alone could not give both a long edge and a sharp
// point.
void Knife(WeaponModel& w, int style) {
  w.kind = WeaponModel::Kind::Knife;
  auto& g = w.gun;
  // Handle along Z from the fist, blade forward; held edge down.
  switch (style) {
    case 0:  // tactical: heavy clip point blade, guard, rubber handle
      g.push_back(Bz(-0.06f, 0.05f, -0.014f, 0.012f, 0.013f, kRubber));
      for (int i = 0; i < 4; ++i) g.push_back(Bz(-0.05f + i * 0.025f, -0.04f + i * 0.025f, -0.015f, 0.013f, 0.0135f, kPolymer));
      g.push_back(Bz(0.05f, 0.06f, -0.03f, 0.024f, 0.016f, kGunmetal));  // guard
      g.push_back(Taper(Bz(0.06f, 0.2f, -0.022f, 0.016f, 0.0035f, kBlade), 0.6f));
      g.push_back(Taper(Bz(0.2f, 0.25f, -0.016f, 0.01f, 0.003f, kBlade), 0.15f));
      g.push_back(Bz(0.08f, 0.19f, 0.01f, 0.018f, 0.0038f, kSteel));  // spine
      w.fore = {0.0f, 0.0f, 0.14f};
      break;
    case 1:  // balisong: two split handles, thin blade
      g.push_back(Bz(-0.07f, 0.05f, -0.012f, 0.0f, 0.012f, kSteel));
      g.push_back(Bz(-0.07f, 0.05f, 0.0f, 0.012f, 0.012f, kAccent));
      for (int i = 0; i < 3; ++i) g.push_back(Bz(-0.06f + i * 0.04f, -0.045f + i * 0.04f, -0.004f, 0.004f, 0.0125f, kBright));
      g.push_back(Tube(0.045f, 0.06f, 0.0f, 0.012f, kBright, 8));
      g.push_back(Taper(Bz(0.06f, 0.2f, -0.013f, 0.011f, 0.0025f, kBlade), 0.7f));
      g.push_back(Taper(Bz(0.2f, 0.24f, -0.01f, 0.007f, 0.002f, kBlade), 0.1f));
      w.fore = {0.0f, 0.0f, 0.13f};
      break;
    default: {  // karambit: curved hooked blade and a finger ring
      g.push_back(Pitch(Bz(-0.05f, 0.05f, -0.014f, 0.012f, 0.012f, kLeather), -8));
      Solid ring = Tube(-0.012f, 0.012f, 0.0f, 0.022f, kSteel, 10);
      ring.yaw = 90;
      // Centred at the origin when turned, then moved behind the handle, so the yaw does not
      // displace it.
      ring.min += vec3(0, 0.0f, -0.075f), ring.max += vec3(0, 0.0f, -0.075f);
      g.push_back(ring);
      // The hooked blade: short segments chained along a curve bending down and back.
      vec3 at{0.0f, 0.004f, 0.045f};
      const float angles[] = {-12.0f, 10.0f, 32.0f, 55.0f, 80.0f};
      for (int i = 0; i < 5; ++i) {
        // Each piece starts where the previous one ended. The first, at -12 degrees, runs from
        // (0.004, 0.045) in y and z to about (0.011, 0.078); later angles grow to 80, which points
        // almost straight down.
        float a = glm::radians(angles[i]), len = 0.034f;
        vec3 dir{0.0f, -std::sin(a), std::cos(a)};
        // Each piece is 0.003 longer at both ends than its step, which covers the wedge gaps that
        // open between turned boxes. The half height shrinks from 0.012 to 0.006 along the blade.
        Solid seg = Bz(-len * 0.5f - 0.003f, len * 0.5f + 0.003f, -0.012f + i * 0.0015f, 0.012f - i * 0.0015f, 0.0028f, kBlade);
        seg.pitch = angles[i];
        seg.taper = i == 4 ? 0.15f : 1.0f;
        vec3 c = at + dir * (len * 0.5f);
        // The piece was built around the origin, so adding the centre to both corners puts it in
        // place.
        seg.min += c, seg.max += c;
        g.push_back(seg);
        at += dir * len;
      }
      w.fore = {0.0f, 0.0f, 0.1f};
    }
  }
  // The fist closes round the back of the handle, so the guard and the front of the handle show.
  w.grip = {0.0f, 0.0f, -0.04f};
}

// Adds solids for four names only; MakeWeapon sends no other, and a new throwable needs a branch
// both there and here.
void Throwable(WeaponModel& w, const std::string& name) {
  w.kind = WeaponModel::Kind::Throwable;
  auto& g = w.gun;
  if (name == "grenade") {
    g.push_back(Tube(-0.04f, 0.04f, 0.0f, 0.032f, kOlive, 10));
    g.push_back(Tube(-0.045f, -0.035f, 0.0f, 0.026f, kOlive, 10));
    for (int i = 0; i < 3; ++i) g.push_back(Tube(-0.03f + i * 0.025f, -0.02f + i * 0.025f, 0.0f, 0.034f, kOlive, 10));
    g.push_back(Tube(0.04f, 0.06f, 0.0f, 0.012f, kSteel, 8));         // fuse
    g.push_back(Pitch(Bz(0.03f, 0.05f, 0.012f, 0.085f, 0.006f, kSteel), -20));  // spoon
    Solid ring = Tube(-0.002f, 0.002f, 0.0f, 0.013f, kBright, 8);
    ring.yaw = 90;
    ring.min += vec3(0.012f, 0.0f, 0.065f), ring.max += vec3(0.012f, 0.0f, 0.065f);
    g.push_back(ring);
  } else if (name == "contact") {
    g.push_back(Tube(-0.05f, 0.05f, 0.0f, 0.028f, kGunmetal, 8));
    g.push_back(Tube(0.05f, 0.075f, 0.0f, 0.02f, kOrange, 8));       // impact cap
    g.push_back(Tube(-0.055f, -0.045f, 0.0f, 0.024f, kSteel, 8));
    g.push_back(Bz(-0.03f, 0.03f, 0.026f, 0.032f, 0.01f, kOrange));   // warning band
    g.push_back(Tube(-0.01f, 0.01f, 0.0f, 0.0295f, kRed, 8));
  } else if (name == "mine") {
    // A flat disc with a pressure plate and a blinking light: lies on the ground (Y up).
    Solid disc = Tube(-0.028f, 0.028f, 0.0f, 0.11f, kOlive, 12);
    // Tubes run along Z, so a pitch of 90 stands the axis upright and lays the disc flat.
    disc.pitch = 90;
    g.push_back(disc);
    // The height is given before the turn: centred at y = 0.035 and 0.02 thick, the plate then
    // spans 0.025 to 0.045, overlapping the disc's top at 0.028.
    Solid plate = Tube(-0.01f, 0.01f, 0.035f, 0.05f, kGunmetal, 10);  // turned flat about its centre
    plate.pitch = 90;
    g.push_back(plate);
    g.push_back(Bz(0.06f, 0.08f, 0.02f, 0.04f, 0.01f, kRed));
  } else if (name == "tomahawk") {
    g.push_back(Bz(-0.13f, 0.16f, -0.012f, 0.012f, 0.011f, kDarkWood));             // haft
    g.push_back(Bz(-0.13f, -0.06f, -0.013f, 0.013f, 0.012f, kLeather));             // wrap
    g.push_back(Bz(0.12f, 0.17f, -0.016f, 0.05f, 0.014f, kGunmetal));               // head
    g.push_back(Taper(Pitch(Bz(0.11f, 0.18f, 0.05f, 0.1f, 0.004f, kBlade), 0), 1.0f));  // blade up
    g.push_back(Bz(0.125f, 0.165f, -0.05f, -0.016f, 0.008f, kGunmetal));            // spike
  }
  // The origin lies in the fist for each throwable, so the shapes above are laid out around the
  // point where they are held.
  w.grip = {0.0f, 0.0f, 0.0f};
  w.fore = {0.0f, -0.02f, 0.0f};
}

void Shield(WeaponModel& w) {
  w.kind = WeaponModel::Kind::Shield;
  auto& g = w.gun;
  // A riot shield standing on its bottom edge: 1.2 wide, 2 high, facing -Z (toward a shooter).
  g.push_back(Bz(-0.04f, 0.0f, 0.0f, 1.9f, 0.6f, kGunmetal));
  // The front details occupy z = -0.05 to -0.04, just ahead of the plate, while the feet and
  // handle sit on the +Z side where the bearer stands.
  g.push_back(Bz(-0.05f, -0.04f, 1.2f, 1.55f, 0.35f, kGlass));   // viewport
  g.push_back(Bz(-0.05f, -0.04f, 0.1f, 0.25f, 0.55f, kAccent));  // stripe
  g.push_back(Bz(-0.05f, -0.04f, 0.0f, 1.9f, 0.03f, kSteel, -0.58f));
  g.push_back(Bz(-0.05f, -0.04f, 0.0f, 1.9f, 0.03f, kSteel, 0.58f));
  g.push_back(Bz(-0.05f, -0.04f, 1.87f, 1.9f, 0.6f, kSteel));
  for (float x : {-0.4f, 0.4f}) g.push_back(Bz(0.0f, 0.08f, 0.0f, 0.35f, 0.04f, kSteel, x));  // feet
  g.push_back(Bz(0.0f, 0.06f, 0.95f, 1.05f, 0.15f, kRubber));  // handle
}

void Crossbow(WeaponModel& w) {
  w.kind = WeaponModel::Kind::Crossbow;
  auto& g = w.gun;
  g.push_back(Bz(-0.06f, 0.5f, -0.03f, 0.02f, 0.022f, kDarkWood));  // stock/rail
  g.push_back(Bz(0.0f, 0.48f, 0.02f, 0.03f, 0.008f, kSteel));       // flight groove
  g.push_back(Bz(0.46f, 0.5f, -0.02f, 0.05f, 0.025f, kGunmetal));   // riser
  for (float x : {-1.0f, 1.0f}) {                                   // limbs swept back
    // The loop variable is only a sign: it mirrors position and yaw, so both limbs come from one
    // set of numbers.
    Solid limb = Bz(0.44f, 0.47f, 0.01f, 0.03f, 0.16f, kPolymer, x * 0.18f);
    limb.yaw = x * -14.0f;
    g.push_back(limb);
    g.push_back(Bz(0.37f, 0.4f, 0.0f, 0.04f, 0.01f, kGunmetal, x * 0.34f));  // wheels
  }
  for (float x : {-1.0f, 1.0f}) {  // string drawn back to the latch
    Solid str = Bz(0.08f, 0.38f, 0.027f, 0.03f, 0.0015f, kWhite, x * 0.17f);
    // The opposite yaw of the two halves makes a V that narrows toward the rear.
    str.yaw = x * 46.0f;
    g.push_back(str);
  }
  Scope(g, 0.02f, 0.26f, 0.09f, 0.022f);
  Grip(g, 0.06f, -0.03f, kPolymer);
  w.butt.push_back(Bz(-0.34f, -0.06f, -0.09f, 0.02f, 0.021f, kWood));
  w.butt.push_back(Bz(-0.352f, -0.34f, -0.095f, 0.025f, 0.023f, kRubber));
  // The bolt is kept apart from the gun because FirstPerson gives it a node of its own, as it does
  // the explosive tip below; the other two mesh builders merge the bolt with the gun and leave out
  // the tip.
  w.bolt.push_back(Tube(0.06f, 0.52f, 0.034f, 0.005f, kSteel, 6));
  w.bolt.push_back(Bz(0.06f, 0.11f, 0.028f, 0.046f, 0.0015f, kRed));  // fletching
  w.bolt.push_back(Taper(Tube(0.52f, 0.56f, 0.034f, 0.008f, kBlade, 6), 0.1f));
  w.bomb.push_back(Tube(0.5f, 0.56f, 0.034f, 0.014f, kOrange, 8));
  w.muzzles = {{0.0f, 0.034f, 0.56f}};
  w.grip = {0.0f, -0.08f, 0.05f};
  w.fore = {0.0f, -0.03f, 0.3f};
}

}  // namespace

// The position in this list is the weapon's id: ThirdPerson looks up the hand placement by it, so
// ak47 is 0 and mp5 is 1. Append new names at the end, as an insertion would shift the ids of
// those after it. The list is built on first use and the returned reference stays valid.
const std::vector<std::string>& WeaponNames() {
  static const std::vector<std::string> names = {
      "ak47",   "mp5",  "spas12",         "l96",      "colt1911", "grenade",  "mine",   "tomahawk",
      "contact", "m4a1", "kriss",         "jackhammer", "vintorez", "asval",  "deagle", "mauser98k",
      "thompson1928a1", "tactical", "babochka", "kerambit", "shield", "toz34", "hk416", "crossbow",
      "mpx",    "usp",  "tec9",           "fnscarl",  "ppsh"};
  return names;
}

std::string GunMaterial(const std::string& name) { return "m_" + name; }
std::string ButtMaterial(const std::string& name) { return "m_" + name + "_butt"; }

// The order inside each branch matters: Rifle reads the spec when called and writes the muzzle,
// grip, fore and magazine points, so the spec is filled before the call and overrides come after
// it. Palette changes may come at either time, because the solids store cell numbers and not
// colours.
WeaponModel MakeWeapon(const std::string& n) {
  WeaponModel w;
  w.name = n;
  Palette& p = w.palette;
  RifleSpec s;
  if (n == "ak47") {
    s.recv = 0.27f, s.guard = 0.17f, s.barrel = 0.2f, s.mag = RifleSpec::Curved, s.stock = RifleSpec::Wooden;
    s.guardCell = kWood, s.stockCell = kWood, s.gripCell = kDarkWood, s.gasTube = true, s.stockLen = 0.27f;
    Rifle(w, s);
  } else if (n == "m4a1" || n == "hk416") {
    s.recv = 0.24f, s.guard = 0.2f, s.barrel = 0.17f, s.rail = true, s.mag = RifleSpec::Straight;
    // The accent cell stands in for the metal here so that this variant can be recoloured below
    // without touching its other steel parts.
    s.recvCell = n == "hk416" ? kAccent : kGunmetal;
    s.guardCell = n == "hk416" ? kAccent : kPolymer;
    Rifle(w, s);
    if (n == "hk416") {
      // Red-dot sight on the rail; the lens is the child "MeshGun/aimdot".
      float y = s.height * 0.5f + 0.022f;
      // y works out to 0.035 + 0.022 = 0.057, exactly the top of the rail's teeth, so the sight's
      // base rests on them. The boxes form a frame with an open middle.
      w.gun.push_back(Bz(0.04f, 0.12f, y, y + 0.012f, 0.014f, kPolymer));
      w.gun.push_back(Bz(0.04f, 0.05f, y, y + 0.055f, 0.02f, kPolymer));
      w.gun.push_back(Bz(0.11f, 0.12f, y, y + 0.055f, 0.02f, kPolymer));
      w.gun.push_back(Bz(0.04f, 0.12f, y + 0.05f, y + 0.058f, 0.02f, kPolymer));
      w.aimdot.push_back(Bz(0.105f, 0.108f, y + 0.012f, y + 0.05f, 0.017f, kGlass));
      // The height is the middle of the lens, (0.012 + 0.05) / 2 = 0.031 above the base. The zoom
      // clips bring this very point to the centre of the view, so it must move along with the
      // lens.
      w.dot = {0.0f, y + 0.031f, 0.1f};
      w.hasDot = true;
      p.Set(kAccent, {120, 108, 82, 255});
    }
  } else if (n == "asval") {
    s.recv = 0.25f, s.guard = 0.1f, s.barrel = 0.02f, s.silencer = true, s.mag = RifleSpec::Straight, s.magLen = 0.12f;
    s.stock = RifleSpec::Skeleton, s.stockCell = kGunmetal;
    Rifle(w, s);
  } else if (n == "fnscarl") {
    s.recv = 0.27f, s.guard = 0.19f, s.barrel = 0.16f, s.rail = true, s.mag = RifleSpec::Straight, s.magLen = 0.13f;
    s.recvCell = kAccent, s.guardCell = kAccent, s.stock = RifleSpec::Fixed, s.stockCell = kPolymer;
    p.Set(kAccent, {178, 152, 104, 255});
    Rifle(w, s);
  } else if (n == "mp5") {
    s.recv = 0.25f, s.guard = 0.1f, s.barrel = 0.05f, s.mag = RifleSpec::Curved, s.magLen = 0.14f, s.stock = RifleSpec::Fixed;
    s.stockLen = 0.2f, s.barrelR = 0.009f, s.height = 0.06f, s.carry = false;
    Rifle(w, s);
  } else if (n == "kriss") {
    // The Vector: tall boxy body, the magazine right under the barrel line.
    s.recv = 0.22f, s.guard = 0.08f, s.barrel = 0.07f, s.mag = RifleSpec::Stick, s.magLen = 0.13f, s.rail = true;
    s.stock = RifleSpec::Skeleton, s.stockLen = 0.2f, s.height = 0.1f, s.recvCell = kPolymer, s.guardCell = kPolymer;
    Rifle(w, s);
    // Added after Rifle so that it fills the angle between grip and magazine without affecting any
    // anchor.
    w.gun.push_back(Pitch(Bz(0.08f, 0.2f, -0.11f, -0.05f, 0.023f, kPolymer), -12));  // the slanted lower body
  } else if (n == "mpx") {
    s.recv = 0.22f, s.guard = 0.14f, s.barrel = 0.05f, s.mag = RifleSpec::Straight, s.magLen = 0.13f, s.rail = true;
    s.stock = RifleSpec::Skeleton, s.stockLen = 0.2f, s.height = 0.065f;
    Rifle(w, s);
    float y = s.height * 0.5f + 0.022f;
    w.gun.push_back(Bz(0.02f, 0.08f, y, y + 0.01f, 0.013f, kPolymer));
    // The sight tube's axis is y + 0.03, and the dot below uses the same height; the lens is
    // smaller than the tube and so stays inside it.
    w.gun.push_back(Tube(0.02f, 0.08f, y + 0.03f, 0.019f, kPolymer, 8));
    w.aimdot.push_back(Bz(0.075f, 0.078f, y + 0.018f, y + 0.042f, 0.012f, kGlass));
    w.dot = {0.0f, y + 0.03f, 0.07f};
    w.hasDot = true;
  } else if (n == "thompson1928a1") {
    s.recv = 0.26f, s.guard = 0.08f, s.barrel = 0.2f, s.mag = RifleSpec::Drum, s.stock = RifleSpec::Wooden;
    s.stockCell = kWood, s.guardCell = kWood, s.gripCell = kWood, s.stockLen = 0.26f, s.barrelR = 0.012f;
    Rifle(w, s);
    // The fins lie over the bare barrel, which runs from 0.28 to 0.48, and are 0.004 larger in
    // radius.
    for (int i = 0; i < 6; ++i) w.gun.push_back(Tube(0.3f + i * 0.025f, 0.31f + i * 0.025f, 0.006f, 0.016f, kSteel, 8));  // fins
    w.gun.push_back(Pitch(Bz(0.22f, 0.26f, -0.12f, -0.03f, 0.016f, kWood), 10));  // fore grip
    // Moves the left hand from the handguard to the fore grip just added; it has to follow Rifle,
    // which would overwrite it.
    w.fore = {0.0f, -0.09f, 0.24f};
  } else if (n == "ppsh") {
    s.recv = 0.24f, s.guard = 0.0f, s.barrel = 0.16f, s.mag = RifleSpec::Drum, s.stock = RifleSpec::Wooden;
    s.stockCell = kWood, s.gripCell = kWood, s.stockLen = 0.3f;
    Rifle(w, s);
    w.gun.push_back(Tube(0.18f, 0.42f, 0.006f, 0.02f, kGunmetal, 8));  // perforated jacket
    for (int i = 0; i < 5; ++i) w.gun.push_back(Tube(0.2f + i * 0.045f, 0.22f + i * 0.045f, 0.006f, 0.0205f, kPolymer, 8));
    // Put in the butt list although it lies below the receiver, so it takes the stock's material.
    w.butt.push_back(Bz(-0.06f, 0.1f, -0.07f, -0.02f, 0.022f, kWood));  // the stock runs under the receiver
    w.fore = {0.0f, -0.05f, 0.1f};
  } else if (n == "tec9") {
    s.recv = 0.18f, s.guard = 0.0f, s.barrel = 0.08f, s.mag = RifleSpec::Stick, s.magLen = 0.15f, s.stock = RifleSpec::NoStock;
    s.height = 0.055f;
    Rifle(w, s);
    w.gun.push_back(Tube(0.12f, 0.2f, 0.006f, 0.017f, kPolymer, 8));  // barrel shroud
    w.fore = {0.0f, -0.1f, 0.09f};  // the left hand holds the magazine
  } else if (n == "spas12") {
    s.recv = 0.24f, s.guard = 0.16f, s.barrel = 0.18f, s.mag = RifleSpec::Tube, s.stock = RifleSpec::Fixed, s.barrelR = 0.014f;
    s.guardCell = kPolymer, s.stockLen = 0.25f;
    Rifle(w, s);
    // The pump is wider than the handguard and encloses it. It stays on bone 0, so no clip moves
    // it by itself.
    w.gun.push_back(Bz(0.2f, 0.36f, -0.045f, 0.0f, 0.03f, kPolymer));  // pump
    w.fore = {0.0f, -0.045f, 0.28f};
  } else if (n == "jackhammer") {
    // Bullpup: the cylinder sits behind the grip, the handle on top.
    s.recv = 0.3f, s.guard = 0.12f, s.barrel = 0.14f, s.mag = RifleSpec::None, s.stock = RifleSpec::NoStock;
    s.recvCell = kPolymer, s.guardCell = kOlive, s.height = 0.09f, s.carry = true, s.barrelR = 0.014f;
    Rifle(w, s);
    // Not yawed, unlike the drum in Rifle, so the cylinder's axis runs along the barrel.
    Solid drum = Tube(-0.04f, 0.04f, 0.0f, 0.055f, kGunmetal, 10);
    drum.min += vec3(0, -0.03f, -0.04f), drum.max += vec3(0, -0.03f, -0.04f);
    w.gun.push_back(Bone(drum, 1));
    w.butt.push_back(Bz(-0.25f, -0.06f, -0.065f, 0.045f, 0.03f, kPolymer));
    // Equals the drum's centre. Rifle left the pivot ahead of the grip, where a conventional
    // magazine would be, and the reload would turn the drum about that distant point.
    w.magPivot = {0.0f, -0.03f, -0.04f};
  } else if (n == "toz34") {
    // Over-and-under double barrel: two barrels, two muzzle anchors.
    s.recv = 0.12f, s.guard = 0.2f, s.barrel = 0.38f, s.mag = RifleSpec::None, s.stock = RifleSpec::Wooden;
    s.guardCell = kWood, s.stockCell = kWood, s.gripCell = kWood, s.barrelR = 0.013f, s.stockLen = 0.3f;
    Rifle(w, s);
    // Repeats Rifle's sum of start, receiver, guard and barrel, 0.64 in all; changing a length in
    // the spec means changing it here too.
    float tip = -0.06f + 0.12f + 0.2f + 0.38f;
    w.gun.push_back(Tube(0.06f, tip, -0.022f, 0.013f, kSteel));
    // Two entries make FirstPerson create the high and low flash anchors in this order, so the
    // upper barrel must come first.
    w.muzzles = {{0.0f, 0.006f, tip + 0.01f}, {0.0f, -0.022f, tip + 0.01f}};
    p.Set(kGunmetal, {40, 42, 48, 255});
  } else if (n == "l96") {
    s.recv = 0.3f, s.guard = 0.26f, s.barrel = 0.3f, s.mag = RifleSpec::Straight, s.magLen = 0.08f, s.stock = RifleSpec::Skeleton;
    s.recvCell = kOlive, s.guardCell = kOlive, s.stockCell = kOlive, s.gripCell = kOlive, s.stockLen = 0.3f, s.barrelR = 0.012f;
    s.rail = true;
    Rifle(w, s);
    Scope(w.gun, 0.0f, 0.3f, 0.085f, 0.024f);
  } else if (n == "vintorez") {
    // A barrel of 0 puts the silencer directly at the handguard: the tip goes from 0.31 to 0.47.
    s.recv = 0.25f, s.guard = 0.12f, s.barrel = 0.0f, s.silencer = true, s.mag = RifleSpec::Straight, s.magLen = 0.1f;
    s.stock = RifleSpec::Wooden, s.stockCell = kWood, s.gripCell = kWood, s.guardCell = kWood;
    Rifle(w, s);
    Scope(w.gun, 0.0f, 0.2f, 0.075f, 0.02f);
  } else if (n == "mauser98k") {
    s.recv = 0.2f, s.guard = 0.36f, s.barrel = 0.26f, s.mag = RifleSpec::None, s.stock = RifleSpec::Wooden;
    s.guardCell = kWood, s.stockCell = kWood, s.gripCell = kWood, s.stockLen = 0.3f, s.barrelR = 0.01f, s.height = 0.06f;
    Rifle(w, s);
    // With no magazine, bone 1 carries the bolt handle instead, and the pivot on the next line is
    // the centre of this box, so the reload clip's magazine track moves the handle.
    w.gun.push_back(Bone(Bz(0.06f, 0.09f, 0.0f, 0.02f, 0.05f, kBright, 0.04f), 1));  // bolt handle
    w.magPivot = {0.04f, 0.01f, 0.075f};
    Scope(w.gun, 0.0f, 0.22f, 0.07f, 0.02f);
    // The reload keys are fractions of this time, so a larger value slows the whole clip down
    // evenly.
    w.reload = 4.0f;
  } else if (n == "colt1911") {
    Pistol(w, 0.2f, 0.03f, kSteel, kSteel, false);
    // Slightly wider than the metal grip beneath it, so the wood shows on both sides.
    w.gun.push_back(Pitch(Bz(-0.028f, 0.003f, -0.1f, -0.02f, 0.016f, kWood), 16));  // wooden grip panels
  } else if (n == "deagle") {
    Pistol(w, 0.25f, 0.038f, kBright, kGunmetal, false);
  } else if (n == "usp") {
    Pistol(w, 0.19f, 0.032f, kPolymer, kPolymer, true);
  } else if (n == "tactical") {
    Knife(w, 0);
  } else if (n == "babochka") {
    Knife(w, 1);
  } else if (n == "kerambit") {
    Knife(w, 2);
  } else if (n == "grenade" || n == "contact" || n == "mine" || n == "tomahawk") {
    Throwable(w, n);
  } else if (n == "shield") {
    Shield(w);
  } else if (n == "crossbow") {
    Crossbow(w);
  } else {
    // A name without a branch stops the build with its name in the message, rather than yielding a
    // model without parts.
    throw std::runtime_error("no weapon named " + n);
  }
  if (n == "toz34") w.reload = 2.5f;
  return w;
}

// ------------------------------------------------------------------ templates

namespace {

// PLACE is baked into the vertices, so the caller decides the space of the mesh; a skinned mesh
// has to match the bind matrices of its skin.
engine::MeshPtr BuildMesh(const std::string& name, const std::vector<Solid>& solids, const glm::mat4& place, bool skinned,
                          int group = 0) {
  MeshBuilder mb;
  for (const Solid& s : solids) mb.Add(s, group);
  mb.Transform(place);
  return mb.Build(name, skinned);
}

glm::mat4 TRS(vec3 t, glm::quat r, vec3 s = vec3(1.0f)) {
  // Applied right to left: scale first, then rotation, then translation.
  return glm::translate(glm::mat4(1.0f), t) * glm::mat4_cast(r) * glm::scale(glm::mat4(1.0f), s);
}

// The returned index is used as parent and as skin bone. Nodes are only appended, so earlier
// indices stay valid; the parent has to be added before its children.
int AddNode(ObjectTemplate& t, const std::string& name, int parent, vec3 pos = vec3(0.0f), glm::quat rot = glm::quat(1, 0, 0, 0)) {
  t.nodes.push_back(Node(name, parent, pos, rot));
  return static_cast<int>(t.nodes.size() - 1);
}

glm::quat E(float pitch, float yaw, float roll) { return engine::Transform::Euler({pitch, yaw, roll}); }

// Keyframes of one node over a clip: times with translations and Euler rotations.
struct Key {
  float t;
  vec3 pos;
  vec3 rot;  // pitch, yaw, roll
};

// Writes absolute local positions, not offsets, so each key must include the node's rest position.
// Both channels share the same times.
void Track(AnimationClip& c, const std::string& path, const std::vector<Key>& keys, bool rotation = true) {
  AnimationClip::Channel tr, ro;
  tr.path = ro.path = path;
  tr.target = AnimationClip::Target::Translation;
  ro.target = AnimationClip::Target::Rotation;
  for (const Key& k : keys) {
    tr.times.push_back(k.t);
    tr.values.emplace_back(k.pos, 0.0f);
    ro.times.push_back(k.t);
    glm::quat q = E(k.rot.x, k.rot.y, k.rot.z);
    // Channel values hold the quaternion as x, y, z, w, whereas glm's constructor takes w first.
    ro.values.emplace_back(q.x, q.y, q.z, q.w);
    // The length only ever grows, so a clip with several tracks lasts until the latest key of any
    // of them.
    c.length = std::max(c.length, k.t);
  }
  c.channels.push_back(tr);
  if (rotation) c.channels.push_back(ro);
}

engine::AnimationClipPtr Clip(const std::string& name, AnimationClip::WrapMode wrap = AnimationClip::WrapMode::Once) {
  auto c = std::make_shared<AnimationClip>();
  c->name = name;
  c->wrapMode = wrap;
  return c;
}

// The arms: a glove around the grip and a sleeve running back and down out of view.
void Arms(std::vector<Solid>& h, const WeaponModel& w) {
  auto arm = [&](vec3 hand, float side, int bone, bool pistolCup) {
    // SIDE is +1 for the right arm and -1 for the left; it mirrors the small sideways offsets so
    // that the pads face inward.
    Solid fist = Bz(hand.z - 0.035f, hand.z + 0.035f, hand.y - 0.03f, hand.y + 0.03f, 0.03f, kGunmetal, hand.x + side * 0.005f);
    fist.bone = bone;
    h.push_back(fist);
    Solid pad = Bz(hand.z - 0.03f, hand.z + 0.03f, hand.y - 0.02f, hand.y + 0.025f, 0.006f, kPolymer, hand.x - side * 0.03f);
    pad.bone = bone;
    h.push_back(pad);
    Solid wrist = Bz(hand.z - 0.09f, hand.z - 0.03f, hand.y - 0.035f, hand.y + 0.02f, 0.026f, kAccent, hand.x + side * 0.01f);
    wrist.bone = bone;
    h.push_back(wrist);
    // The forearm runs back and steeply down from the wrist, out of the bottom of the view.
    Solid sleeve = Bz(-0.3f, 0.0f, -0.04f, 0.04f, 0.042f, kSteel);
    // A negative pitch lifts the front end and lowers the rear one; with both hands on a pistol
    // the forearms slope a little less.
    sleeve.pitch = pistolCup ? -35.0f : -40.0f;
    sleeve.yaw = side * 18.0f;
    glm::quat q = engine::Transform::Euler({sleeve.pitch, sleeve.yaw, 0});
    vec3 mid = hand + vec3(side * 0.01f, -0.01f, -0.07f) + q * vec3(0, 0, -0.15f);
    sleeve.min += mid, sleeve.max += mid;
    sleeve.bone = bone;
    h.push_back(sleeve);
  };
  // The bone numbers must match the order of the hand skin in FirstPerson, right hand first.
  arm(w.grip, 1.0f, 0, false);
  // Knives and throwables are held in one hand. The shield needs no test here, since FirstPerson
  // does not call this function for it.
  if (w.kind != WeaponModel::Kind::Knife && w.kind != WeaponModel::Kind::Throwable) arm(w.fore, -1.0f, 1, w.kind == WeaponModel::Kind::Pistol);
}

}  // namespace

engine::MeshPtr ProfileMesh(const WeaponModel& w) {
  MeshBuilder mb;
  // The mesh stays in gun space, unskinned and without hands. Gun, bolt and sight lens share
  // material group 0 and the stock is group 1, so materials have to be given in that order.
  for (Solid s : w.gun) mb.Add(s, 0);
  for (Solid s : w.bolt) mb.Add(s, 0);
  for (Solid s : w.aimdot) mb.Add(s, 0);
  for (Solid s : w.butt) mb.Add(s, 1);
  return mb.Build(w.name, false);
}

ObjectTemplate FirstPerson(const WeaponModel& w, const engine::MaterialPtr& gunMat, const engine::MaterialPtr& buttMat,
                           const engine::MaterialPtr& handMat) {
  using K = WeaponModel::Kind;
  // The tree is built first, then the skins from its bone indices, then the meshes that refer to
  // the skins by number, and last the clips, which address bones by name.
  ObjectTemplate t;
  t.name = "weapon_" + w.name;
  AddNode(t, t.name, -1);
  AddNode(t, "BoneCamera", 0);
  // Where the gun rests in front of the weapon camera (45 degree field of view): low on the
  // right, the barrel turned a little toward the centre of the view.
  vec3 rest{0.1f, -0.105f, 0.3f};
  vec3 restRot{0.0f, -2.5f, 0.0f};
  // Later lines override earlier ones. The mine is also a throwable, so its own line has to stay
  // last.
  if (w.kind == K::Pistol) rest = {0.08f, -0.1f, 0.3f};
  if (w.kind == K::Knife) rest = {0.13f, -0.13f, 0.28f}, restRot = {-10.0f, -12.0f, -35.0f};
  if (w.kind == K::Throwable) rest = {0.12f, -0.12f, 0.3f}, restRot = {-10.0f, -10.0f, 0.0f};
  if (w.kind == K::Shield) rest = {0.5f, -1.45f, 0.85f}, restRot = {0.0f, -25.0f, 0.0f};
  if (w.kind == K::Crossbow) rest = {0.09f, -0.12f, 0.22f};
  if (w.name == "mine") rest = {0.12f, -0.17f, 0.45f}, restRot = {12.0f, -10.0f, 0.0f};
  glm::quat restQ = E(restRot.x, restRot.y, restRot.z);
  int gunBone = AddNode(t, "Gun_bone", 0, rest, restQ);
  std::vector<std::string> anchors = w.muzzles.size() == 2 ? std::vector<std::string>{"MuzzleFlashHigh", "MuzzleFlashLow"}
                                                            : std::vector<std::string>{"MuzzleFlash"};
  // A muzzle flash hangs below its anchor turned half round about Y and flares along its own +X,
  // so the anchor's -X runs down the barrel.
  for (size_t i = 0; i < w.muzzles.size() && i < anchors.size(); ++i) AddNode(t, anchors[i], gunBone, w.muzzles[i], E(0, 90, 0));
  if (w.hasDot) AddNode(t, "Dot", gunBone, w.dot);
  // Magazine and hands are children of Gun_bone, so they follow its motion, and their own keys are
  // written in gun space.
  int magBone = AddNode(t, "Mag_bone", gunBone, w.magPivot);
  int handR = AddNode(t, "Hand_R", gunBone, w.grip);
  int handL = AddNode(t, "Hand_L", gunBone, w.fore);
  int meshGun = AddNode(t, "MeshGun", 0);

  // Takes gun space to the root's space at rest. The meshes are baked with this matrix and the
  // skins hold its inverse, so the two cancel in the rest pose and the gun appears exactly where
  // it was modelled.
  glm::mat4 G = TRS(rest, restQ);
  auto bindOf = [&](vec3 local) { return G * glm::translate(glm::mat4(1.0f), local); };
  // The gun's skin: bone 0 Gun_bone, bone 1 Mag_bone; vertices in the root's space.
  engine::TemplateSkin gunSkin{{gunBone, magBone}, {glm::inverse(G), glm::inverse(bindOf(w.magPivot))}, gunBone};
  // For meshes whose solids are all on bone 0; a part meant to move with the magazine has to go
  // into the gun list.
  engine::TemplateSkin rigidSkin{{gunBone}, {glm::inverse(G)}, gunBone};
  engine::TemplateSkin handSkin{{handR, handL}, {glm::inverse(bindOf(w.grip)), glm::inverse(bindOf(w.fore))}, gunBone};
  // The order fixes the numbers used below: 0 for the gun, 1 for rigid parts, 2 for the hands.
  t.skins = {gunSkin, rigidSkin, handSkin};

  bool throwable = w.kind == K::Throwable;
  // Throwables use another node name for the same mesh, so code that looks the node up has to
  // allow for both.
  int body = AddNode(t, throwable ? "Grenade" : "Gun", meshGun);
  t.nodes[body].mesh = BuildMesh(t.name + "_gun", w.gun, G, true);
  t.nodes[body].materials = {gunMat};
  t.nodes[body].skin = 0;
  if (!w.butt.empty()) {
    int b = AddNode(t, "Butt", meshGun);
    t.nodes[b].mesh = BuildMesh(t.name + "_butt", w.butt, G, true);
    t.nodes[b].materials = {buttMat};
    t.nodes[b].skin = 1;
  }
  // Creates a node only when there is something to draw, so a lookup of these names finds nothing
  // on most weapons.
  auto extra = [&](const char* name, const std::vector<Solid>& solids) {
    if (solids.empty()) return;
    int e = AddNode(t, name, meshGun);
    t.nodes[e].mesh = BuildMesh(t.name + "_" + name, solids, G, true);
    t.nodes[e].materials = {gunMat};
    t.nodes[e].skin = 1;
  };
  extra("aimdot", w.aimdot);
  extra("arrow_bomb", w.bomb);
  extra("arrow_strela", w.bolt);
  if (w.kind != K::Shield) {
    std::vector<Solid> arms;
    Arms(arms, w);
    // Arms are authored around the hands at their rest places: move them to each bone's
    // own space, then to the bind pose.
    MeshBuilder mb;
    for (Solid s : arms) mb.Add(s, 0);
    // The same matrix as for the gun: the arms are modelled around the hand points in gun space,
    // and the hand skin's inverse bind matrices expect them in the root's space.
    mb.Transform(G);
    int h = AddNode(t, "Hand", meshGun);
    t.nodes[h].mesh = mb.Build(t.name + "_hand", true);
    t.nodes[h].materials = {handMat};
    t.nodes[h].skin = 2;
  }
  // Has to run after the last AddNode, or later nodes would stay on their default layer.
  for (auto& n : t.nodes) n.layer = 1;

  // Clips. Poses are offsets of Gun_bone from its rest.
  auto at = [&](vec3 d, vec3 r) { return Key{0, rest + d, restRot + r}; };
  auto keys = [&](std::vector<std::pair<float, Key>> ks) {
    std::vector<Key> out;
    for (auto& [time, k] : ks) out.push_back({time, k.pos, k.rot});
    return out;
  };
  std::vector<engine::AnimationClipPtr> clips;
  float drawLen = w.kind == K::Knife ? 0.45f : w.kind == K::Pistol ? 0.5f : 0.65f;
  auto draw = [&](const std::string& name) {
    auto c = Clip(name);
    // Comes up from below, rises slightly past the rest pose at 70 percent of the time and
    // settles; for a pistol that is at 0.35 of 0.5 seconds.
    Track(*c, "Gun_bone", keys({{0.0f, at({0.02f, -0.2f, -0.05f}, {35, 10, 20})}, {drawLen * 0.7f, at({0, 0.01f, 0}, {-3, 0, 0})}, {drawLen, at({}, {})}}));
    return c;
  };
  if (throwable || w.kind == K::Shield) {
    // A special's "draw" is the whole use: raise, wind up, throw (or set down), recover.
    auto c = Clip("draw");
    // The mine is pushed forward and down, the shield set down ahead, and the others are drawn
    // back until 0.38 and swing forward by 0.5. These clips do not return to rest: they end with
    // the hand lowered.
    if (w.name == "mine")
      Track(*c, "Gun_bone", keys({{0.0f, at({0, -0.2f, 0}, {0, 0, 0})}, {0.15f, at({}, {})}, {0.3f, at({0, -0.25f, 0.25f}, {30, 0, 0})}, {0.35f, at({0, -0.3f, 0.2f}, {0, 0, 0})}}));
    else if (w.kind == K::Shield)
      Track(*c, "Gun_bone", keys({{0.0f, at({0, -0.3f, 0}, {})}, {0.15f, at({}, {})}, {0.3f, at({0, 0.05f, 0.3f}, {-5, 0, 0})}, {0.45f, at({0, -0.6f, 0.5f}, {})}}));
    else
      Track(*c, "Gun_bone", keys({{0.0f, at({0, -0.2f, 0}, {30, 0, 0})}, {0.2f, at({}, {})}, {0.38f, at({0.05f, 0.12f, -0.12f}, {-40, 0, 0})},
                                  {0.5f, at({-0.02f, 0.02f, 0.3f}, {40, 0, 0})}, {0.75f, at({0, -0.3f, 0.1f}, {50, 0, 0})}}));
    clips.push_back(c);
    auto idle = Clip("idle", AnimationClip::WrapMode::Loop);
    // The last key repeats the first, so the loop has no jump.
    Track(*idle, "Gun_bone", keys({{0.0f, at({}, {})}, {1.0f, at({0, 0.004f, 0}, {1, 0, 0})}, {2.0f, at({}, {})}}));
    clips.push_back(idle);
  } else {
    clips.push_back(draw("draw"));
    auto idle = Clip("idle", AnimationClip::WrapMode::Loop);
    Track(*idle, "Gun_bone", keys({{0.0f, at({}, {})}, {1.2f, at({0, 0.004f, 0}, {0.8f, 0, 0})}, {2.4f, at({}, {})}}));
    clips.push_back(idle);
    if (w.kind == K::Knife) {
      auto slash = Clip("fire");
      // Both attacks begin and end at the rest pose, so they can be chained or followed by idle
      // without a jolt.
      Track(*slash, "Gun_bone", keys({{0.0f, at({}, {})}, {0.08f, at({0.06f, 0.04f, 0.02f}, {-10, 30, -10})},
                                      {0.22f, at({-0.14f, -0.02f, 0.1f}, {10, -45, -60})}, {0.4f, at({}, {})}}));
      clips.push_back(slash);
      auto stab = Clip("fire1");
      Track(*stab, "Gun_bone", keys({{0.0f, at({}, {})}, {0.08f, at({-0.04f, 0.03f, -0.04f}, {-5, -10, 0})},
                                     {0.18f, at({-0.06f, 0.05f, 0.18f}, {5, -15, 10})}, {0.4f, at({}, {})}}));
      clips.push_back(stab);
    } else {
      // Scales the whole recoil. With a fireKick of 1 a pistol gets 1.4: 0.042 back and 5.6
      // degrees of muzzle rise.
      float k = w.fireKick * (w.kind == K::Pistol ? 1.4f : 1.0f);
      auto fire = Clip("fire");
      // The recoil peaks at 0.03 and is over by 0.12 seconds, so shots further apart than that
      // each start from rest.
      Track(*fire, "Gun_bone", keys({{0.0f, at({}, {})}, {0.03f, at({0, 0.004f * k, -0.03f * k}, {-4 * k, 0, 0})}, {0.12f, at({}, {})}}));
      clips.push_back(fire);
      // Reload: tilt the gun, drop the magazine, the left hand brings it back.
      float R = w.reload;
      auto reload = Clip("reload");
      Track(*reload, "Gun_bone", keys({{0.0f, at({}, {})}, {0.25f * R, at({-0.03f, 0.02f, 0}, {-8, 12, 28})},
                                       {0.75f * R, at({-0.03f, 0.02f, 0}, {-8, 12, 28})}, {R, at({}, {})}}));
      // The magazine leaves after the gun has begun to tilt and is back at 0.8 R. With a reload of
      // 4 seconds it is out at 1.2, rises from 2.4 and is seated at 3.2.
      Track(*reload, "Mag_bone", {{0.0f, w.magPivot, {}}, {0.3f * R, w.magPivot + vec3(0, -0.25f, 0.02f), {20, 0, 0}},
                                   {0.6f * R, w.magPivot + vec3(0, -0.2f, 0.0f), {10, 0, 0}}, {0.8f * R, w.magPivot, {}}, {R, w.magPivot, {}}});
      // At 0.3 R and 0.6 R the hand is 0.03 above the magazine bone's position, so both move as if
      // the hand held it. Change these offsets along with the magazine track.
      Track(*reload, "Hand_L", {{0.0f, w.fore, {}}, {0.3f * R, w.magPivot + vec3(0, -0.22f, 0.0f), {}},
                                 {0.6f * R, w.magPivot + vec3(0, -0.17f, 0.0f), {}}, {0.8f * R, w.magPivot + vec3(0, -0.04f, 0), {}}, {R, w.fore, {}}});
      clips.push_back(reload);
      auto single = Clip("reload1");
      // This clip has fixed times, 1.8 seconds in all, and does not depend on the weapon's reload
      // value. The hand goes beside the magazine pivot, pulls back 0.06, pushes forward again and
      // returns.
      Track(*single, "Gun_bone", keys({{0.0f, at({}, {})}, {0.3f, at({0, 0.01f, 0}, {-4, 8, 15})}, {1.5f, at({0, 0.01f, 0}, {-4, 8, 15})}, {1.8f, at({}, {})}}));
      Track(*single, "Hand_L", {{0.0f, w.fore, {}}, {0.4f, w.magPivot + vec3(0.05f, 0.02f, 0), {}}, {0.9f, w.magPivot + vec3(0.05f, 0.02f, -0.06f), {}},
                                 {1.4f, w.magPivot + vec3(0.05f, 0.02f, 0), {}}, {1.8f, w.fore, {}}});
      clips.push_back(single);
      if (w.hasDot) {
        // Red-dot sights: move the gun to the centre so the dot sits on the line of sight.
        vec3 aim{-w.dot.x, -w.dot.y, 0.12f};
        auto zoom = Clip("zoom");
        // The aimed pose has no rotation, which is why negating the dot's offset is enough: a dot
        // at height 0.088 with the gun at -0.088 lands on the axis, at 0.12 plus the dot's own z.
        Track(*zoom, "Gun_bone", {{0.0f, rest, restRot}, {0.15f, aim, {}}});
        auto unzoom = Clip("unzoom");
        Track(*unzoom, "Gun_bone", {{0.0f, aim, {}}, {0.15f, rest, restRot}});
        auto firezoom = Clip("firezoom");
        // Starts and ends in the aimed pose, so firing does not drop the sight; the kick is weaker
        // than in the hip-fire clip.
        Track(*firezoom, "Gun_bone", {{0.0f, aim, {}}, {0.03f, aim + vec3(0, 0.002f, -0.012f), {-1.5f, 0, 0}}, {0.12f, aim, {}}});
        clips.push_back(zoom), clips.push_back(unzoom), clips.push_back(firezoom);
      }
      if (w.kind == K::Crossbow) {
        // Two more clips with the same motion as draw, under names of their own.
        auto d0 = draw("draw0"), d1 = draw("draw1");
        clips.push_back(d0), clips.push_back(d1);
      }
    }
  }
  engine::AnimationDesc anim;
  anim.clips = clips;
  anim.defaultClip = "draw";
  anim.playAutomatically = true;
  // Node 0 is the root, added first; the bones the clips name lie below it.
  t.nodes[0].animation = anim;
  return t;
}

ObjectTemplate ThirdPerson(const WeaponModel& w, const engine::MaterialPtr& gunMat, const engine::MaterialPtr& buttMat) {
  using K = WeaponModel::Kind;
  // Unlike the first-person model this has no hands, sight lens or explosive tip, and its mesh
  // follows a single bone. What needs care is the matrix S, which cancels the weapon's own hand
  // placement.
  ObjectTemplate t;
  t.name = "p_weapon_" + w.name;
  AddNode(t, t.name, -1);
  // Authored at 1 / 1.25: the hand placement of the weapon table scales most models by 1.25.
  glm::mat4 S = glm::scale(glm::mat4(1.0f), vec3(w.kind == K::Shield || w.kind == K::Throwable ? 1.0f : 0.8f));
  // The model sits in a soldier's right hand by the weapon table's hand placement, whose
  // rotations differ from weapon to weapon; turn and move the model inside its root so that the
  // grip lands in the fist and the barrel points where the hand aims, whatever the placement.
  glm::quat turn(1, 0, 0, 0);
  if (w.kind != K::Shield && w.kind != K::Throwable) {
    const auto& names = WeaponNames();
    // A name that is not in the list yields the list's size as id, which normally matches no
    // placement and leaves the model unturned.
    int id = static_cast<int>(std::find(names.begin(), names.end(), w.name) - names.begin());
    for (const HandPlacement& pl : kHandPlacements) {
      // The loop does not stop at a match, so the table may hold just one entry per id; a second
      // would work on the S already changed by the first.
      if (pl.id != id) continue;
      glm::quat r = E(pl.rot.x, pl.rot.y, pl.rot.z);
      // Chosen so that r * c equals the reference rotation: the placement's own rotation drops out
      // and the barrel points the same way for each gun.
      glm::quat c = glm::inverse(r) * HandReferenceRotation();
      vec3 grip = vec3(S * glm::vec4(w.grip, 1.0f));
      // Solves pos + r * (scl * (off + c * grip)) = HandGripPoint() for off, so the grip ends in
      // the fist whatever the placement's position and scale. The grip has to be scaled by S
      // first, as the vertices will be.
      vec3 off = (glm::inverse(r) * (HandGripPoint() - pl.pos)) / pl.scl - c * grip;
      S = glm::translate(glm::mat4(1.0f), off) * glm::mat4_cast(c) * S;
      turn = c;
    }
  }
  MeshBuilder mb;
  for (const Solid& s : w.gun) mb.Add(s, 0);
  for (const Solid& s : w.bolt) mb.Add(s, 0);
  for (const Solid& s : w.butt) mb.Add(s, 1);
  mb.Transform(S);
  int model = AddNode(t, w.kind == K::Throwable ? "obj" : "Gun", 0);
  t.nodes[model].mesh = mb.Build(t.name, true);
  // The build stores each solid's bone number, and magazine parts carry 1. The skin below has only
  // one bone, so those indices would point outside it.
  for (auto& j : t.nodes[model].mesh->joints) j = {0, 0, 0, 0};  // one bone: the root
  // One material per group: the second is needed only when stock solids have created group 1.
  t.nodes[model].materials = w.butt.empty() ? std::vector<engine::MaterialPtr>{gunMat} : std::vector<engine::MaterialPtr>{gunMat, buttMat};
  t.nodes[model].skin = 0;
  t.skins = {{{0}, {glm::mat4(1.0f)}, 0}};
  if (!w.muzzles.empty()) {
    // The point goes through all of S, but the direction takes only the turn, since a rotation can
    // hold neither scale nor offset. Only the first muzzle gets an anchor here, even on a double
    // barrel.
    AddNode(t, "MuzzleFlash", 0, vec3(S * glm::vec4(w.muzzles[0], 1.0f)), glm::normalize(turn * E(0, 90, 0)));
  }
  if (w.kind == K::Shield) {
    // Thrown folded ("base"), unfolds upright ("draw"), folds away when destroyed ("destroy").
    std::vector<engine::AnimationClipPtr> clips;
    auto base = Clip("base");
    Track(*base, "Gun", {{0.0f, {0, 0, 0}, {0, 0, 0}}}, true);
    // Track writes translation and rotation only, so scale channels are added by hand.
    base->channels.push_back({"Gun", AnimationClip::Target::Scale, {0.0f}, {glm::vec4(1, 0.3f, 1, 0)}});
    auto unfold = Clip("draw");
    // The two equal keys change nothing visible, but the second one sets the clip length to the
    // 0.3 seconds the scale channel needs.
    Track(*unfold, "Gun", {{0.0f, {0, 0, 0}, {0, 0, 0}}, {0.3f, {0, 0, 0}, {0, 0, 0}}}, true);
    unfold->channels.push_back({"Gun", AnimationClip::Target::Scale, {0.0f, 0.2f, 0.3f}, {glm::vec4(1, 0.3f, 1, 0), glm::vec4(1, 1.08f, 1, 0), glm::vec4(1, 1, 1, 0)}});
    auto destroy = Clip("destroy");
    destroy->channels.push_back({"Gun", AnimationClip::Target::Scale, {0.0f, 0.25f}, {glm::vec4(1, 1, 1, 0), glm::vec4(0.2f, 0.05f, 0.2f, 0)}});
    // This clip has no Track call to extend its length, so it must be set by hand to the time of
    // the last key.
    destroy->length = 0.25f;
    clips = {base, unfold, destroy};
    // Names the folded pose as default without playing it automatically, so the unfold and destroy
    // clips have to be started from outside.
    engine::AnimationDesc anim{clips, "base", false};
    t.nodes[0].animation = anim;
  }
  return t;
}

}  // namespace packer
