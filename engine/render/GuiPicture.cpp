/*
 * Flattens a run of GUI batches into the draws they make plus the vertices those draws name, and
 * compares two such snapshots. The quality settings are read at the moment the picture is taken,
 * so a later change of settings makes the next picture differ. Comparison goes from sizes and
 * counts to the draws and ends with the vertex bytes.
 */
#include "engine/render/GuiPicture.h"

#include <cstring>

#include "engine/render/QualitySettings.h"

namespace engine {
namespace {

bool SameRect(const Rect& a, const Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace

std::optional<GuiPicture> GuiPicture::Of(const GuiMesh& mesh, size_t first, int width, int height) {
  GuiPicture p;
  p.width_ = width;
  p.height_ = height;
  p.antiAliasing_ = QualitySettings::antiAliasing;
  p.textureLimit_ = QualitySettings::masterTextureLimit;
  for (size_t n = first; n < mesh.batches.size(); ++n) {
    const GuiBatch& b = mesh.batches[n];
    if (b.scene) return std::nullopt;
    if (b.indexCount == 0) continue;
    // The version sits beside the pointer because a texture can change its content while staying
    // the same object.
    p.draws_.push_back({b.texture, b.texture ? b.texture->version : 0u, b.clip, b.indexCount});
    // Indices are resolved here, so a mesh that stores the same vertices at other positions still
    // compares equal. Indices past the end of either array are skipped.
    for (uint32_t k = b.firstIndex; k < b.firstIndex + b.indexCount && k < mesh.indices.size(); ++k)
      if (mesh.indices[k] < mesh.vertices.size()) p.vertices_.push_back(mesh.vertices[mesh.indices[k]]);
  }
  return p;
}

bool GuiPicture::operator==(const GuiPicture& o) const {
  if (width_ != o.width_ || height_ != o.height_ || antiAliasing_ != o.antiAliasing_ ||
      textureLimit_ != o.textureLimit_ || draws_.size() != o.draws_.size() || vertices_.size() != o.vertices_.size())
    return false;
  for (size_t i = 0; i < draws_.size(); ++i) {
    const Draw &a = draws_[i], &b = o.draws_[i];
    if (a.texture != b.texture || a.version != b.version || !SameRect(a.clip, b.clip) || a.indexCount != b.indexCount)
      return false;
  }
  // Plain values without padding: compared as bytes.
  static_assert(sizeof(GuiVertex) == 4 * sizeof(float) + 4);
  // The empty test comes first because data() of an empty vector may be null, which memcmp must
  // not be given.
  return vertices_.empty() || std::memcmp(vertices_.data(), o.vertices_.data(), vertices_.size() * sizeof(GuiVertex)) == 0;
}

}  // namespace engine
