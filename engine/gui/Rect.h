// Rectangles of the GUI: (x, y, width, height) in pixels, origin at the top left, y down.
#pragma once
#include <glm/glm.hpp>

namespace engine {

struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}

  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  constexpr glm::vec2 position() const { return {x, y}; }
  constexpr glm::vec2 size() const { return {width, height}; }
  constexpr glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  /// Inside when on the left or top edge, outside when on the right or bottom edge.
  constexpr bool Contains(glm::vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  /// The overlap of two rectangles (zero size when they do not overlap).
  static Rect Intersect(const Rect& a, const Rect& b) {
    float x0 = glm::max(a.x, b.x), y0 = glm::max(a.y, b.y);
    float x1 = glm::min(a.xMax(), b.xMax()), y1 = glm::min(a.yMax(), b.yMax());
    return {x0, y0, glm::max(0.0f, x1 - x0), glm::max(0.0f, y1 - y0)};
  }
  constexpr bool operator==(const Rect&) const = default;
};

}  // namespace engine
