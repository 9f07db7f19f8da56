/*
 * Reads a map's text description into boxes, ramps, spawn points and a capture zone, answers
 * geometry questions about them, and builds the grid that paths are found on. Load checks the name
 * and size and hands the text to Parse, which turns ramp boxes into sloped ramps once the blocks
 * are known; Fallback builds a plain yard in code instead. NavGrid floods outwards from the spawn
 * points using FloorBelow, so its cells hold one floor height each and stay blocked unless a body
 * can walk there. Path and the point searches then work on the grid alone, without going back to
 * the solids.
 */
#include "tools/devserver/MapInfo.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <charconv>
#include <deque>
#include <fstream>
#include <queue>
#include <sstream>

namespace devserver {

namespace {

// The part [T0, T1] of the segment A-B inside BOX (slab test); false when it only touches a face.
bool ClipToBox(const glm::vec3& a, const glm::vec3& b, const Box& box, float& t0, float& t1) {
  // Starts with the whole segment and lets each axis cut it down. With x going from 0 to 10 and a
  // box from 4 to 6, the x axis leaves 0.4 to 0.6.
  t0 = 0.0f;
  t1 = 1.0f;
  const glm::vec3 d = b - a;
  for (int i = 0; i < 3; ++i) {
    // A segment parallel to this pair of faces would divide by almost zero. It is either between
    // them for its whole length or misses the box, and lying exactly on a face counts as a miss.
    if (std::fabs(d[i]) < 1e-9f) {
      if (a[i] <= box.min[i] || a[i] >= box.max[i]) return false;
      continue;
    }
    float u0 = (box.min[i] - a[i]) / d[i];
    float u1 = (box.max[i] - a[i]) / d[i];
    // A segment running towards the negative side meets the max face first, so the two crossings
    // are put in order.
    if (u0 > u1) std::swap(u0, u1);
    t0 = std::max(t0, u0);
    t1 = std::min(t1, u1);
    if (t0 >= t1) return false;
  }
  return true;
}

// A ramp is solid only below its sloped top: a line over the slope but inside the slab's bounds
// is clear. Along the clipped segment both its height and the slope's are linear, so sampling
// the span finds any dip below the top.
bool SegmentHitsRamp(const glm::vec3& a, const glm::vec3& b, const Ramp& r) {
  float t0 = 0.0f, t1 = 0.0f;
  if (!ClipToBox(a, b, r.box, t0, t1)) return false;
  constexpr int kSamples = 16;
  for (int i = 0; i <= kSamples; ++i) {
    const glm::vec3 p = a + (b - a) * (t0 + (t1 - t0) * static_cast<float>(i) / kSamples);
    // The millimetre of slack keeps a line that runs along the slope itself from being blocked by
    // rounding.
    if (p.y < r.SurfaceAt(p.x, p.z) - 1e-3f) return true;
  }
  return false;
}

}  // namespace

bool SegmentHitsBox(const glm::vec3& a, const glm::vec3& b, const Box& box) {
  float t0 = 0.0f, t1 = 0.0f;
  return ClipToBox(a, b, box, t0, t1);
}

// Height of the slope at a point, clamped to the ramp's ends. For a ramp along x from 0 to 4 that
// climbs from 0 to 2, x = 1 gives t = 0.25 and height 0.5, or 1.5 when it climbs towards min. A
// ramp of no length takes t = 1 before the flip, which avoids dividing by zero.
float Ramp::SurfaceAt(float x, float z) const {
  const float c = axis == 0 ? x : z;
  const float lo0 = box.min[axis], hi0 = box.max[axis];
  float t = hi0 > lo0 ? std::clamp((c - lo0) / (hi0 - lo0), 0.0f, 1.0f) : 1.0f;
  if (!upToMax) t = 1.0f - t;
  return lo + (hi - lo) * t;
}

// An end point strictly inside a block also breaks the line, since part of the segment then lies
// in the box.
bool MapInfo::LineOfSight(const glm::vec3& a, const glm::vec3& b) const {
  for (const Box& box : blocks)
    if (SegmentHitsBox(a, b, box)) return false;
  for (const Ramp& r : ramps)
    if (SegmentHitsRamp(a, b, r)) return false;
  return true;
}

// Solid numbers run through the blocks first and the ramps after them: with 10 blocks, solid 12 is
// ramps[2]. Any loop over Solids() relies on this order.
float MapInfo::TopNear(size_t solid, float x, float z) const {
  if (solid < blocks.size()) return blocks[solid].max.y;
  const Ramp& r = ramps[solid - blocks.size()];
  return r.SurfaceAt(std::clamp(x, r.box.min.x, r.box.max.x), std::clamp(z, r.box.min.z, r.box.max.z));
}

// Finds the point of each solid's footprint nearest to the body and compares its distance with the
// radius, so a body may stand partly over an edge. The top there must lie between 0.3 below the
// feet and kClimb above them.
bool MapInfo::Supports(const glm::vec3& p, float radius) const {
  for (size_t i = 0; i < Solids(); ++i) {
    const Box& b = SolidBox(i);
    const float nx = std::clamp(p.x, b.min.x, b.max.x), nz = std::clamp(p.z, b.min.z, b.max.z);
    if ((nx - p.x) * (nx - p.x) + (nz - p.z) * (nz - p.z) > radius * radius) continue;
    const float top = TopNear(i, nx, nz);
    if (top >= p.y - 0.3f && top <= p.y + kClimb) return true;
  }
  return false;
}

// Returns the highest top a body at height y can stand on: no more than kClimb above y, however
// far below, and with room over it. Empty when no solid at this point qualifies; the map's ground
// height is not consulted.
std::optional<float> MapInfo::FloorBelow(float x, float z, float y) const {
  // The solids standing at this point: few, so the headroom test may compare them pairwise.
  struct Here {
    float bottom, top;
  };
  Here here[64];
  size_t n = 0;
  // The second condition stops the scan when the fixed array is full, so it cannot be overrun.
  for (size_t i = 0; i < Solids() && n < std::size(here); ++i) {
    const Box& b = SolidBox(i);
    if (b.Covers(x, z)) here[n++] = {b.min.y, TopNear(i, x, z)};
  }
  std::optional<float> best;
  for (size_t i = 0; i < n; ++i) {
    const float t = here[i].top;
    if (t > y + kClimb || (best && t <= *best)) continue;
    // Another solid takes the room away when it rises above this top and starts less than
    // kHeadroom over it. Under a crate from 0 to 2 the floor at 0 is rejected, and the crate's top
    // at 2 remains.
    bool room = true;
    for (size_t j = 0; j < n && room; ++j)
      room = j == i || here[j].top <= t + 1e-3f || here[j].bottom >= t + kHeadroom;
    if (room) best = t;
  }
  return best;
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
  // Five points per team, at x = -8, -4, 0, 4 and 8.
  for (int i = 0; i < 5; ++i) {
    float x = -8.0f + 4.0f * static_cast<float>(i);
    m.spawns[0].push_back({{x, 0.0f, -19.0f}, 0.0f});
    m.spawns[1].push_back({{x, 0.0f, 19.0f}, 180.0f});
  }
  m.capture = {{-3.0f, -0.5f, -3.0f}, {3.0f, 3.0f, 3.0f}};
  // The floor has to be a solid: FloorBelow looks at solids alone, and without this block the grid
  // would find nothing to stand on between the crates.
  m.blocks.push_back({{-24.0f, -1.0f, -24.0f}, {24.0f, 0.0f, 24.0f}});  // the yard's floor
  // sx and sz are half sizes: the first crate spans x from -8.5 to -5.5 and z from -7 to -5. Each
  // crate has a twin mirrored through the centre, so both teams meet the same cover.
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

NavGrid::NavGrid(const MapInfo& map, float cell) : cell_(cell) {
  origin_ = map.bounds.min;
  // Rounded up so that a partial cell at the edge is still covered: 48 units with cells of 0.5
  // make 96, with 0.7 they make 69. cell must be greater than zero.
  w_ = std::max(1, static_cast<int>(std::ceil((map.bounds.max.x - map.bounds.min.x) / cell_)));
  h_ = std::max(1, static_cast<int>(std::ceil((map.bounds.max.z - map.bounds.min.z) / cell_)));
  // Everything starts blocked and is opened only by the walk below, so places cut off from the
  // spawn points, such as the tops of walls, are not offered to callers.
  blocked_.assign(static_cast<size_t>(w_ * h_), 1);
  floor_.assign(static_cast<size_t>(w_ * h_), map.ground);
  // Walk out from the spawn points, one level per cell: a neighbour's floor is the one a body
  // reaches from this cell's floor, a step up or down at most.
  std::vector<char> seen(static_cast<size_t>(w_ * h_), 0);
  std::deque<int> open;
  // Tries to enter a cell from a neighbour at height from. A cell is marked seen only once a floor
  // is accepted, so a refusal because of a drop leaves it open to another neighbour; after that
  // its floor is fixed. An obstructed cell keeps its floor but is not walked on from.
  auto reach = [&](int x, int z, float from) {
    if (x < 0 || z < 0 || x >= w_ || z >= h_ || seen[static_cast<size_t>(Index(x, z))]) return;
    const glm::vec3 c = CenterOf(x, z);
    auto f = map.FloorBelow(c.x, c.z, from);
    if (!f || from - *f > MapInfo::kClimb) return;  // nothing there, or a drop: maybe from elsewhere
    seen[static_cast<size_t>(Index(x, z))] = 1;
    floor_[static_cast<size_t>(Index(x, z))] = *f;
    if (Obstructed(map, x, z, *f)) return;
    blocked_[static_cast<size_t>(Index(x, z))] = 0;
    open.push_back(Index(x, z));
  };
  for (const auto& team : map.spawns)
    for (const Spawn& s : team) {
      int x, z;
      if (!CellOf(s.pos, x, z)) continue;
      reach(x, z, s.pos.y);
      // A spawn point right beside a rock still leads out, though a bot cannot stand on it.
      if (seen[static_cast<size_t>(Index(x, z))] && blocked_[static_cast<size_t>(Index(x, z))]) open.push_back(Index(x, z));
    }
  // Breadth first over the four direct neighbours. It ends because reach queues a cell at most
  // once.
  while (!open.empty()) {
    const int cur = open.front();
    open.pop_front();
    const int x = cur % w_, z = cur / w_;
    const float f = floor_[static_cast<size_t>(cur)];
    reach(x + 1, z, f);
    reach(x - 1, z, f);
    reach(x, z + 1, f);
    reach(x, z - 1, f);
  }
}

bool NavGrid::Obstructed(const MapInfo& map, int x, int z, float floor) const {
  // A solid within a body's radius of the cell that rises well above its floor (and is not
  // overhead) stands in the way.
  const glm::vec3 c = CenterOf(x, z);
  // The test uses a square around the cell, half a cell plus the body's radius to each side, so a
  // body anywhere in a free cell keeps clear of the obstacle and not just one at its centre.
  const float reachOut = cell_ * 0.5f + kBodyRadius;
  for (size_t i = 0; i < map.Solids(); ++i) {
    const Box& b = map.SolidBox(i);
    if (c.x + reachOut <= b.min.x || c.x - reachOut >= b.max.x || c.z + reachOut <= b.min.z || c.z - reachOut >= b.max.z) continue;
    if (b.min.y >= floor + MapInfo::kHeadroom) continue;
    // For a ramp this is the height at its point nearest the cell's centre, not its peak, so the
    // foot of a ramp does not block the cells leading onto it.
    if (map.TopNear(i, c.x, c.z) > floor + kObstacle) return true;
  }
  return false;
}

// The height comes from floor_, so the constructor has to fill that array before its first call.
glm::vec3 NavGrid::CenterOf(int x, int z) const {
  return {origin_.x + (static_cast<float>(x) + 0.5f) * cell_, floor_[static_cast<size_t>(Index(x, z))],
          origin_.z + (static_cast<float>(z) + 0.5f) * cell_};
}

// Fails only for coordinates that are not finite, which could not be converted to a cell number. A
// point outside the grid is moved to the nearest edge cell. With the origin at -24 and cells of
// 0.5, x = -19 gives cell 10.
bool NavGrid::CellOf(const glm::vec3& p, int& x, int& z) const {
  if (!std::isfinite(p.x) || !std::isfinite(p.z)) return false;
  x = static_cast<int>(std::floor((p.x - origin_.x) / cell_));
  z = static_cast<int>(std::floor((p.z - origin_.z) / cell_));
  x = std::clamp(x, 0, w_ - 1);
  z = std::clamp(z, 0, h_ - 1);
  return true;
}

// Looks at x and z only: the height of p is ignored, and a point outside the bounds gets the
// answer of the edge cell.
bool NavGrid::Free(const glm::vec3& p) const {
  int x, z;
  return CellOf(p, x, z) && !blocked_[static_cast<size_t>(Index(x, z))];
}

// Checks the target and the height difference, but neither that the cells are neighbours nor that
// the first is free; the caller sees to both.
bool NavGrid::Step(int from, int to) const {
  return !blocked_[static_cast<size_t>(to)] &&
         std::fabs(floor_[static_cast<size_t>(to)] - floor_[static_cast<size_t>(from)]) <= MapInfo::kClimb;
}

// Searches square rings around the cell, starting with the cell itself at r = 0, so nearest is
// counted in rings and not in exact distance. x and z change only on success; false means the grid
// has no free cell at all.
bool NavGrid::NearestFree(int& x, int& z, float y) const {
  // The nearest free cell on about the same level; any free cell when there is none.
  for (float tolerance : {2.0f, 1e9f})
    for (int r = 0; r < std::max(w_, h_); ++r)
      for (int dz = -r; dz <= r; ++dz)
        for (int dx = -r; dx <= r; ++dx) {
          // Keeps to the rim of the square, as its inside was covered by the smaller rings.
          if (std::max(std::abs(dx), std::abs(dz)) != r) continue;
          int nx = x + dx, nz = z + dz;
          if (nx < 0 || nz < 0 || nx >= w_ || nz >= h_) continue;
          const size_t i = static_cast<size_t>(Index(nx, nz));
          if (!blocked_[i] && std::fabs(floor_[i] - y) <= tolerance) {
            x = nx;
            z = nz;
            return true;
          }
        }
  return false;
}

// r0 and r1 are fractions from 0 to 1 that pick the first point; each further attempt shifts them
// by fixed steps and wraps round. From r0 = 0.5 the x fractions run 0.5, 0.118, 0.736. The same
// input gives the same point, and after eight misses the result is empty.
std::optional<glm::vec3> NavGrid::FreePointIn(const Box& box, float r0, float r1) const {
  for (int attempt = 0; attempt < 8; ++attempt) {
    float fx = std::fmod(r0 + 0.618f * static_cast<float>(attempt), 1.0f);
    float fz = std::fmod(r1 + 0.382f * static_cast<float>(attempt), 1.0f);
    glm::vec3 p{box.min.x + fx * (box.max.x - box.min.x), 0.0f, box.min.z + fz * (box.max.z - box.min.z)};
    int x, z;
    if (!CellOf(p, x, z) || blocked_[static_cast<size_t>(Index(x, z))]) continue;
    p.y = floor_[static_cast<size_t>(Index(x, z))];
    // A free cell may lie on another level than the box, such as a roof above it, so the floor
    // must fit the box's height, with half a unit allowed below.
    if (p.y >= box.min.y - 0.5f && p.y <= box.max.y) return p;
  }
  return std::nullopt;
}

// A* over the eight neighbours. The result leaves out the start cell and ends at the centre of the
// goal cell, not at to itself; within one cell it is that single centre. It is empty when a
// position is not finite, no free cell exists or the goal cannot be reached. A blocked end is
// first moved to the nearest free cell.
std::vector<glm::vec3> NavGrid::Path(const glm::vec3& from, const glm::vec3& to) const {
  int sx, sz, tx, tz;
  if (!CellOf(from, sx, sz) || !CellOf(to, tx, tz)) return {};
  if (blocked_[static_cast<size_t>(Index(sx, sz))] && !NearestFree(sx, sz, from.y)) return {};
  if (blocked_[static_cast<size_t>(Index(tx, tz))] && !NearestFree(tx, tz, to.y)) return {};
  const int n = w_ * h_;
  std::vector<float> g(static_cast<size_t>(n), std::numeric_limits<float>::infinity());
  std::vector<int> parent(static_cast<size_t>(n), -1);
  using Item = std::pair<float, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
  // The cost over open ground, with as many diagonal steps as possible: 5 by 3 cells give 5 +
  // 0.414 * 3 = 6.24, the same as three diagonals and two straight steps. It never exceeds the
  // real cost, which is why the search may stop as soon as the goal is popped.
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
    // A cell is queued again whenever a cheaper way to it turns up. Taking h off f gives back the
    // cost at that time, and a higher one than the present g marks an outdated entry; the
    // tolerance absorbs rounding.
    if (f - h(cx, cz) > g[static_cast<size_t>(cur)] + 1e-4f) continue;  // stale entry
    for (int dz = -1; dz <= 1; ++dz)
      for (int dx = -1; dx <= 1; ++dx) {
        if (!dx && !dz) continue;
        int nx = cx + dx, nz = cz + dz;
        if (nx < 0 || nz < 0 || nx >= w_ || nz >= h_) continue;
        if (!Step(cur, Index(nx, nz))) continue;
        // No cutting corners: a diagonal step needs both orthogonal neighbours free.
        if (dx && dz && (!Step(cur, Index(cx + dx, cz)) || !Step(cur, Index(cx, cz + dz)))) continue;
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
  // The parents lead from the goal back to the start, so the points are collected in reverse and
  // turned round afterwards.
  for (int c = goal; c != start; c = parent[static_cast<size_t>(c)]) path.push_back(CenterOf(c % w_, c / w_));
  std::reverse(path.begin(), path.end());
  if (path.empty()) path.push_back(CenterOf(tx, tz));
  return path;
}

namespace {

constexpr size_t kMaxDescription = 1 << 20;  // bytes of one description
constexpr size_t kMaxSolids = 4096;
constexpr size_t kMaxSpawns = 64;
constexpr float kMaxCoord = 10000.0f;

// Neither dots nor slashes pass, so a name cannot lead out of the description folder.
bool PlainName(const std::string& s) {
  if (s.empty() || s.size() > 64) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

// The words of one line, and the numbers it carries after its keyword.
struct Line {
  // These are views into the text given to Split, so a Line must not outlive it.
  std::vector<std::string_view> words;
  // The count has to match exactly, so a missing or an extra word fails the line. out needs room
  // for count values and may be partly written when the result is false.
  bool Numbers(size_t first, size_t count, float* out) const {
    if (words.size() != first + count) return false;
    for (size_t i = 0; i < count; ++i) {
      std::string_view w = words[first + i];
      auto r = std::from_chars(w.data(), w.data() + w.size(), out[i]);
      // from_chars stops at the first character it cannot use, so the end is compared to reject
      // words like 1.5x. It also accepts inf and nan, which the finite check turns away.
      if (r.ec != std::errc() || r.ptr != w.data() + w.size() || !std::isfinite(out[i]) || std::fabs(out[i]) > kMaxCoord)
        return false;
    }
    return true;
  }
};

// Cuts the line at a # and splits the rest at blanks. The carriage return counts as a blank, so
// files with Windows line ends parse the same.
Line Split(std::string_view text) {
  Line l;
  if (auto h = text.find('#'); h != std::string_view::npos) text = text.substr(0, h);
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r')) ++at;
    size_t end = at;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\r') ++end;
    if (end > at) l.words.push_back(text.substr(at, end - at));
    at = end;
  }
  return l;
}

// The highest top of the boxes over (x, z), for finding the floor at a ramp's ends.
std::optional<float> BoxTop(const std::vector<Box>& blocks, float x, float z) {
  std::optional<float> best;
  for (const Box& b : blocks)
    if (b.Covers(x, z) && (!best || b.max.y > *best)) best = b.max.y;
  return best;
}

// A ramp rises along its longer side towards the end that meets the floor nearest its top.
Ramp MakeRamp(const Box& box, const std::vector<Box>& blocks) {
  Ramp r;
  r.box = box;
  r.axis = box.max.x - box.min.x > box.max.z - box.min.z ? 0 : 2;
  r.hi = box.max.y;
  const int cross = r.axis == 0 ? 2 : 0;
  const float mid = (box.min[cross] + box.max[cross]) * 0.5f;
  // Looks for a block 0.3 past either end, on the ramp's centre line. Only blocks are searched, so
  // a neighbouring ramp does not count as a floor.
  auto beyond = [&](bool atMax) {
    float along = atMax ? box.max[r.axis] + 0.3f : box.min[r.axis] - 0.3f;
    return r.axis == 0 ? BoxTop(blocks, along, mid) : BoxTop(blocks, mid, along);
  };
  const std::optional<float> atMin = beyond(false), atMax = beyond(true);
  auto gap = [&](const std::optional<float>& f) { return f ? std::fabs(*f - r.hi) : 1e9f; };
  // An end with no floor gets a huge gap and loses to one that has a floor; a tie goes to the max
  // end. With a top at 2 and floors at 0 before min and 2 beyond max, the gaps are 2 and 0, so the
  // ramp climbs towards max and starts at 0.
  r.upToMax = gap(atMax) <= gap(atMin);
  const std::optional<float>& low = r.upToMax ? atMin : atMax;
  r.lo = low && *low < r.hi ? *low : box.min.y;
  return r;
}

}  // namespace

// Reads the text line by line and checks the whole only at the end, so the lines may come in any
// order. A repeated capture, bounds or ground line replaces the earlier one, while spawns and
// solids add up. err may be null.
std::optional<MapInfo> MapInfo::Parse(std::string_view text, const std::string& name, std::string* err) {
  MapInfo m;
  m.name = name;
  m.gamemode = ModeOf(name);
  bool sawMap = false, sawCapture = false, sawBounds = false;
  std::vector<Box> ramps;
  int no = 0;
  auto fail = [&](const std::string& why) {
    if (err) *err = no > 0 ? "line " + std::to_string(no) + ": " + why : why;
    return std::nullopt;
  };
  auto boxOk = [](const float* v) { return v[0] <= v[3] && v[1] <= v[4] && v[2] <= v[5]; };
  size_t at = 0;
  // Using <= lets an empty text or an empty last line pass through once; at then moves beyond the
  // size and the loop ends.
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    Line l = Split(text.substr(at, end - at));
    at = end + 1;
    ++no;
    if (l.words.empty()) continue;
    const std::string_view cmd = l.words[0];
    float v[6];
    if (cmd == "map") {
      if (l.words.size() != 2 || l.words[1] != name) return fail("not a description of " + name);
      sawMap = true;
    } else if (cmd == "capture") {
      // centre x y z (y is the bottom), radius, height: kept as the column's bounds
      if (!l.Numbers(1, 5, v) || v[3] <= 0 || v[4] <= 0) return fail("capture: x y z radius height");
      // A line with 0 0 0 3 4 becomes a box from (-3, 0, -3) to (3, 4, 3), so the round zone is
      // stored as the square around it.
      m.capture = {{v[0] - v[3], v[1], v[2] - v[3]}, {v[0] + v[3], v[1] + v[4], v[2] + v[3]}};
      sawCapture = true;
    } else if (cmd == "spawn") {
      if (l.words.size() != 6 || (l.words[1] != "0" && l.words[1] != "1") || !l.Numbers(2, 4, v))
        return fail("spawn: team(0|1) x y z yaw");
      auto& team = m.spawns[l.words[1] == "1" ? 1 : 0];
      if (team.size() >= kMaxSpawns) return fail("too many spawn points");
      team.push_back({{v[0], v[1], v[2]}, v[3]});
    } else if (cmd == "ground") {
      if (!l.Numbers(1, 1, v)) return fail("ground: height");
      m.ground = v[0];
    } else if (cmd == "bounds" || cmd == "box" || cmd == "ramp") {
      if (!l.Numbers(1, 6, v) || !boxOk(v)) return fail(std::string(cmd) + ": x0 y0 z0 x1 y1 z1 with x0 <= x1 ...");
      const Box b{{v[0], v[1], v[2]}, {v[3], v[4], v[5]}};
      if (cmd == "bounds") {
        m.bounds = b;
        sawBounds = true;
      } else {
        // Boxes and ramps share one limit, since both end up as solids that the geometry tests
        // loop over.
        if (m.blocks.size() + ramps.size() >= kMaxSolids) return fail("too many solids");
        (cmd == "box" ? m.blocks : ramps).push_back(b);
      }
    }
    // Other keywords belong to a newer exporter and are skipped.
  }
  // Line number 0 makes fail leave out the line prefix, as the checks below concern the whole
  // description.
  no = 0;
  if (!sawMap) return fail("no map line");
  if (!sawCapture) return fail("no capture zone");
  if (!sawBounds) return fail("no bounds");
  if (m.blocks.empty()) return fail("no solids");
  for (const auto& team : m.spawns) {
    if (team.empty()) return fail("a team without spawn points");
    for (const Spawn& s : team)
      if (!Box{m.bounds.min - glm::vec3(1.0f), m.bounds.max + glm::vec3(1.0f)}.Contains(s.pos))
        return fail("a spawn point outside the bounds");
  }
  // Ramps wait until here because MakeRamp needs the complete list of blocks, and a box may be
  // listed after the ramp that leads to it.
  for (const Box& r : ramps) m.ramps.push_back(MakeRamp(r, m.blocks));
  return m;
}

std::optional<MapInfo> MapInfo::Load(const std::string& dir, const std::string& name, std::string* err) {
  // NAME comes from the devserver's own map rotation; still only a plain name becomes a file name.
  if (!PlainName(name)) {
    if (err) *err = "not a map name";
    return std::nullopt;
  }
  const std::string path = (dir.empty() ? std::string(".") : dir) + "/" + name + ".txt";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (err) *err = "no description " + path;
    return std::nullopt;
  }
  // Room for one byte more than allowed: if that byte gets filled the file is too long, without
  // its full size ever being read.
  std::string text(kMaxDescription + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kMaxDescription) {
    if (err) *err = path + " is too long";
    return std::nullopt;
  }
  std::string why;
  auto m = Parse(text, name, &why);
  if (!m && err) *err = path + ": " + why;
  return m;
}

}  // namespace devserver
