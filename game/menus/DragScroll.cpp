/*
 * Turns pointer travel into a clamped list offset: at scroll 50, moving from y 200 to 180 gives 70
 * if the content is long enough; content shorter than the view stays at 0.
 */
#include "game/menus/DragScroll.h"

#include <algorithm>

#include "engine/gui/GUI.h"

namespace menu {

void DragScroll::Update(const engine::Rect& view, float contentHeight, float& scroll) {
  glm::vec2 p = engine::GUI::pointer();
  if (view.Contains(p) && engine::GUI::pointerHeld() && !dragging) {
    dragging = true;
    lastY = p.y;
  }
  if (engine::GUI::pointerReleased()) {
    dragging = false;
  } else if (dragging) {
    scroll = std::clamp(scroll - (p.y - lastY), 0.0f, std::max(0.0f, contentHeight - view.height));
    lastY = p.y;
  }
}

}  // namespace menu
