#include "engine/gui/GuiMesh.h"

#include <algorithm>
#include <unordered_map>

namespace engine {
namespace {

struct Packed {
  std::weak_ptr<Texture> texture;
  uint32_t version = 0;
  AtlasSlot slot;  // the texture with a copy of its edge around it
};
std::unordered_map<const Texture*, Packed>& PackCache() {
  static std::unordered_map<const Texture*, Packed> c;
  return c;
}

// The atlas area holding a small texture (copied on first use and after each change), or none
// for textures that are drawn on their own.
const Packed* PackSmall(const TexturePtr& t) {
  if (t->width > kGuiAtlasMaxTexture || t->height > kGuiAtlasMaxTexture || t->width <= 0 || t->height <= 0 ||
      t->filter != Texture::Filter::Linear || t->pixels.size() < static_cast<size_t>(t->width) * t->height * 4)
    return nullptr;
  auto& cache = PackCache();
  auto it = cache.find(t.get());
  // Same control block: the very texture (not a new one at a freed one's address), no atomics.
  if (it != cache.end() && !it->second.texture.owner_before(t) && !t.owner_before(it->second.texture) &&
      it->second.version == t->version)
    return &it->second;
  auto slot = GuiAtlas::Allocate(t->width + 2, t->height + 2);
  if (!slot) return nullptr;
  // A one-pixel copy of the edge keeps filtering at the borders inside the texture's colours.
  for (int y = -1; y <= t->height; ++y)
    for (int x = -1; x <= t->width; ++x)
      slot->page->SetPixel(slot->x + x + 1, slot->y + y + 1,
                           t->GetPixel(std::clamp(x, 0, t->width - 1), std::clamp(y, 0, t->height - 1)));
  ++slot->page->version;
  if (cache.size() > 4096) std::erase_if(cache, [](const auto& kv) { return kv.second.texture.expired(); });
  Packed& p = cache[t.get()];
  p = {t, t->version, *slot};
  return &p;
}

uint8_t Byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

class Builder {
 public:
  explicit Builder(GuiMesh& m) : m_(m) {}

  void Quad(const TexturePtr& tex, const Rect& clip, const glm::mat3& matrix, const Rect& r, const Rect& uv,
            glm::vec4 c) {
    bool identity = matrix == glm::mat3(1.0f);
    if (identity && clip.width >= 0.0f && Rect::Intersect(clip, r).width * Rect::Intersect(clip, r).height <= 0.0f)
      return;  // wholly clipped away
    Batch(tex, clip);
    auto idx = static_cast<uint32_t>(m_.vertices.size());
    uint8_t cr = Byte(c.r), cg = Byte(c.g), cb = Byte(c.b), ca = Byte(c.a);
    float x0 = r.x, y0 = r.y, x1 = r.xMax(), y1 = r.yMax(), u0 = uv.x, t0 = uv.y, u1 = uv.xMax(), t1 = uv.yMax();
    GuiVertex v[4] = {{x0, y0, u0, t0, cr, cg, cb, ca},
                      {x1, y0, u1, t0, cr, cg, cb, ca},
                      {x1, y1, u1, t1, cr, cg, cb, ca},
                      {x0, y1, u0, t1, cr, cg, cb, ca}};
    if (!identity)
      for (GuiVertex& k : v) {
        glm::vec2 p(matrix * glm::vec3(k.x, k.y, 1.0f));
        k.x = p.x;
        k.y = p.y;
      }
    const uint32_t ix[6] = {idx, idx + 1, idx + 2, idx, idx + 2, idx + 3};
    m_.vertices.insert(m_.vertices.end(), v, v + 4);
    m_.indices.insert(m_.indices.end(), ix, ix + 6);
    m_.batches.back().indexCount += 6;
  }

  void Scene(const std::shared_ptr<const ScenePass>& scene, const Rect& clip) {
    GuiBatch b;
    b.scene = scene;
    b.clip = clip;
    b.firstIndex = static_cast<uint32_t>(m_.indices.size());
    m_.batches.push_back(std::move(b));
  }

 private:
  void Batch(const TexturePtr& tex, const Rect& clip) {
    if (!m_.batches.empty()) {
      GuiBatch& b = m_.batches.back();
      if (!b.scene && b.texture == tex && b.clip == clip) return;
    }
    GuiBatch b;
    b.texture = tex;
    b.clip = clip;
    b.firstIndex = static_cast<uint32_t>(m_.indices.size());
    m_.batches.push_back(std::move(b));
  }
  GuiMesh& m_;
};

}  // namespace

void BuildGuiMesh(const std::vector<DrawCommand>& commands, GuiMesh& out) {
  out.Clear();
  Builder b(out);
  std::vector<GlyphQuad> glyphs;
  for (const DrawCommand& c : commands) {
    switch (c.kind) {
      case DrawCommand::Kind::Texture: {
        if (!c.texture) break;
        if (const Packed* p = PackSmall(c.texture)) {
          Rect inner = p->slot.uv();
          float s = 1.0f / static_cast<float>(GuiAtlas::kPageSize);
          inner = {inner.x + s, inner.y + s, inner.width - 2 * s, inner.height - 2 * s};
          Rect uv{inner.x + c.uv.x * inner.width, inner.y + c.uv.y * inner.height, c.uv.width * inner.width,
                  c.uv.height * inner.height};
          b.Quad(p->slot.page, c.clip, c.matrix, c.rect, uv, c.color);
        } else {
          b.Quad(c.texture, c.clip, c.matrix, c.rect, c.uv, c.color);
        }
        break;
      }
      case DrawCommand::Kind::Text:
        glyphs.clear();
        Fonts::Layout(c.font, c.fontSize, c.text, c.richText, c.color, c.rect, c.anchor, glyphs, c.textOffset);
        for (const GlyphQuad& g : glyphs) b.Quad(g.page, c.clip, c.matrix, g.rect, g.uv, g.color);
        break;
      case DrawCommand::Kind::Scene:
        b.Scene(c.scene, c.clip);
        break;
    }
  }
}

void ResetGuiMeshCache() { PackCache().clear(); }

}  // namespace engine
