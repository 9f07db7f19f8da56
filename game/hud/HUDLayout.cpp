/*
 * Works out where the pieces of the HUD go and draws nothing itself. Make fills the fixed
 * rectangles for one screen size, and the const methods build on that size, so a new size needs a
 * new layout. The static methods depend on their arguments alone, mostly turning times, health or
 * percentages into sizes and picture steps.
 */
#include "game/hud/HUDLayout.h"

#include <algorithm>
#include <cmath>

using engine::Rect;

HUDLayout HUDLayout::Make(float width, float height) {
  HUDLayout l;
  l.W = width;
  l.H = height;
  const float W = width, H = height;
  auto Y = [&](float n) { return l.Y(n); };
  const float cx = W / 2, cy = H / 2;
  for (int i = 0; i < 7; ++i) {
    // Truncating keeps the sides whole and even, and the minimum of 1 makes each step at least 2
    // larger: Y(32) = 21.3 and Y(1) = 0.67 give 42, 44 and so on up to 54.
    float side = 2.0f * std::trunc(Y(32)) + 2.0f * static_cast<float>(i) * std::max(1.0f, std::trunc(Y(1)));
    l.rCrosshair[static_cast<size_t>(i)] = {cx - side / 2, cy - side / 2, side, side};
  }
  l.rHitmark = {cx - Y(40), cy - Y(40), Y(80), Y(80)};
  l.rVig = {0, 0, W, H};
  l.rTimer = {cx - Y(36), Y(26), Y(64), Y(20)};
  l.rTimerInfo = {cx - Y(80), Y(46), Y(160), Y(20)};
  const float left = cx - Y(380), right = cx + Y(380), base = H - Y(127);
  l.rHud_hp = {left, base, Y(131), Y(40)};
  l.rHud_hp0 = {left + Y(132), base + Y(17), Y(40), Y(40)};
  l.rHud_hp1 = {left + Y(148), base + Y(17), Y(40), Y(40)};
  l.rHud_bar = {left + Y(42), base + Y(57), Y(99), Y(32)};
  l.rHud_ammo = {right - Y(220), base - Y(33), Y(120), Y(40)};
  l.rHud_ammo0 = {right - Y(98), base - Y(17), Y(40), Y(40)};
  l.rHud_ammo1 = {right - Y(82), base - Y(17), Y(40), Y(40)};
  l.rWeapon = {right - Y(200), base + Y(7), Y(180), Y(90)};
  // The negative width starts at the right edge and runs back over the same area, which mirrors
  // the picture.
  l.rWeaponInvert = {l.rWeapon.x + l.rWeapon.width, l.rWeapon.y, -l.rWeapon.width, l.rWeapon.height};
  l.rWeaponKnife = {l.rWeapon.x, l.rWeapon.y, -Y(120), Y(60)};
  l.rSkillEmpty = {cx - Y(38), H - Y(118), Y(76), Y(76)};
  l.rSkillFull0 = {cx - Y(38), H - Y(126), Y(76), Y(76)};
  l.rSkillFull1 = {cx - Y(45), H - Y(133), Y(90), Y(90)};
  l.rSpecial = {W - Y(132), cy - Y(78), Y(120), Y(60)};
  l.rProgressBar[0] = {cx - Y(210), Y(26), Y(171), Y(21.375f)};
  l.rProgressBar[1] = {cx + Y(39), Y(26), Y(171), Y(21.375f)};
  return l;
}

Rect HUDLayout::ReloadCell(int k) {
  static constexpr float cells[8][2] = {{0.25f, 0.75f}, {0.5f, 0.75f}, {0.75f, 0.75f}, {0.0f, 0.5f},
                                        {0.25f, 0.5f},  {0.5f, 0.5f},  {0.75f, 0.5f},  {0.0f, 0.25f}};
  k = std::clamp(k, 0, 7);
  return {cells[k][0], cells[k][1], 0.25f, 0.25f};
}

// The 0.01 holds each frame back slightly: t = 1 of d = 2 gives 0.49 * 8 = 3.92, frame 3, and t =
// d gives 7.92, frame 7.
int HUDLayout::ReloadFrame(float t, float d) {
  if (!(d > 0.0f)) return 0;
  return std::clamp(static_cast<int>(std::max(0.0f, t / d - 0.01f) * 8.0f), 0, 7);
}

// Grows over the first 0.1 s and shrinks over the last. When d is under 0.2 both tests can hold,
// and the shrinking one wins.
float HUDLayout::ReloadSide(float t, float d) const {
  float s = Y(80);
  if (t < 0.1f) s = std::max(0.0f, t) * Y(80) * 10.0f;
  if (t > d - 0.1f) s = std::max(0.0f, d - t) * Y(80) * 10.0f;
  return std::min(s, Y(80));
}

// One segment stands for 20 health, so a maximum below 20 gives no bar. For 50 of 100 with segment
// 15, the back is 75 wide and the fill 37.5. Both UV widths divide by 320, so the fill's pattern
// keeps the scale of the back's.
std::optional<HUDLayout::Bar> HUDLayout::HealthBar(float x, float y, float segment, float height, int maxhealth,
                                                   int health) {
  int segments = maxhealth / 20;
  if (maxhealth <= 0 || segments <= 0) return std::nullopt;
  float bw = segment * static_cast<float>(segments);
  float h = static_cast<float>(std::clamp(health, 0, maxhealth));
  Bar b;
  b.back = {x, y, bw, height};
  b.backUV = {0, 0, static_cast<float>(maxhealth) / 320.0f, 1};
  b.fill = {x, y, h / static_cast<float>(maxhealth) * bw, height};
  b.fillUV = {0, 0, h / 320.0f, 1};
  return b;
}

