/*
 * Builds flat-shaded triangle meshes in code and renders meshes to small images in software.
 * MeshBuilder gathers vertices in parallel arrays and triangles in per-group index lists: Add and
 * Quad end in Vert and Tri, Transform alters what has been gathered so far, and Build copies the
 * result into an engine mesh. Raster then takes such meshes through Draw, which may be called
 * repeatedly because depth and colour persist between calls. Outline works on the alpha that Draw
 * leaves behind, so it belongs after the last Draw and before Image. ProfileView supplies an
 * orthographic matrix that frames given bounds for Draw.
 */
#include "tools/packer/Model.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Transform.h"

namespace packer {

engine::MaterialPtr Mat(const std::string& name, const engine::TexturePtr& tex, const std::string& shader) {
  auto m = std::make_shared<engine::Material>();
  m->name = name;
  m->shader = shader;
  m->mainTexture = tex;
  return m;
}

// The parent is an index into the template's node list, with -1 for the root, so MapScene pushes a
// parent before the children that refer to it.
engine::TemplateNode Node(const std::string& name, int parent, glm::vec3 pos, glm::quat rot) {
  engine::TemplateNode n;
  n.name = name;
  n.parent = parent;
  n.position = pos;
  n.rotation = rot;
  return n;
}

// Cells are numbered row by row, four to a row: cell 6 gives cx = 2, cy = 1. The 2-texel inset on
// each side keeps texture filtering from picking up the neighbouring cell.
glm::vec4 CellUv(int cell) {
  if (cell < 0) return {0, 0, 1, 1};  // the whole texture
  int cx = cell % 4, cy = cell / 4;
  float m = 2.0f;
  float u0 = (cx * kCellSize + m) / kAtlasSize, v0 = (cy * kCellSize + m) / kAtlasSize;
  float u1 = ((cx + 1) * kCellSize - m) / kAtlasSize, v1 = ((cy + 1) * kCellSize - m) / kAtlasSize;
  return {u0, v0, u1, v1};
}

uint32_t MeshBuilder::Vert(glm::vec3 p, glm::vec3 n, glm::vec2 uv, int bone) {
  pos_.push_back(p);
  nrm_.push_back(n);
  uv_.push_back(uv);
  bone_.push_back(bone);
  return static_cast<uint32_t>(pos_.size() - 1);
}

// The group number becomes the sub-mesh index in Build and so must match the material order.
// Skipped numbers leave empty groups, which keeps later indices in place; a negative group is not
// allowed.
void MeshBuilder::Tri(uint32_t a, uint32_t b, uint32_t c, int group) {
  if (group >= static_cast<int>(groups_.size())) groups_.resize(static_cast<size_t>(group) + 1);
  auto& g = groups_[static_cast<size_t>(group)];
  g.push_back(a), g.push_back(b), g.push_back(c);
}

namespace {

// Orders a planar polygon so that its front (clockwise) faces away from INSIDE.
void Orient(std::vector<glm::vec3>& poly, glm::vec3 inside) {
  // The first three points alone decide the facing, so the polygon must be planar and convex.
  glm::vec3 n = glm::cross(poly[1] - poly[0], poly[2] - poly[0]);
  glm::vec3 c(0.0f);
  for (auto& p : poly) c += p;
  c /= static_cast<float>(poly.size());
  if (glm::dot(n, c - inside) < 0) std::reverse(poly.begin(), poly.end());
}

}  // namespace

// Makes a prism along local Z from two cross-section rings, then turns it about its own centre.
// Every face gets its own vertices, so normals stay flat and edges hard.
void MeshBuilder::Add(const Solid& s, int group) {
  glm::vec3 c = (s.min + s.max) * 0.5f, h = (s.max - s.min) * 0.5f;
  glm::quat q = engine::Transform::Euler({s.pitch, s.yaw, s.roll});
  auto place = [&](glm::vec3 local) { return c + q * local; };
  int n = std::max(3, s.sides);
  // Ring of the cross-section at z = -h.z (back) and z = +h.z (front, tapered).
  std::vector<glm::vec3> back, front;
  for (int i = 0; i < n; ++i) {
    float a;
    glm::vec2 r;
    // Four sides use the exact corners, so a box fills min to max completely.
    if (n == 4) {
      static const glm::vec2 kSq[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
      r = kSq[i];
    } else {
      // The half step puts a flat side, not a corner, towards +X. With 16 sides the first corner
      // sits at 11.25 degrees, so the prism reaches about 0.98 of its half-width there.
      a = (static_cast<float>(i) + 0.5f) / n * 6.2831853f;
      r = {std::cos(a), std::sin(a)};
    }
    back.push_back({r.x * h.x, r.y * h.y, -h.z});
    front.push_back({r.x * h.x * s.taper, r.y * h.y * s.taper, h.z});
  }
  glm::vec4 uv = CellUv(s.cell);
  auto poly = [&](std::vector<glm::vec3> p) {
    for (auto& v : p) v = place(v);
    Orient(p, c);
    glm::vec3 cr = glm::cross(p[1] - p[0], p[2] - p[0]);
    // A taper of 0 shrinks the front ring to a point; this test drops that cap before its
    // zero-length normal is normalised.
    if (glm::length(cr) < 1e-10f || glm::length(p[1] - p[0]) < 1e-6f) return;  // a degenerate face
    glm::vec3 nn = glm::normalize(cr);
    // Planar UVs over the cell: the polygon's two longest directions span the cell.
    glm::vec3 ax = glm::normalize(p[1] - p[0]);
    glm::vec3 ay = glm::normalize(glm::cross(nn, ax));
    float minx = 1e9f, maxx = -1e9f, miny = 1e9f, maxy = -1e9f;
    for (auto& v : p) {
      float x = glm::dot(v, ax), y = glm::dot(v, ay);
      minx = std::min(minx, x), maxx = std::max(maxx, x), miny = std::min(miny, y), maxy = std::max(maxy, y);
    }
    std::vector<uint32_t> idx;
    for (auto& v : p) {
      float fx = maxx > minx ? (glm::dot(v, ax) - minx) / (maxx - minx) : 0.5f;
      float fy = maxy > miny ? (glm::dot(v, ay) - miny) / (maxy - miny) : 0.5f;
      idx.push_back(Vert(v, nn, {uv.x + (uv.z - uv.x) * fx, uv.y + (uv.w - uv.y) * fy}, s.bone));
    }
    // A fan from the first vertex: a quad becomes (0,1,2) and (0,2,3), which is valid because the
    // rings are convex.
    for (size_t i = 1; i + 1 < idx.size(); ++i) Tri(idx[0], idx[i], idx[i + 1], group);
  };
  poly(back);
  poly(front);
  for (int i = 0; i < n; ++i) {
    int j = (i + 1) % n;
    poly({back[static_cast<size_t>(i)], back[static_cast<size_t>(j)], front[static_cast<size_t>(j)], front[static_cast<size_t>(i)]});
  }
}

void MeshBuilder::Box(glm::vec3 center, glm::vec3 size, int cell, int group) {
  Solid s;
  s.min = center - size * 0.5f;
  s.max = center + size * 0.5f;
  s.cell = cell;
  Add(s, group);
}

// The corner order given by the caller decides the facing, as nothing is reoriented here. The
// rectangle r runs from a at (x, y) to c at (z, w) and may exceed 1 to repeat a texture: WorldBox
// passes 3 for a 6 m edge.
void MeshBuilder::Quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec4 r, int group) {
  glm::vec3 cr = glm::cross(b - a, c - a);
  if (glm::length(cr) < 1e-10f) return;
  glm::vec3 n = glm::normalize(cr);
  uint32_t i0 = Vert(a, n, {r.x, r.y}, 0), i1 = Vert(b, n, {r.z, r.y}, 0), i2 = Vert(c, n, {r.z, r.w}, 0),
           i3 = Vert(d, n, {r.x, r.w}, 0);
  Tri(i0, i1, i2, group);
  Tri(i0, i2, i3, group);
}

void MeshBuilder::Transform(const glm::mat4& m) {
  // The inverse transpose keeps normals perpendicular under uneven scaling; the matrix must be
  // invertible.
  glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(m)));
  for (auto& p : pos_) p = glm::vec3(m * glm::vec4(p, 1.0f));
  for (auto& n : nrm_) n = glm::normalize(nm * n);
}

