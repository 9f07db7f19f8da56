/*
 * Builds each symbol as a distance function in the pixels of a given Frame, without painting
 * anything. Layouts are written in unit coordinates: points pass through the frame's call
 * operator, and bare lengths for circles, boxes and rings pass through L. Poly, Line and Path do
 * that scaling themselves, so they take unit values. Parts are joined by union, and the order of
 * cuts and unions decides which parts a hole goes through. A glyph can be placed inside another by
 * handing it a smaller Frame.
 */
#include "tools/guiart/Glyphs.h"

#include <cmath>

namespace art {

// A 200 x 100 picture with side 80 puts the origin at (60, 10).
Frame Centered(int w, int h, float s) { return {{(w - s) / 2, (h - s) / 2}, s}; }

namespace glyph {
namespace {

constexpr float kPi = 3.14159265358979f;

Sdf Poly(const Frame& f, std::initializer_list<glm::vec2> unit) {
  std::vector<glm::vec2> pts;
  for (glm::vec2 u : unit) pts.push_back(f(u.x, u.y));
  return Polygon(pts);
}

Sdf Line(const Frame& f, glm::vec2 a, glm::vec2 b, float w) { return Segment(f(a.x, a.y), f(b.x, b.y), f.L(w)); }

// A stroke through several points.
Sdf Path(const Frame& f, std::initializer_list<glm::vec2> pts, float w) {
  // Neighbouring strokes share a point, so their round caps overlap into a round joint. A single
  // point yields no stroke and an empty union.
  std::vector<Sdf> parts;
  const glm::vec2* prev = nullptr;
  for (const glm::vec2& p : pts) {
    if (prev) parts.push_back(Line(f, *prev, p, w));
    prev = &p;
  }
  return Union(parts);
}

Sdf HeaterShield(const Frame& f) {
  std::vector<glm::vec2> pts = {f(0.16f, 0.1f), f(0.84f, 0.1f)};
  // Runs from (0.84, 0.42) at t = 0 to the tip (0.5, 0.92) at t = 1, continuing the straight right
  // edge.
  for (int i = 0; i <= 12; ++i) {
    float t = i / 12.0f;  // right side curving down to the point
    pts.push_back(f(0.84f - 0.34f * std::pow(t, 1.6f), 0.42f + 0.5f * std::sin(t * kPi / 2)));
  }
  // Mirrors the right side back upwards. It starts at 11 because the tip is already in the list,
  // and Polygon closes the last edge up to the first point.
  for (int i = 11; i >= 0; --i) {
    float t = i / 12.0f;
    pts.push_back(f(0.16f + 0.34f * std::pow(t, 1.6f), 0.42f + 0.5f * std::sin(t * kPi / 2)));
  }
  return Polygon(pts);
}

}  // namespace

Sdf Chevrons(const Frame& f) {
  return Union({Path(f, {{0.18f, 0.52f}, {0.5f, 0.28f}, {0.82f, 0.52f}}, 0.13f),
                Path(f, {{0.18f, 0.8f}, {0.5f, 0.56f}, {0.82f, 0.8f}}, 0.13f), Line(f, {0.36f, 0.13f}, {0.64f, 0.13f}, 0.1f)});
}

Sdf Bolt(const Frame& f) {
  return Poly(f, {{0.6f, 0.04f}, {0.2f, 0.56f}, {0.46f, 0.56f}, {0.36f, 0.96f}, {0.8f, 0.4f}, {0.54f, 0.4f}, {0.68f, 0.04f}});
}

Sdf Shield(const Frame& f) {
  Sdf s = HeaterShield(f);
  // The rim is the outer 0.07 of the shield. The solid core starts 0.14 in, which leaves a clear
  // gap 0.07 wide between them.
  return Union(Subtract(s, Grow(s, -f.L(0.07f))), Grow(s, -f.L(0.14f)));
}

Sdf Reticle(const Frame& f) {
  glm::vec2 c = f.c();
  // The ticks cross the ring, whose band covers radii 0.29 to 0.37. With their caps they end 0.14
  // from the centre, clear of the dot of radius 0.06.
  return Union({Ring(c, f.L(0.33f), f.L(0.08f)), Line(f, {0.5f, 0.04f}, {0.5f, 0.32f}, 0.08f), Line(f, {0.5f, 0.68f}, {0.5f, 0.96f}, 0.08f),
                Line(f, {0.04f, 0.5f}, {0.32f, 0.5f}, 0.08f), Line(f, {0.68f, 0.5f}, {0.96f, 0.5f}, 0.08f), Circle(c, f.L(0.06f))});
}

Sdf Bust(const Frame& f, int cls) {
  Sdf head = Circle(f(0.5f, 0.34f), f.L(0.15f));
  // The rounded box reaches down to 1.22, and the second box cuts it at 1.0, so the shoulders are
  // round while the bottom is flat on the frame's edge.
  Sdf body = Intersect(Box(f(0.5f, 0.92f), {f.L(0.34f), f.L(0.3f)}, f.L(0.2f)), Box(f(0.5f, 0.8f), {f.L(0.5f), f.L(0.2f)}));
  Sdf neck = Box(f(0.5f, 0.55f), {f.L(0.07f), f.L(0.08f)});
  std::vector<Sdf> parts = {head, body, neck};
  switch (cls) {
    case 0:  // helmet with a rim
      // The box ends at 0.33, the circle's centre height, so only the upper half of the circle
      // remains as a dome.
      parts.push_back(Intersect(Circle(f(0.5f, 0.33f), f.L(0.2f)), Box(f(0.5f, 0.2f), {f.L(0.3f), f.L(0.13f)})));
      parts.push_back(Box(f(0.5f, 0.33f), {f.L(0.22f), f.L(0.025f)}, f.L(0.02f)));
      break;
    case 1:  // cap with a peak
      parts.push_back(Intersect(Circle(f(0.5f, 0.33f), f.L(0.17f)), Box(f(0.5f, 0.22f), {f.L(0.3f), f.L(0.1f)})));
      // Centred at 0.62 instead of 0.5, so the peak sticks out to the right only.
      parts.push_back(Box(f(0.62f, 0.3f), {f.L(0.14f), f.L(0.025f)}, f.L(0.02f)));
      break;
    case 2:  // shoulder plates
      parts.push_back(Box(f(0.2f, 0.7f), {f.L(0.12f), f.L(0.07f)}, f.L(0.05f)));
      parts.push_back(Box(f(0.8f, 0.7f), {f.L(0.12f), f.L(0.07f)}, f.L(0.05f)));
      parts.push_back(Intersect(Circle(f(0.5f, 0.33f), f.L(0.19f)), Box(f(0.5f, 0.2f), {f.L(0.3f), f.L(0.12f)})));
      break;
    case 3:  // hood
      parts.push_back(Poly(f, {{0.5f, 0.1f}, {0.72f, 0.28f}, {0.74f, 0.58f}, {0.26f, 0.58f}, {0.28f, 0.28f}}));
      break;
    default: break;
  }
  Sdf all = Union(parts);
  // Cut after the union: a hole made in the hood alone would be filled again by the head behind
  // it.
  if (cls == 3) all = Subtract(all, Circle(f(0.5f, 0.38f), f.L(0.09f)));  // the face in the hood's shadow
  return all;
}

Sdf Heart(const Frame& f) {
  // At height 0.44 the left lobe's edge is at about x = 0.158, close to the polygon's corner at
  // 0.155, so the straight sides leave the lobes almost without a step.
  return Union({Circle(f(0.33f, 0.36f), f.L(0.19f)), Circle(f(0.67f, 0.36f), f.L(0.19f)),
                Poly(f, {{0.155f, 0.44f}, {0.5f, 0.88f}, {0.845f, 0.44f}, {0.5f, 0.3f}})});
}

Sdf Cross(const Frame& f) {
  return Union(Box(f.c(), {f.L(0.13f), f.L(0.36f)}, f.L(0.04f)), Box(f.c(), {f.L(0.36f), f.L(0.13f)}, f.L(0.04f)));
}

Sdf Bullets(const Frame& f, int n) {
  std::vector<Sdf> parts;
  for (int i = 0; i < n; ++i) {
    // Spreads the rounds evenly about the middle: three stand at 0.24, 0.5 and 0.76, and a single
    // one at 0.5. Four still fit the frame; five would not.
    float x = 0.5f + (i - (n - 1) / 2.0f) * 0.26f;
    parts.push_back(Box(f(x, 0.62f), {f.L(0.085f), f.L(0.26f)}, f.L(0.02f)));
    parts.push_back(Intersect(Circle(f(x, 0.38f), f.L(0.085f)), Box(f(x, 0.3f), {f.L(0.1f), f.L(0.1f)})));
    parts.push_back(Poly(f, {{x - 0.085f, 0.38f}, {x, 0.12f}, {x + 0.085f, 0.38f}}));
  }
  Sdf all = Union(parts);
  for (int i = 0; i < n; ++i) {
    float x = 0.5f + (i - (n - 1) / 2.0f) * 0.26f;
    // The band is wider than its case (0.1 against 0.085 each way) so that it cuts right through,
    // but it stops short of the neighbour, whose case begins 0.175 away.
    all = Subtract(all, Box(f(x, 0.42f), {f.L(0.1f), f.L(0.012f)}));  // the case mouth
  }
  return all;
}

Sdf Magazine(const Frame& f) {
  Sdf body = Poly(f, {{0.34f, 0.12f}, {0.62f, 0.12f}, {0.7f, 0.88f}, {0.44f, 0.9f}});
  Sdf ribs = Union({Line(f, {0.42f, 0.36f}, {0.6f, 0.36f}, 0.035f), Line(f, {0.44f, 0.52f}, {0.62f, 0.52f}, 0.035f),
                    Line(f, {0.46f, 0.68f}, {0.64f, 0.68f}, 0.035f)});
  // The small frame puts the round at x = 0.48 and heights of about 0.02 to 0.24, so its tip shows
  // above the body's top at 0.12 and the rest overlaps the body. It is added after the ribs are
  // cut.
  return Union(Subtract(body, ribs), Bullets(Frame{f(0.33f, -0.02f), f.L(0.3f)}, 1));
}

Sdf Burst(const Frame& f, int points) {
  std::vector<glm::vec2> pts;
  for (int i = 0; i < points * 2; ++i) {
    // Even corners are the tips and odd ones the notches, starting straight up and going
    // clockwise. Eight points give 16 corners, 22.5 degrees apart. POINTS must be at least 2 to
    // enclose an area.
    float a = i * kPi / points, r = i % 2 == 0 ? 0.46f : 0.22f;
    pts.push_back(f(0.5f + std::sin(a) * r, 0.5f - std::cos(a) * r));
  }
  return Polygon(pts);
}

Sdf Grenade(const Frame& f) {
  Sdf body = Circle(f(0.46f, 0.6f), f.L(0.28f));
  Sdf top = Box(f(0.46f, 0.28f), {f.L(0.1f), f.L(0.07f)}, f.L(0.02f));
  Sdf lever = Path(f, {{0.54f, 0.24f}, {0.74f, 0.28f}, {0.78f, 0.5f}}, 0.07f);
  Sdf ring = Ring(f(0.3f, 0.2f), f.L(0.08f), f.L(0.04f));
  Sdf grooves = Union(Line(f, {0.2f, 0.6f}, {0.72f, 0.6f}, 0.035f), Line(f, {0.46f, 0.34f}, {0.46f, 0.86f}, 0.035f));
  // The grooves are cut from the body alone, before the other parts join, so they leave the lever
  // whole.
  return Union({Subtract(body, grooves), top, lever, ring});
}

Sdf Radar(const Frame& f) {
  glm::vec2 c = f.c();
  Sdf rings = Union(Ring(c, f.L(0.4f), f.L(0.06f)), Ring(c, f.L(0.24f), f.L(0.05f)));
  // The wedge runs past the frame on purpose: its far edge lies beyond radius 0.4, so the circle
  // gives the sweep its curved end.
  Sdf sweep = Intersect(Circle(c, f.L(0.4f)), Poly(f, {{0.5f, 0.5f}, {0.5f, -0.2f}, {1.1f, 0.05f}}));
  return Union({rings, sweep, Circle(f(0.66f, 0.62f), f.L(0.05f)), Circle(c, f.L(0.05f))});
}

Sdf Gear(const Frame& f) {
  glm::vec2 c = f.c();
  std::vector<Sdf> parts = {Circle(c, f.L(0.3f))};
  // Each tooth reaches in to radius 0.26, inside the disc's 0.3, so it stays attached at every
  // turn.
  for (int i = 0; i < 8; ++i) parts.push_back(Rotate(Box(f(0.5f, 0.14f), {f.L(0.075f), f.L(0.1f)}, f.L(0.025f)), c, i * 45.0f));
  return Subtract(Union(parts), Circle(c, f.L(0.13f)));
}

Sdf House(const Frame& f) {
  // The inner triangle's base lies at 0.52, below the outer one's 0.5, so the cut opens the
  // underside and leaves only the two slopes.
  Sdf roof = Subtract(Poly(f, {{0.08f, 0.5f}, {0.5f, 0.1f}, {0.92f, 0.5f}}), Poly(f, {{0.22f, 0.52f}, {0.5f, 0.26f}, {0.78f, 0.52f}}));
  // The door reaches 0.89, just past the wall's foot at 0.88, so no thin line is left beneath it.
  Sdf body = Subtract(Box(f(0.5f, 0.66f), {f.L(0.26f), f.L(0.22f)}), Box(f(0.5f, 0.76f), {f.L(0.07f), f.L(0.13f)}));
  return Union({roof, body, Box(f(0.74f, 0.22f), {f.L(0.05f), f.L(0.1f)})});
}

Sdf Corners(const Frame& f) {
  // A is the corner's distance from the frame's edge and B the end of each arm; 1 - a and 1 - b
  // mirror them to the other sides.
  const float a = 0.12f, b = 0.4f, w = 0.09f;
  return Union({Path(f, {{a, b}, {a, a}, {b, a}}, w), Path(f, {{1 - b, a}, {1 - a, a}, {1 - a, b}}, w),
                Path(f, {{1 - a, 1 - b}, {1 - a, 1 - a}, {1 - b, 1 - a}}, w), Path(f, {{b, 1 - a}, {a, 1 - a}, {a, 1 - b}}, w)});
}

Sdf Eye(const Frame& f) {
  // The two discs overlap only between heights 0.33 and 0.67, which forms the pointed almond. The
  // pupil's radius of 0.15 exceeds the opening's half height of 0.1, so it meets both lids.
  Sdf lens = Intersect(Circle(f(0.5f, 0.95f), f.L(0.62f)), Circle(f(0.5f, 0.05f), f.L(0.62f)));
  Sdf inner = Grow(lens, -f.L(0.07f));
  return Union(Subtract(lens, inner), Circle(f.c(), f.L(0.15f)));
}

Sdf Lock(const Frame& f) {
  Sdf body = Box(f(0.5f, 0.66f), {f.L(0.3f), f.L(0.23f)}, f.L(0.06f));
  Sdf hole = Union(Circle(f(0.5f, 0.62f), f.L(0.06f)), Box(f(0.5f, 0.72f), {f.L(0.025f), f.L(0.08f)}));
  // The half ring ends at x = 0.32 and 0.68, where the two legs carry on at the same width. They
  // reach 0.45, past the body's top at 0.43, so no gap shows.
  Sdf shackle = Union({Arc(f(0.5f, 0.34f), f.L(0.18f), f.L(0.09f), -90, 90), Line(f, {0.32f, 0.34f}, {0.32f, 0.45f}, 0.09f),
                       Line(f, {0.68f, 0.34f}, {0.68f, 0.45f}, 0.09f)});
  return Union(Subtract(body, hole), shackle);
}

Sdf Check(const Frame& f) { return Path(f, {{0.22f, 0.52f}, {0.42f, 0.72f}, {0.78f, 0.3f}}, 0.13f); }

Sdf Close(const Frame& f) { return Union(Line(f, {0.24f, 0.24f}, {0.76f, 0.76f}, 0.12f), Line(f, {0.76f, 0.24f}, {0.24f, 0.76f}, 0.12f)); }

Sdf Rotation(const Frame& f, bool cw) {
  glm::vec2 c = f.c();
  float r = 0.32f;
  Sdf arc = Arc(c, f.L(r), f.L(0.1f), 30, 300);
  // The head at the arc's end (300 degrees), pointing along the direction of travel.
  float a = 300 * kPi / 180;
  // These are unit coordinates, as Poly scales them: E is the arc's end, T the clockwise direction
  // there and N points outwards. At 300 degrees E is about (0.22, 0.34) and T points up and to the
  // right.
  glm::vec2 e{0.5f + std::sin(a) * r, 0.5f - std::cos(a) * r}, t{std::cos(a), std::sin(a)}, n{std::sin(a), -std::cos(a)};
  Sdf head = Poly(f, {e + n * 0.16f, e - n * 0.16f, e + t * 0.2f});
  Sdf s = Union(arc, head);
  // C is already in pixels, which is what MirrorX expects for its axis.
  return cw ? s : MirrorX(s, c.x);
}

Sdf Bubble(const Frame& f) {
  return Union(Box(f(0.5f, 0.44f), {f.L(0.38f), f.L(0.26f)}, f.L(0.12f)), Poly(f, {{0.28f, 0.62f}, {0.24f, 0.88f}, {0.5f, 0.66f}}));
}

Sdf Knife(const Frame& f) {
  Sdf blade = Poly(f, {{0.1f, 0.46f}, {0.62f, 0.42f}, {0.62f, 0.58f}, {0.28f, 0.58f}});
  Sdf guard = Box(f(0.65f, 0.5f), {f.L(0.025f), f.L(0.14f)}, f.L(0.015f));
  Sdf grip = Box(f(0.8f, 0.52f), {f.L(0.13f), f.L(0.065f)}, f.L(0.05f));
  // Drawn level and then turned anticlockwise, which leaves the point at the lower left and the
  // grip at the upper right.
  return Rotate(Union({blade, guard, grip}), f.c(), -35);
}

Sdf Jump(const Frame& f) {
  return Union(Path(f, {{0.2f, 0.5f}, {0.5f, 0.2f}, {0.8f, 0.5f}}, 0.12f), Path(f, {{0.2f, 0.8f}, {0.5f, 0.5f}, {0.8f, 0.8f}}, 0.12f));
}

Sdf Bars(const Frame& f) {
  return Union({Line(f, {0.2f, 0.28f}, {0.8f, 0.28f}, 0.11f), Line(f, {0.2f, 0.5f}, {0.8f, 0.5f}, 0.11f),
                Line(f, {0.2f, 0.72f}, {0.8f, 0.72f}, 0.11f)});
}

Sdf Flag(const Frame& f) {
  return Union({Line(f, {0.26f, 0.1f}, {0.26f, 0.92f}, 0.08f), Poly(f, {{0.26f, 0.12f}, {0.8f, 0.12f}, {0.66f, 0.3f}, {0.8f, 0.48f}, {0.26f, 0.48f}}),
                Box(f(0.26f, 0.92f), {f.L(0.14f), f.L(0.03f)}, f.L(0.02f))});
}

Sdf Star(const Frame& f) {
  std::vector<glm::vec2> pts;
  for (int i = 0; i < 10; ++i) {
    float a = i * kPi / 5, r = i % 2 == 0 ? 0.46f : 0.2f;
    // Centred at 0.54 because a five-pointed star reaches less far down than up: its top is at
    // 0.08 and its lower tips at about 0.91, so the margins nearly match.
    pts.push_back(f(0.5f + std::sin(a) * r, 0.54f - std::cos(a) * r));
  }
  return Polygon(pts);
}

Sdf RiotShield(const Frame& f) {
  // A tall plate bowed at the top, with a viewing slit and a groove down its middle.
  Sdf plate = Intersect(Box(f(0.5f, 0.52f), {f.L(0.3f), f.L(0.42f)}, f.L(0.1f)), Circle(f(0.5f, 1.3f), f.L(1.22f)));
  // The slit ends at 0.34 and the groove's cap begins at about 0.415, which leaves a solid bridge
  // between them.
  Sdf slit = Box(f(0.5f, 0.3f), {f.L(0.17f), f.L(0.04f)}, f.L(0.03f));
  Sdf groove = Line(f, {0.5f, 0.44f}, {0.5f, 0.84f}, 0.05f);
  return Subtract(Subtract(plate, slit), groove);
}

Sdf Regen(const Frame& f) {
  // The heart's frame shares the arrow's centre, since 0.27 + 0.46 / 2 = 0.5.
  Frame inner{f(0.27f, 0.27f), f.L(0.46f)};
  return Union(Rotation(f, true), Heart(inner));
}

}  // namespace glyph
}  // namespace art
