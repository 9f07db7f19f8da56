// The built-in object templates, materials, textures and scenes the game loads by path: the
// capture column and barrier ("prefabs/box", "prefabs/block"), the menu's backdrop and the
// preview soldier's shadow ("prefabs/backmenu", "prefabs/shadow"), the frame-rate display
// object ("prefabs/AFPS"), the first-person hands' materials and team gloves
// ("Materials/Hand_Diffuse", "Textures/d_gloves_0" / "_1") and the test ground ("Scenes/test").
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace prefabs {

/// One file of the data folder: its path there (with extension) and its bytes.
struct Output {
  std::string path;
  std::vector<uint8_t> bytes;
};

/// Everything, built from the sources under CONTENT (content/); throws on a fault.
std::vector<Output> BuildAll(const std::string& content);

}  // namespace prefabs
