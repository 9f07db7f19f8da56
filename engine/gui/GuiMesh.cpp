/*
 * Turns GUI draw calls into one vertex and index list plus batches that each carry a texture and
 * clip, or a scene. Recording goes from Begin through Textured, Text and Scene to Finish; along
 * the way each quad appends four vertices and one key number, so the two arrays stay in step.
 * Small textures are copied into shared atlas pages, which lets neighbouring quads with different
 * images share a batch. Finish optionally reorders the quads, then cuts them into batches. The
 * packing cache is global and outlives a builder, until ResetGuiMeshCache empties it.
 */
#include "engine/gui/GuiMesh.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

namespace engine {
namespace {

// The weak pointer lets the cache remember a texture without keeping it alive. `version` is the
// texture's version at the time of the copy; a different one means the pixels must be copied
// again.
struct Packed {
  std::weak_ptr<Texture> texture;
  uint32_t version = 0;
  AtlasSlot slot;  // the texture with a copy of its edge around it
  Rect inner;      // texture coordinates of the texture itself inside the slot
};
std::unordered_map<const Texture*, Packed>& PackCache() {
  static std::unordered_map<const Texture*, Packed> c;
  return c;
}

// In front of the map, by address: the few small textures a screen draws over and over. The
// entry holds the texture, so its address cannot be taken by another one while it is here.
struct Front {
  TexturePtr texture;
  uint32_t version = 0;
  // Points into the map of PackCache. Map nodes do not move on a rehash, so only erasing the entry
  // can leave this dangling.
  const Packed* packed = nullptr;
};
std::array<Front, 64> gFront;
std::array<Front, 64>& FrontCache() { return gFront; }

// Pixels must be readable on the CPU, because packing copies them one by one.
bool Small(const Texture& t) {
  return t.width <= kGuiAtlasMaxTexture && t.height <= kGuiAtlasMaxTexture && t.width > 0 && t.height > 0 &&
         t.filter == Texture::Filter::Linear && t.HasPixels();
}

// The atlas area holding a small texture (copied on first use and after each change), or none
// for textures that are drawn on their own.
const Packed* PackSmallSlow(const TexturePtr& t, Front& front);

[[gnu::always_inline]] inline const Packed* PackSmall(const TexturePtr& t) {
  // The address picks one of 64 places: 0x1250 >> 4 is 293, and 293 % 64 gives place 37. Two
  // textures that share a place evict each other, which costs a map lookup but no new copy.
  Front& front = gFront[(reinterpret_cast<uintptr_t>(t.get()) >> 4) % gFront.size()];
  if (front.texture == t && front.version == t->version) return front.packed;
  return PackSmallSlow(t, front);
}

const Packed* PackSmallSlow(const TexturePtr& t, Front& front) {
  // A refusal is not stored in the front cache, so a texture drawn on its own is tested again on
  // each draw.
  if (!Small(*t)) return nullptr;
  auto& cache = PackCache();
  auto it = cache.find(t.get());
  const Packed* found = nullptr;
  // Same control block: the very texture (not a new one at a freed one's address), no atomics.
  if (it != cache.end() && !it->second.texture.owner_before(t) && !t.owner_before(it->second.texture) &&
      it->second.version == t->version) {
    found = &it->second;
  } else {
    // Two extra pixels each way leave room for the border: a 10x6 texture takes a 12x8 slot.
    auto slot = GuiAtlas::Allocate(t->width + 2, t->height + 2);
    if (!slot) return nullptr;
    // A one-pixel copy of the edge keeps filtering at the borders inside the texture's colours.
    for (int y = -1; y <= t->height; ++y)
      for (int x = -1; x <= t->width; ++x)
        slot->page->SetPixel(slot->x + x + 1, slot->y + y + 1,
                             t->GetPixel(std::clamp(x, 0, t->width - 1), std::clamp(y, 0, t->height - 1)));
    ++slot->page->version;
    if (cache.size() > 4096) {
      // The front entries hold strong references, so they are dropped first: their textures can
      // then count as expired, and no front entry keeps a pointer to an erased one.
      for (Front& f : FrontCache()) f = {};
      std::erase_if(cache, [](const auto& kv) { return kv.second.texture.expired(); });
    }
    Packed& p = cache[t.get()];
    Rect uv = slot->uv();
    float sx = 1.0f / static_cast<float>(slot->page->width), sy = 1.0f / static_cast<float>(slot->page->height);
    // Moves in by one page texel on each side, so that `inner` covers the texture without its
    // border.
    p = {t, t->version, *slot, {uv.x + sx, uv.y + sy, uv.width - 2 * sx, uv.height - 2 * sy}};
    found = &p;
  }
  front = {t, t->version, found};
  return found;
}

[[gnu::always_inline]] inline uint32_t Pack(glm::vec4 c) {
  // Adding 0.5 before the cast rounds to the nearest: 0.5 becomes 128, and 1.0 becomes 255.5, cut
  // to 255. The clamp keeps each channel within its byte.
  glm::vec4 k = glm::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f;
  return static_cast<uint32_t>(k.r) | static_cast<uint32_t>(k.g) << 8 | static_cast<uint32_t>(k.b) << 16 |
         static_cast<uint32_t>(k.a) << 24;
}

bool ClippedAway(const Rect& clip, const Rect& r) {
  // A negative width means no clip, so nothing is rejected.
  if (clip.width < 0.0f) return false;
  Rect i = Rect::Intersect(clip, r);
  return i.width * i.height <= 0.0f;
}

// The pattern depends only on the quad's number, so indices left from an earlier frame stay valid
// and only added quads are filled in. Quad 2 gets 8, 9, 10, 8, 10, 11.
void GrowIndices(std::vector<uint32_t>& indices, size_t quads) {
  size_t have = indices.size() / 6;
  if (have >= quads) {
    indices.resize(quads * 6);
    return;
  }
  indices.resize(quads * 6);
  for (size_t q = have; q < quads; ++q) {
    auto v = static_cast<uint32_t>(q * 4);
    uint32_t* ix = &indices[q * 6];
    ix[0] = v;
    ix[1] = v + 1;
    ix[2] = v + 2;
    ix[3] = v;
    ix[4] = v + 2;
    ix[5] = v + 3;
  }
}

}  // namespace

void GuiMeshBuilder::Begin(GuiMesh& out) {
  // Only the pointer is kept, so `out` must live until Finish. Its indices are not cleared here,
  // for GrowIndices to reuse.
  out_ = &out;
  out.vertices.clear();
  out.batches.clear();
  quadKey_.clear();
  keys_.clear();
  scenes_.clear();
  sceneClips_.clear();
  sceneAt_.clear();
}

// Compares with the latest key only, so drawing A, B, A makes three keys. Finish compares the
// contents as well, so such duplicates do not split a batch.
[[gnu::always_inline]] inline uint32_t GuiMeshBuilder::KeyOf(const TexturePtr& texture, const Rect& clip) {
  // The clip bit for bit: equal clips are copies of one rectangle.
  if (keys_.empty() || keys_.back().texture != texture || std::memcmp(&keys_.back().clip, &clip, sizeof clip) != 0)
    keys_.push_back({texture, clip});
  return static_cast<uint32_t>(keys_.size() - 1);
}

[[gnu::always_inline]] inline void GuiMeshBuilder::Quad(uint32_t key, const glm::mat3* matrix, const Rect& r,
                                                        const Rect& uv, uint32_t rgba) {
  uint8_t cr = rgba & 255, cg = (rgba >> 8) & 255, cb = (rgba >> 16) & 255, ca = rgba >> 24;
  float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
  float u0 = uv.x, t0 = uv.y, u1 = uv.x + uv.width, t1 = uv.y + uv.height;
  // Corners run from the top left through top right and bottom right to bottom left, the order
  // GrowIndices relies on for its two triangles.
  GuiVertex* q = out_->vertices.Grow(4);
  q[0] = {x0, y0, u0, t0, cr, cg, cb, ca};
  q[1] = {x1, y0, u1, t0, cr, cg, cb, ca};
  q[2] = {x1, y1, u1, t1, cr, cg, cb, ca};
  q[3] = {x0, y1, u0, t1, cr, cg, cb, ca};
  if (matrix)
    for (int k = 0; k < 4; ++k) {
      glm::vec2 p(*matrix * glm::vec3(q[k].x, q[k].y, 1.0f));
      q[k].x = p.x;
      q[k].y = p.y;
    }
  quadKey_.push_back(key);
}

void GuiMeshBuilder::Textured(const TexturePtr& texture, const Rect& clip, const glm::mat3* matrix, const Rect& r,
                              const Rect& uv, glm::vec4 color) {
  // With a matrix, `r` is not yet where it will appear on screen, so the early clip test is
  // skipped.
  if (!texture || (!matrix && ClippedAway(clip, r))) return;
  if (const Packed* p = PackSmall(texture)) {
    const Rect& in = p->inner;
    // Maps the caller's coordinates into the slot: with inner.x 0.2 and inner.width 0.1, a uv
    // starting at 0.5 with width 0.5 becomes 0.25 with width 0.05.
    Rect sub{in.x + uv.x * in.width, in.y + uv.y * in.height, uv.width * in.width, uv.height * in.height};
    Quad(KeyOf(p->slot.page, clip), matrix, r, sub, Pack(color));
  } else {
    Quad(KeyOf(texture, clip), matrix, r, uv, Pack(color));
  }
}

void GuiMeshBuilder::Text(const FontPtr& font, int px, std::string_view text, bool rich, glm::vec4 color,
                          const Rect& r, TextAnchor anchor, glm::vec2 offset, const Rect& clip,
                          const glm::mat3* matrix) {
  ShapedText t = Fonts::Shape(font, px, text, rich, color);
  if (!t.lines) return;
  // The same placement as Fonts::Layout, written straight into quads.
  int a = static_cast<int>(anchor);
  // The anchor's value is read as a 3 by 3 grid: 5 gives column 2 and row 1, so hx is 1 and vy is
  // 0.5.
  float hx = (a % 3) * 0.5f, vy = (a / 3) * 0.5f;
  // Two lines of height 20 in a rectangle 100 high, with vy 0.5, start 30 below its top.
  float top = r.y + (r.height - t.lineHeight * static_cast<float>(t.lines->size())) * vy + offset.y;
  bool clipped = clip.width >= 0.0f && !matrix;
  const Texture* page = nullptr;
  uint32_t key = 0;
  for (size_t li = 0; li < t.lines->size(); ++li) {
    const ShapedLine& l = (*t.lines)[li];
    // Pen and baseline are rounded to whole pixels once per line, so the glyphs of a line shift
    // together.
    float pen = RoundHalfAway(r.x + (r.width - l.width) * hx + offset.x);
    float baseline = RoundHalfAway(top + t.ascender + t.lineHeight * static_cast<float>(li));
    for (const ShapedGlyph& g : l.glyphs) {
      Rect q{pen + g.x, baseline - g.top, g.w, g.h};
      if (clipped && ClippedAway(clip, q)) continue;
      // The page is looked up only when it changes from the last glyph drawn; a glyph whose page
      // is not found is skipped.
      if (g.page != page) {
        const TexturePtr* p = GuiAtlas::FindPage(g.page);
        if (!p) continue;
        page = g.page;
        key = KeyOf(*p, clip);
      }
      Quad(key, matrix, q, g.uv, g.rgba);
    }
  }
}

GuiMeshBuilder::Span GuiMeshBuilder::Scene(std::shared_ptr<const ScenePass> scene, const Rect& clip) {
  scenes_.push_back(std::move(scene));
  sceneClips_.push_back(clip);
  sceneAt_.push_back(static_cast<uint32_t>(quadKey_.size()));
  // A scene adds no quads: the span holds its position, a count of 0 and its number plus one,
  // since 0 stands for no scene.
  return {static_cast<uint32_t>(quadKey_.size()), 0, static_cast<uint32_t>(scenes_.size())};
}

// With `order`, only the spans listed are kept, quads and scenes alike; without it the recording
// order stands.
void GuiMeshBuilder::Finish(const std::vector<Span>* order) {
  GuiMesh& m = *out_;
  // Out of order (a screen drawn above one recorded later): copy the quads into drawing order.
  std::vector<Span> inOrder;
  if (order) {
    sorted_.clear();
    sortedKey_.clear();
    inOrder.reserve(order->size());
    for (const Span& s : *order) {
      // The start is counted anew in the sorted list: spans {4, 2} and {0, 4} now begin at 0 and
      // 2.
      inOrder.push_back({static_cast<uint32_t>(sortedKey_.size()), s.count, s.scene});
      // A span without quads may start at the very end of the arrays, where taking an element's
      // address would be out of range.
      if (s.count == 0) continue;
      std::memcpy(sorted_.Grow(s.count * 4), &m.vertices[s.first * 4], s.count * 4 * sizeof(GuiVertex));
      std::memcpy(sortedKey_.Grow(s.count), &quadKey_[s.first], s.count * sizeof(uint32_t));
    }
    m.vertices.swap(sorted_);
    quadKey_.swap(sortedKey_);
  }
  size_t quads = quadKey_.size();
  GrowIndices(m.indices, quads);
  // Batches: runs of quads with one texture and clip, cut by the scenes in their places.
  auto scene = [&](uint32_t at, uint32_t index) {
    GuiBatch b;
    b.scene = scenes_[index - 1];
    b.clip = sceneClips_[index - 1];
    b.firstIndex = at * 6;
    m.batches.push_back(std::move(b));
  };
  auto run = [&](size_t from, size_t to) {
    for (size_t q = from; q < to;) {
      const Key& k = keys_[quadKey_[q]];
      size_t e = q + 1;
      // Sorting can bring together quads whose keys have different numbers but equal texture and
      // clip, hence the comparison by content.
      while (e < to && (quadKey_[e] == quadKey_[q] ||
                        (keys_[quadKey_[e]].texture == k.texture && keys_[quadKey_[e]].clip == k.clip)))
        ++e;
      if (!m.batches.empty() && !m.batches.back().scene && m.batches.back().texture == k.texture &&
          m.batches.back().clip == k.clip && m.batches.back().firstIndex + m.batches.back().indexCount == q * 6) {
        m.batches.back().indexCount += static_cast<uint32_t>(e - q) * 6;
      } else {
        GuiBatch b;
        b.texture = k.texture;
        b.clip = k.clip;
        // Batches count indices, six per quad: quads 3 and 4 give firstIndex 18 and indexCount 12.
        b.firstIndex = static_cast<uint32_t>(q * 6);
        b.indexCount = static_cast<uint32_t>(e - q) * 6;
        m.batches.push_back(std::move(b));
      }
      q = e;
    }
  };
  if (scenes_.empty()) {
    run(0, quads);
    return;
  }
  // With scenes, each cuts the quads where it was drawn.
  std::vector<std::pair<uint32_t, uint32_t>> cuts;  // quad, 1 + scene
  if (order) {
    for (const Span& s : inOrder)
      if (s.scene) cuts.emplace_back(s.first, s.scene);
  } else {
    for (uint32_t i = 0; i < sceneAt_.size(); ++i) cuts.emplace_back(sceneAt_[i], i + 1);
  }
  size_t done = 0;
  // With 10 quads and a scene at 4, this yields quads 0 to 3, the scene, then quads 4 to 9. Two
  // scenes at one position follow each other with an empty run between.
  for (auto [at, index] : cuts) {
    run(done, at);
    scene(at, index);
    done = at;
  }
  run(done, quads);
}

void BuildGuiMesh(const std::vector<DrawCommand>& commands, GuiMesh& out) {
  GuiMeshBuilder b;
  b.Begin(out);
  for (const DrawCommand& c : commands) {
    // An identity matrix is passed as null, which skips the transform and allows the early clip
    // test.
    const glm::mat3* m = c.matrix == glm::mat3(1.0f) ? nullptr : &c.matrix;
    switch (c.kind) {
      case DrawCommand::Kind::Texture: b.Textured(c.texture, c.clip, m, c.rect, c.uv, c.color); break;
      case DrawCommand::Kind::Text:
        b.Text(c.font, c.fontSize, c.text, c.richText, c.color, c.rect, c.anchor, c.textOffset, c.clip, m);
        break;
      case DrawCommand::Kind::Scene: b.Scene(c.scene, c.clip); break;
    }
  }
  b.Finish();
}

void ResetGuiMeshCache() {
  // Both levels are emptied together, because the front entries point into the map.
  for (Front& f : FrontCache()) f = {};
  PackCache().clear();
}

}  // namespace engine
