// The symbols the pictures share (class emblems, soldier busts, shields, arrows ...), each drawn
// in a square frame so that one shape serves an icon, a key face and a card.
#pragma once
#include "tools/guiart/Canvas.h"

namespace art {

/// A square of side S at O: maps glyph coordinates (0..1, y down) to pixels.
struct Frame {
  glm::vec2 o;
  float s;
  glm::vec2 operator()(float x, float y) const { return o + glm::vec2(x, y) * s; }
  float L(float v) const { return v * s; }
  glm::vec2 c() const { return o + glm::vec2(s / 2); }
};
/// The square of side S centred in a W x H picture.
Frame Centered(int w, int h, float s);

namespace glyph {
Sdf Chevrons(const Frame& f);     // assault: rank chevrons
Sdf Bolt(const Frame& f);         // scout, ultimate: a lightning bolt
Sdf Shield(const Frame& f);       // defence, shield skill
Sdf Reticle(const Frame& f);      // sniper: a scope reticle
Sdf Bust(const Frame& f, int cls);  // a soldier's head and shoulders; class 0..3 dresses it, -1 plain
Sdf Heart(const Frame& f);
Sdf Cross(const Frame& f);        // the medical cross
Sdf Bullets(const Frame& f, int n);
Sdf Magazine(const Frame& f);
Sdf Burst(const Frame& f, int points);
Sdf Grenade(const Frame& f);
Sdf Radar(const Frame& f);
Sdf Gear(const Frame& f);
Sdf House(const Frame& f);
Sdf Corners(const Frame& f);      // full screen
Sdf Eye(const Frame& f);
Sdf Lock(const Frame& f);
Sdf Check(const Frame& f);
Sdf Close(const Frame& f);
/// A circular arrow, clockwise when CW.
Sdf Rotation(const Frame& f, bool cw);
Sdf Bubble(const Frame& f);
Sdf Knife(const Frame& f);
Sdf Jump(const Frame& f);
Sdf Bars(const Frame& f);
Sdf Flag(const Frame& f);
Sdf Star(const Frame& f);
Sdf RiotShield(const Frame& f);
Sdf Regen(const Frame& f);        // a heart inside a turning arrow
}  // namespace glyph

}  // namespace art
