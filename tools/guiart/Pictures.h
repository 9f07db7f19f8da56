// The built-in pictures of the HUD, the touch keys, the menus and the shop, drawn at the size a
// 1440-pixel-high screen shows them.
#pragma once
#include <vector>

#include "tools/guiart/Canvas.h"

namespace art {

/// Crosshair, hit mark, reload ring, bars, vignette, scopes, skills, indicator, class cards and
/// the touch keys.
std::vector<Picture> HudPictures();

/// Class and menu icons, slots, currencies, shop and perk pictures, the fallbacks, the app icon.
std::vector<Picture> MenuPictures();

}  // namespace art
