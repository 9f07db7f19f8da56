// Turns a GUI pass's draw commands into one vertex list and the fewest draw calls: glyphs and
// small textures share atlas pages, so consecutive commands batch until the texture or the clip
// rectangle changes. CPU only; the renderer uploads the result.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/gui/GUI.h"

namespace engine {

struct GuiVertex {
  float x, y;  // screen pixels, origin top left
  float u, v;  // origin top left of the texture
  uint8_t r, g, b, a;
};

/// One draw call: INDEXCOUNT indices from FIRSTINDEX with TEXTURE, scissored to CLIP; or, when
/// SCENE is set, a camera's view rendered at this point (scissored to CLIP as well).
struct GuiBatch {
  TexturePtr texture;
  Rect clip{0, 0, -1, -1};
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
  std::shared_ptr<const ScenePass> scene;
};

struct GuiMesh {
  std::vector<GuiVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<GuiBatch> batches;
  void Clear() {
    vertices.clear();
    indices.clear();
    batches.clear();
  }
};

/// Textures up to this size (both sides) are copied into the atlas when drawn.
constexpr int kGuiAtlasMaxTexture = 32;

/// Builds OUT (cleared first) from COMMANDS in their order.
void BuildGuiMesh(const std::vector<DrawCommand>& commands, GuiMesh& out);

/// Forgets the atlas copies of small textures (tests; the atlas itself is reset separately).
void ResetGuiMeshCache();

}  // namespace engine