// Leaves the same margin at both ends of the picture: 0 gives about 0.074, 50 gives 0.5 and 100
// about 0.926.
float HUDLayout::ProgressFraction(int p) {
  return static_cast<float>(std::clamp(p, 0, 100)) / 100.0f * 0.8515625f + 0.07421875f;
}

Rect HUDLayout::ProgressLine(int k, int p) const {
  const Rect& bar = rProgressBar[static_cast<size_t>(std::clamp(k, 0, 1))];
  return {bar.x, bar.y, ProgressFraction(p) * bar.width, bar.height};
}

// Step 20 means ready. With 15 s left of a 30 s cooldown the step is 20 - 10 = 10; more time left
// than the cooldown clamps to 0.
int HUDLayout::SkillStep(float timeskill, float now, float cooldown) {
  if (now >= timeskill || !(cooldown > 0.0f)) return 20;
  float k = std::trunc(20.0f - (timeskill - now) / cooldown * 20.0f);
  return static_cast<int>(std::clamp(k, 0.0f, 20.0f));
}

std::optional<HUDLayout::Number> HUDLayout::DamageNumber(float now, float end) const {
  if (now > end) return std::nullopt;
  // Stays at 37 until 0.75 s are left, then falls, and the number shrinks and drifts with it: 0.5
  // s left gives size 25 and drift 12.5.
  int d = static_cast<int>(std::min((end - now) * 50.0f, 37.5f));
  float drift = 37.5f - static_cast<float>(d);
  Number n;
  n.r = {W / 2 + Y(24) + drift * Y(1), H / 2 - Y(48) - drift * Y(4), Y(80), Y(40)};
  n.size = d < 5 ? 4 : d;
  return n;
}

float HUDLayout::BannerSize(float now, float start) {
  float t = now - start;
  if (t >= 0.1f) return 36.0f;
  return std::max(0.0f, t) / 0.1f * 36.0f;
}

std::optional<glm::vec2> HUDLayout::InView(const glm::vec3& screen, float cosOff) const {
  if (!std::isfinite(screen.x) || !std::isfinite(screen.y) || !std::isfinite(screen.z)) return std::nullopt;
  // NaN compares false: an angle that cannot be told is not in front.
  if (!(screen.z > 0.0f) || !(cosOff > 0.0f)) return std::nullopt;
  // Screen points count y from the bottom, rectangles from the top.
  return glm::vec2(screen.x, H - screen.y);
}

std::optional<HUDLayout::NameTag> HUDLayout::NameTagAt(glm::vec2 p, int maxhealth, int health) const {
  NameTag t;
  t.name = {p.x - Y(100), p.y - Y(20), Y(200), Y(20)};
  const float segment = std::trunc(Y(15));
  // Must match the width HealthBar computes, or the bar is not centred on the point.
  const float bw = maxhealth > 0 ? segment * static_cast<float>(maxhealth / 20) : 0.0f;
  t.bar = HealthBar(p.x - std::floor(bw / 2), p.y, segment, Y(12), maxhealth, health);
  t.arrow = {p.x - Y(10), p.y - Y(40), Y(20), Y(20)};
  // The tag spans from the arrow's top to the bar's bottom and the name's width (or the bar's).
  float left = t.name.x, right = t.name.xMax();
  if (t.bar) {
    left = std::min(left, t.bar->back.x);
    right = std::max(right, t.bar->back.xMax());
  }
  const Rect all{left, t.arrow.y, right - left, p.y + Y(12) - t.arrow.y};
  // A tag that only touches the screen's edge has no overlap and is dropped.
  if (Rect::Intersect(all, {0, 0, W, H}).width <= 0.0f || Rect::Intersect(all, {0, 0, W, H}).height <= 0.0f)
    return std::nullopt;
  return t;
}

HUDLayout::Marker HUDLayout::CaptureMarker(float distance, const glm::vec3& screen) const {
  Marker m;
  if (distance < 6.0f) {
    m.icon = {W / 2 - Y(16), Y(180), Y(32), Y(32)};
    return m;
  }
  float x = screen.x, y = H - screen.y;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(screen.z)) {
    x = W / 2;
    y = H;
  } else if (screen.z < 0.0f) {
    // A point behind the camera projects mirrored, so x is flipped back and the marker is held at
    // the bottom.
    x = W - x;
    y = H;
  }
  // The inner max keeps the upper bound from falling below the lower one on a small screen, which
  // std::clamp does not allow.
  x = std::clamp(x, Y(160), std::max(Y(160), W - Y(160)));
  y = std::clamp(y, Y(140), std::max(Y(140), H - Y(140)));
  m.icon = {x - Y(16), y - Y(16), Y(32), Y(32)};
  m.text = Rect{x - Y(16), y - Y(48), Y(32), Y(32)};
  return m;
}

HUDLayout::EntityBar HUDLayout::EntityBarAt(glm::vec2 p, float hp, float maxhp) const {
  EntityBar b;
  b.back = {p.x - Y(40), p.y, Y(80), Y(8)};
  // A maximum of zero or a health that is not finite gives an empty fill; 30 of 120 fills a
  // quarter.
  float f = maxhp > 0.0f && std::isfinite(hp) ? std::clamp(hp / maxhp, 0.0f, 1.0f) : 0.0f;
  b.fill = {b.back.x, b.back.y, b.back.width * f, b.back.height};
  return b;
}
