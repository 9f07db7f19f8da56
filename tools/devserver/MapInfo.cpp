#include "tools/devserver/MapInfo.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

namespace devserver {

bool SegmentHitsBox(const glm::vec3& a, const glm::vec3& b, const Box& box) {
  // Slab test over the open segment; an interval that only touches a face does not count.
  float t0 = 0.0f, t1 = 1.0f;
  const glm::vec3 d = b - a;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < 1e-9f) {
      if (a[i] <= box.min[i] || a[i] >= box.max[i]) return false;
      continue;
    }
    float u0 = (box.min[i] - a[i]) / d[i];
    float u1 = (box.max[i] - a[i]) / d[i];
    if (u0 > u1) std::swap(u0, u1);
    t0 = std::max(t0, u0);
    t1 = std::min(t1, u1);
    if (t0 >= t1) return false;
  }
  return true;
}

bool MapInfo::LineOfSight(const glm::vec3& a, const glm::vec3& b) const {
  for (const Box& box : blocks)
    if (SegmentHitsBox(a, b, box)) return false;
  return true;
}

int MapInfo::ModeOf(const std::string& name) { return name == "map6" || name == "map7" ? 1 : 0; }

MapInfo MapInfo::Fallback(const std::string& name) {
  // A 48 x 48 yard: team 0 starts in the south, team 1 in the north, the capture zone in the
  // middle behind a ring of crates, walls around.
  MapInfo m;
  m.name = name;
  m.gamemode = ModeOf(name);
  m.ground = 0.0f;
  m.bounds = {{-24.0f, -2.0f, -24.0f}, {24.0f, 12.0f, 24.0f}};
  for (int i = 0; i < 5; ++i) {
    float x = -8.0f + 4.0f * static_cast<float>(i);
    m.spawns[0].push_back({{x, 0.0f, -19.0f}, 0.0f});
    m.spawns[1].push_back({{x, 0.0f, 19.0f}, 180.0f});
  }
  m.capture = {{-3.0f, -0.5f, -3.0f}, {3.0f, 3.0f, 3.0f}};
  auto crate = [&](float x, float z, float sx, float sz, float h) {
    m.blocks.push_back({{x - sx, 0.0f, z - sz}, {x + sx, h, z + sz}});
  };
  crate(-7.0f, -6.0f, 1.5f, 1.0f, 2.0f);
  crate(7.0f, 6.0f, 1.5f, 1.0f, 2.0f);
  crate(7.0f, -7.0f, 1.0f, 1.0f, 1.2f);
  crate(-7.0f, 7.0f, 1.0f, 1.0f, 1.2f);
  crate(0.0f, -11.0f, 4.0f, 0.5f, 2.5f);
  crate(0.0f, 11.0f, 4.0f, 0.5f, 2.5f);
  crate(-14.0f, 0.0f, 0.5f, 5.0f, 3.0f);
  crate(14.0f, 0.0f, 0.5f, 5.0f, 3.0f);
  // The yard's walls, just outside the bounds' inner area.
  m.blocks.push_back({{-24.0f, 0.0f, -24.0f}, {24.0f, 5.0f, -23.0f}});
  m.blocks.push_back({{-24.0f, 0.0f, 23.0f}, {24.0f, 5.0f, 24.0f}});
  m.blocks.push_back({{-24.0f, 0.0f, -24.0f}, {-23.0f, 5.0f, 24.0f}});
  m.blocks.push_back({{23.0f, 0.0f, -24.0f}, {24.0f, 5.0f, 24.0f}});
  return m;
}

NavGrid::NavGrid(const MapInfo& map, float cell) : cell_(cell), ground_(map.ground) {
  origin_ = map.bounds.min;
  w_ = std::max(1, static_cast<int>(std::ceil((map.bounds.max.x - map.bounds.min.x) / cell_)));
  h_ = std::max(1, static_cast<int>(std::ceil((map.bounds.max.z - map.bounds.min.z) / cell_)));
  blocked_.assign(static_cast<size_t>(w_ * h_), 0);
  // A cell is blocked when a box overlaps it (grown by a body radius of 0.4 m) between knee and
  // head height above the ground.
  const float r = 0.4f, lo = ground_ + 0.3f, hi = ground_ + 1.8f;
  for (const Box& b : map.blocks) {
    if (b.max.y <= lo || b.min.y >= hi) continue;
    for (int z = 0; z < h_; ++z)
      for (int x = 0; x < w_; ++x) {
        glm::vec3 c = CenterOf(x, z);
        float half = cell_ * 0.5f;
        if (c.x + half > b.min.x - r && c.x - half < b.max.x + r && c.z + half > b.min.z - r &&
            c.z - half < b.max.z + r)
          blocked_[static_cast<size_t>(Index(x, z))] = 1;
      }
  }
}

glm::vec3 NavGrid::CenterOf(int x, int z) const {
  return {origin_.x + (static_cast<float>(x) + 0.5f) * cell_, ground_, origin_.z + (static_cast<float>(z) + 0.5f) * cell_};
}

