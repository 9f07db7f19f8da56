// Turns a GUI pass's draws into one vertex list and the fewest draw calls: glyphs and small
// textures share atlas pages, so consecutive draws batch until the texture or the clip rectangle
// changes. The GUI writes its quads here while it records (GuiMeshBuilder); BuildGuiMesh does
// the same from a list of commands. CPU only; the renderer uploads the result.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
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

/// Quads only: quad q is vertices 4q..4q+3 (top left, top right, bottom right, bottom left), and
/// `indices` is the fixed pattern of two triangles per quad, as long as the quads.
/// A growable array of plain values whose appends are inline and never zero memory first (the
/// GUI appends some six thousand vertices a pass).
template <class T>
class PodBuffer {
 public:
  PodBuffer() = default;
  PodBuffer(const PodBuffer& o) { *this = o; }
  PodBuffer(PodBuffer&& o) noexcept { swap(o); }
  PodBuffer& operator=(const PodBuffer& o) {
    if (this != &o) {
      clear();
      if (!o.empty()) std::memcpy(Grow(o.size()), o.data(), o.size() * sizeof(T));
    }
    return *this;
  }
  PodBuffer& operator=(PodBuffer&& o) noexcept {
    swap(o);
    return *this;
  }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T* data() const { return data_.get(); }
  T* data() { return data_.get(); }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  const T* begin() const { return data_.get(); }
  const T* end() const { return data_.get() + size_; }
  void clear() { size_ = 0; }
  /// N new elements at the end, not initialised.
  T* Grow(size_t n) {
    if (size_ + n > capacity_) Reserve(std::max(size_ + n, capacity_ * 2 + 256));
    T* p = data_.get() + size_;
    size_ += n;
    return p;
  }
  void push_back(const T& v) { *Grow(1) = v; }
  void swap(PodBuffer& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(size_, o.size_);
    std::swap(capacity_, o.capacity_);
  }

 private:
  void Reserve(size_t n) {
    std::unique_ptr<T[]> d(new T[n]);
    if (size_) std::memcpy(d.get(), data_.get(), size_ * sizeof(T));
    data_ = std::move(d);
    capacity_ = n;
  }
  std::unique_ptr<T[]> data_;
  size_t size_ = 0, capacity_ = 0;
};

struct GuiMesh {
  PodBuffer<GuiVertex> vertices;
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

/// Writes the quads of draws as they come and, at the end, puts them in drawing order and forms
/// the batches. A draw's quads are a span; scenes are spans of no quads.
class GuiMeshBuilder {
 public:
  struct Span {
    uint32_t first = 0, count = 0;
    uint32_t scene = 0;  // 1 + index of the scene pass, 0: quads
  };

  /// Starts a pass into OUT (cleared).
  void Begin(GuiMesh& out);
  /// Quads written so far (a draw's span starts here).
  uint32_t quads() const { return static_cast<uint32_t>(quadKey_.size()); }
  /// TEXTURE's UV area over R tinted COLOR; MATRIX null for none. Nothing for a wholly clipped
  /// upright quad.
  void Textured(const TexturePtr& texture, const Rect& clip, const glm::mat3* matrix, const Rect& r, const Rect& uv,
                glm::vec4 color);
  /// TEXT laid out in R (see Fonts::Layout).
  void Text(const FontPtr& font, int px, std::string_view text, bool rich, glm::vec4 color, const Rect& r,
            TextAnchor anchor, glm::vec2 offset, const Rect& clip, const glm::mat3* matrix);
  Span Scene(std::shared_ptr<const ScenePass> scene, const Rect& clip);
  /// Ends the pass: the spans in drawing order (null: as they were written) become the batches.
  void Finish(const std::vector<Span>* order = nullptr);

 private:
  struct Key {
    TexturePtr texture;
    Rect clip;
  };
  uint32_t KeyOf(const TexturePtr& texture, const Rect& clip);
  void Quad(uint32_t key, const glm::mat3* matrix, const Rect& r, const Rect& uv, uint32_t rgba);

  GuiMesh* out_ = nullptr;
  PodBuffer<uint32_t> quadKey_;  // per quad: its texture and clip
  std::vector<Key> keys_;          // a new one at each change of texture or clip
  std::vector<std::shared_ptr<const ScenePass>> scenes_;
  std::vector<Rect> sceneClips_;
  std::vector<uint32_t> sceneAt_;  // the quad before which each scene was drawn
  PodBuffer<GuiVertex> sorted_;
  PodBuffer<uint32_t> sortedKey_;
};

/// Builds OUT (cleared first) from COMMANDS in their order.
void BuildGuiMesh(const std::vector<DrawCommand>& commands, GuiMesh& out);

/// Forgets the atlas copies of small textures (tests; the atlas itself is reset separately).
void ResetGuiMeshCache();

}  // namespace engine
