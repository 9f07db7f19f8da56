// A small vector canvas for the built-in GUI pictures: shapes are signed distance functions in
// pixels, painted with one pixel of antialiasing, so every picture stays sharp at its size.
#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"

namespace art {

/// Signed distance in pixels from a point to a shape's edge (negative inside).
using Sdf = std::function<float(glm::vec2)>;

Sdf Circle(glm::vec2 c, float r);
Sdf Ring(glm::vec2 c, float r, float width);
/// A rounded box of half size HALF and corner radius RADIUS centred at C.
Sdf Box(glm::vec2 c, glm::vec2 half, float radius = 0);
/// A stroke from A to B of WIDTH with round caps.
Sdf Segment(glm::vec2 a, glm::vec2 b, float width);
/// A closed polygon (any winding, may be concave).
Sdf Polygon(std::vector<glm::vec2> pts);
/// Part of a ring from angle A0 to A1 (degrees, 0 up, clockwise), round caps.
Sdf Arc(glm::vec2 c, float r, float width, float a0, float a1);
Sdf Union(Sdf a, Sdf b);
Sdf Union(std::vector<Sdf> all);
Sdf Subtract(Sdf a, Sdf b);
Sdf Intersect(Sdf a, Sdf b);
/// The shape grown by D pixels (negative shrinks).
Sdf Grow(Sdf a, float d);
Sdf Move(Sdf a, glm::vec2 by);
/// The shape turned by DEG degrees (clockwise on screen) about C.
Sdf Rotate(Sdf a, glm::vec2 c, float deg);
/// The shape mirrored left to right about x = AXIS.
Sdf MirrorX(Sdf a, float axis);

/// A picture being drawn: straight-alpha RGBA floats.
class Canvas {
 public:
  Canvas(int w, int h);
  int width() const { return w_; }
  int height() const { return h_; }

  /// Paints SHAPE in COLOR ("over"); SOFT widens the edge (1 = one pixel of antialiasing).
  void Paint(const Sdf& shape, glm::vec4 color, float soft = 1);
  /// Paints SHAPE with a colour chosen per pixel.
  void PaintWith(const Sdf& shape, const std::function<glm::vec4(glm::vec2)>& color, float soft = 1);
  /// A white icon with the house shadow: dark, soft and offset down-right.
  void Icon(const Sdf& shape, glm::vec4 color = glm::vec4(1));
  /// Every pixel's alpha multiplied by F(p).
  void Fade(const std::function<float(glm::vec2)>& f);
  /// Draws TEXT in the game font, centred on C, PX pixels high.
  void Text(const std::string& text, glm::vec2 c, int px, glm::vec4 color);

  engine::TexturePtr ToTexture(const std::string& name) const;

 private:
  void Blend(int x, int y, glm::vec4 c);
  int w_, h_;
  std::vector<glm::vec4> px_;
};

/// The font the pictures' text is drawn with (set once by main).
void SetFont(engine::FontPtr font);

/// sRGB colour from 0xRRGGBB with alpha A.
glm::vec4 Hex(unsigned rgb, float a = 1);

/// One picture to write: its resource path below the data folder (without ".png") and pixels.
struct Picture {
  std::string path;
  engine::TexturePtr texture;
};

}  // namespace art