engine::MeshPtr MeshBuilder::Build(const std::string& name, bool skinned) const {
  auto m = std::make_shared<engine::Mesh>();
  m->name = name;
  m->positions = pos_;
  m->normals = nrm_;
  m->uv = uv_;
  for (const auto& g : groups_) m->submeshes.push_back(g);
  // An empty builder still yields one sub-mesh, so index 0 exists.
  if (m->submeshes.empty()) m->submeshes.emplace_back();
  if (skinned) {
    // Rigid skinning: each vertex follows one bone with full weight.
    for (int b : bone_) {
      m->joints.emplace_back(static_cast<uint16_t>(b), 0, 0, 0);
      m->weights.emplace_back(1, 0, 0, 0);
    }
  }
  m->RecalculateBounds();
  return m;
}

// ------------------------------------------------------------------------------ rasteriser

Raster::Raster(int w, int h) : w_(w), h_(h), depth_(static_cast<size_t>(w) * h, 1e30f), color_(static_cast<size_t>(w) * h, {0, 0, 0, 0}) {}

void Raster::Draw(const engine::Mesh& mesh, const std::vector<const engine::Texture*>& texs, const glm::mat4& model,
                  const glm::mat4& viewProj, glm::vec3 lightDir) {
  glm::mat4 mvp = viewProj * model;
  // lightDir is the way the light travels, so it is negated to point at the light; it must not be
  // zero.
  glm::vec3 L = glm::normalize(-lightDir);
  std::vector<glm::vec3> sp(mesh.positions.size());
  std::vector<bool> behind(mesh.positions.size());
  std::vector<glm::vec3> wp(mesh.positions.size());
  for (size_t i = 0; i < mesh.positions.size(); ++i) {
    glm::vec4 c = mvp * glm::vec4(mesh.positions[i], 1.0f);
    behind[i] = c.w < 1e-3f;  // behind the eye: such triangles are dropped (no clipping)
    glm::vec3 ndc = glm::vec3(c) / (std::abs(c.w) > 1e-6f ? c.w : 1.0f);
    // Maps -1..1 to pixels with Y flipped, so row 0 is the top of the image.
    sp[i] = {(ndc.x * 0.5f + 0.5f) * w_, (0.5f - ndc.y * 0.5f) * h_, ndc.z};
    wp[i] = glm::vec3(model * glm::vec4(mesh.positions[i], 1.0f));
  }
  for (size_t s = 0; s < mesh.submeshes.size(); ++s) {
    // With fewer textures than sub-meshes, the last texture serves the rest.
    const engine::Texture* tex = texs.empty() ? nullptr : texs[std::min(s, texs.size() - 1)];
    const auto& idx = mesh.submeshes[s];
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
      uint32_t a = idx[t], b = idx[t + 1], c = idx[t + 2];
      if (behind[a] || behind[b] || behind[c]) continue;
      glm::vec3 n = glm::normalize(glm::cross(wp[b] - wp[a], wp[c] - wp[a]));
      // Faces turned from the light keep half brightness; one at 60 degrees to it gets 0.75.
      float shade = 0.5f + 0.5f * std::max(0.0f, glm::dot(n, L));
      glm::vec2 uv = (mesh.uv.empty() ? glm::vec2(0) : (mesh.uv[a] + mesh.uv[b] + mesh.uv[c]) / 3.0f);
      glm::vec3 p0 = sp[a], p1 = sp[b], p2 = sp[c];
      float area = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
      if (std::abs(area) < 1e-9f) continue;
      int x0 = std::max(0, static_cast<int>(std::floor(std::min({p0.x, p1.x, p2.x}))));
      int x1 = std::min(w_ - 1, static_cast<int>(std::ceil(std::max({p0.x, p1.x, p2.x}))));
      int y0 = std::max(0, static_cast<int>(std::floor(std::min({p0.y, p1.y, p2.y}))));
      int y1 = std::min(h_ - 1, static_cast<int>(std::ceil(std::max({p0.y, p1.y, p2.y}))));
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
          float px = x + 0.5f, py = y + 0.5f;
          // Dividing by the signed area makes the weights positive inside for either winding, so
          // back faces are drawn too.
          float w0 = ((p1.x - px) * (p2.y - py) - (p1.y - py) * (p2.x - px)) / area;
          float w1 = ((p2.x - px) * (p0.y - py) - (p2.y - py) * (p0.x - px)) / area;
          float w2 = 1.0f - w0 - w1;
          if (w0 < 0 || w1 < 0 || w2 < 0) continue;
          float z = w0 * p0.z + w1 * p1.z + w2 * p2.z;
          size_t o = static_cast<size_t>(y) * w_ + x;
          // Smaller depth is nearer, and on a tie the pixel drawn first stays.
          if (z >= depth_[o]) continue;
          depth_[o] = z;
          glm::vec2 tuv = mesh.uv.empty() ? uv : mesh.uv[a] * w0 + mesh.uv[b] * w1 + mesh.uv[c] * w2;
          glm::u8vec4 col{200, 200, 200, 255};
          if (tex && tex->width > 0) {
            // Coordinates clamp instead of repeating: 1.0 on a 64-texel texture gives 64, held to
            // 63.
            int tx = std::clamp(static_cast<int>(tuv.x * tex->width), 0, tex->width - 1);
            int ty = std::clamp(static_cast<int>(tuv.y * tex->height), 0, tex->height - 1);
            col = tex->GetPixel(tx, ty);
          }
          // Alpha is 255 whatever the texture holds, since Outline reads it as the mark of a
          // covered pixel.
          color_[o] = {static_cast<uint8_t>(std::min(255.0f, col.r * shade)), static_cast<uint8_t>(std::min(255.0f, col.g * shade)),
                       static_cast<uint8_t>(std::min(255.0f, col.b * shade)), 255};
        }
    }
  }
}

