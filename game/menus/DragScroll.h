// Drag scrolling of a menu list: pressed inside the list and held, the content follows the
// pointer one to one, as a finger moves a list on a phone.
#pragma once
#include "engine/gui/Rect.h"

namespace menu {

struct DragScroll {
  /// The pointer went down inside the view and is still held.
  bool dragging = false;
  /// The pointer's height at the last frame of the drag.
  float lastY = 0.0f;

  /// Moves SCROLL by the pointer's travel since the last frame while dragging, kept within
  /// 0..CONTENTHEIGHT - the view's height.
  void Update(const engine::Rect& view, float contentHeight, float& scroll);
};

}  // namespace menu
