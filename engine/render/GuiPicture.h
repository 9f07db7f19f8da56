// What a frame drawn from a GUI mesh alone shows, held as data that can be compared: when a
// frame's picture equals the one on the screen, drawing and presenting it again would change
// no pixel (a loading screen between two steps of its percentage).
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/gui/GuiMesh.h"

namespace engine {

class GuiPicture {
 public:
  /// The picture of MESH drawn from batch FIRST on over a cleared WIDTH x HEIGHT frame; none
  /// when one of those batches renders a camera (its pixels are not known from the mesh).
  static std::optional<GuiPicture> Of(const GuiMesh& mesh, size_t first, int width, int height);

  /// Same size, same graphics settings, the same textures at the same versions, the same
  /// vertices in the same draws: the same pixels.
  bool operator==(const GuiPicture& o) const;

 private:
  struct Draw {
    TexturePtr texture;  // held, so that no other texture can take its address meanwhile
    uint32_t version = 0;
    Rect clip;
    uint32_t indexCount = 0;
  };
  int width_ = 0, height_ = 0;
  int antiAliasing_ = 0, textureLimit_ = 0;
  std::vector<Draw> draws_;
  std::vector<GuiVertex> vertices_;  // the draws' vertices in the order their indices name them
};

}  // namespace engine