bool NavGrid::CellOf(const glm::vec3& p, int& x, int& z) const {
  if (!std::isfinite(p.x) || !std::isfinite(p.z)) return false;
  x = static_cast<int>(std::floor((p.x - origin_.x) / cell_));
  z = static_cast<int>(std::floor((p.z - origin_.z) / cell_));
  x = std::clamp(x, 0, w_ - 1);
  z = std::clamp(z, 0, h_ - 1);
  return true;
}

bool NavGrid::Free(const glm::vec3& p) const {
  int x, z;
  return CellOf(p, x, z) && !blocked_[static_cast<size_t>(Index(x, z))];
}

bool NavGrid::NearestFree(int& x, int& z) const {
  for (int r = 0; r < std::max(w_, h_); ++r)
    for (int dz = -r; dz <= r; ++dz)
      for (int dx = -r; dx <= r; ++dx) {
        if (std::max(std::abs(dx), std::abs(dz)) != r) continue;
        int nx = x + dx, nz = z + dz;
        if (nx < 0 || nz < 0 || nx >= w_ || nz >= h_) continue;
        if (!blocked_[static_cast<size_t>(Index(nx, nz))]) {
          x = nx;
          z = nz;
          return true;
        }
      }
  return false;
}

std::optional<glm::vec3> NavGrid::FreePointIn(const Box& box, float r0, float r1) const {
  for (int attempt = 0; attempt < 8; ++attempt) {
    float fx = std::fmod(r0 + 0.618f * static_cast<float>(attempt), 1.0f);
    float fz = std::fmod(r1 + 0.382f * static_cast<float>(attempt), 1.0f);
    glm::vec3 p{box.min.x + fx * (box.max.x - box.min.x), ground_, box.min.z + fz * (box.max.z - box.min.z)};
    if (Free(p)) return p;
  }
  return std::nullopt;
}

std::vector<glm::vec3> NavGrid::Path(const glm::vec3& from, const glm::vec3& to) const {
  int sx, sz, tx, tz;
  if (!CellOf(from, sx, sz) || !CellOf(to, tx, tz)) return {};
  if (blocked_[static_cast<size_t>(Index(sx, sz))] && !NearestFree(sx, sz)) return {};
  if (blocked_[static_cast<size_t>(Index(tx, tz))] && !NearestFree(tx, tz)) return {};
  const int n = w_ * h_;
  std::vector<float> g(static_cast<size_t>(n), std::numeric_limits<float>::infinity());
  std::vector<int> parent(static_cast<size_t>(n), -1);
  using Item = std::pair<float, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
  auto h = [&](int x, int z) {
    float dx = static_cast<float>(std::abs(x - tx)), dz = static_cast<float>(std::abs(z - tz));
    return std::max(dx, dz) + 0.41421356f * std::min(dx, dz);
  };
  const int start = Index(sx, sz), goal = Index(tx, tz);
  g[static_cast<size_t>(start)] = 0.0f;
  open.push({h(sx, sz), start});
  while (!open.empty()) {
    auto [f, cur] = open.top();
    open.pop();
    if (cur == goal) break;
    const int cx = cur % w_, cz = cur / w_;
    if (f - h(cx, cz) > g[static_cast<size_t>(cur)] + 1e-4f) continue;  // stale entry
    for (int dz = -1; dz <= 1; ++dz)
      for (int dx = -1; dx <= 1; ++dx) {
        if (!dx && !dz) continue;
        int nx = cx + dx, nz = cz + dz;
        if (nx < 0 || nz < 0 || nx >= w_ || nz >= h_) continue;
        if (blocked_[static_cast<size_t>(Index(nx, nz))]) continue;
        // No cutting corners: a diagonal step needs both orthogonal neighbours free.
        if (dx && dz &&
            (blocked_[static_cast<size_t>(Index(cx + dx, cz))] || blocked_[static_cast<size_t>(Index(cx, cz + dz))]))
          continue;
        float ng = g[static_cast<size_t>(cur)] + ((dx && dz) ? 1.41421356f : 1.0f);
        int ni = Index(nx, nz);
        if (ng < g[static_cast<size_t>(ni)]) {
          g[static_cast<size_t>(ni)] = ng;
          parent[static_cast<size_t>(ni)] = cur;
          open.push({ng + h(nx, nz), ni});
        }
      }
  }
  if (start != goal && parent[static_cast<size_t>(goal)] < 0) return {};
  std::vector<glm::vec3> path;
  for (int c = goal; c != start; c = parent[static_cast<size_t>(c)]) path.push_back(CenterOf(c % w_, c / w_));
  std::reverse(path.begin(), path.end());
  if (path.empty()) path.push_back(CenterOf(tx, tz));
  return path;
}

std::optional<MapInfo> MapInfo::Load(const std::string&, const std::string&, std::string* err) {
  // The content build does not describe maps yet; the arena serves every name.
  if (err) *err = "no map descriptions in the content build";
  return std::nullopt;
}

}  // namespace devserver