void Raster::Outline(glm::u8vec4 c) {
  // Neighbours are read from color_ while results go to a copy; writing in place would let new
  // edge pixels spread the outline further.
  std::vector<glm::u8vec4> out = color_;
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      if (color_[static_cast<size_t>(y) * w_ + x].a) continue;
      bool edge = false;
      for (int dy = -1; dy <= 1 && !edge; ++dy)
        for (int dx = -1; dx <= 1 && !edge; ++dx) {
          int nx = x + dx, ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < w_ && ny < h_ && color_[static_cast<size_t>(ny) * w_ + nx].a) edge = true;
        }
      if (edge) out[static_cast<size_t>(y) * w_ + x] = c;
    }
  color_ = out;
}

engine::TexturePtr Raster::Image(const std::string& name) const {
  auto t = std::make_shared<engine::Texture>();
  t->name = name;
  t->width = w_;
  t->height = h_;
  t->pixels.resize(static_cast<size_t>(w_) * h_ * 4);
  for (size_t i = 0; i < color_.size(); ++i) {
    t->pixels[i * 4] = color_[i].r;
    t->pixels[i * 4 + 1] = color_[i].g;
    t->pixels[i * 4 + 2] = color_[i].b;
    t->pixels[i * 4 + 3] = color_[i].a;
  }
  return t;
}

glm::mat4 ProfileView(const engine::Bounds& b, int w, int h, float margin) {
  glm::vec3 c = b.center(), s = glm::max(b.size(), glm::vec3(1e-3f));
  // The tighter axis sets the scale. For 200x100 pixels, margin 0.1 and bounds 2 m in Z by 0.5 m
  // in Y, it is min(80, 160) = 80, so the model covers 160 by 40 pixels. The margin must stay
  // below 0.5.
  float scale = std::min(w * (1 - 2 * margin) / s.z, h * (1 - 2 * margin) / s.y);  // pixels per metre
  glm::mat4 m(0.0f);
  m[2][0] = scale / (w * 0.5f);
  m[3][0] = -c.z * scale / (w * 0.5f);
  m[1][1] = scale / (h * 0.5f);
  m[3][1] = -c.y * scale / (h * 0.5f);
  // Adding 1 to the depth extent keeps depths inside -0.5..0.5 and avoids a zero divisor for flat
  // bounds.
  m[0][2] = -1.0f / (s.x + 1.0f);  // nearer to the +X viewer = smaller depth
  m[3][2] = c.x / (s.x + 1.0f);
  m[3][3] = 1.0f;
  return m;
}

}  // namespace packer
