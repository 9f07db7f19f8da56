/*
 * Set writes hits into a static ring of positions and expiry times, and OnGUI turns each unexpired
 * one into a square rotated about the screen centre. The picture and pixel width belong to the
 * instance, filled by LoadEnd and OnResize.
 */
#include "game/hud/HUDIndicator.h"

#include <cmath>

#include <glm/glm.hpp>

#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/scene/GameObject.h"
#include "game/gui/GUIM.h"
#include "game/gui/MenuDraw.h"
#include "game/player/Controll.h"

using engine::GUI;

void HUDIndicator::LoadEnd() {
  tTex = menu::Picture("GUI/indicator");
  OnResize();
}

void HUDIndicator::OnResize() { width = GUIM::YRES(420); }

// Once all slots are used, a new hit replaces the oldest, even one still showing.
void HUDIndicator::Set(const glm::vec3& p) {
  time[static_cast<size_t>(count)] = engine::Time::time + 2.5f;
  pos[static_cast<size_t>(count)] = p;
  count = (count + 1) % kSlots;
}

// Both terms scale with the vectors' lengths, so neither needs normalising. Forward (0,0,1) and to
// (1,0,0) give y = 1, x = 0, hence 90.
float HUDIndicator::Angle(const glm::vec3& forward, const glm::vec3& to) {
  const glm::vec3 up(0, 1, 0);
  float y = glm::dot(up, glm::cross(forward, to)), x = glm::dot(forward, to);
  if (!std::isfinite(x) || !std::isfinite(y) || (x == 0.0f && y == 0.0f)) return 0.0f;
  return std::atan2(y, x) * 57.29578f;
}

// A fresh hit has 2.5 s left: 0.15 * 6.5 + 1 = 1.975 times w.
float HUDIndicator::Size(float left, float w) { return left > 2.35f ? w * ((left - 2.35f) * 6.5f + 1.0f) : w; }

// Angles are recomputed each pass, so arrows follow the camera's turning; restoring the matrix
// keeps rotations from accumulating across slots.
void HUDIndicator::OnGUI() {
  if (!show || !tTex) return;
  engine::GameObject* cam = Controll::goCamera();
  engine::GameObject* body = Controll::goControll();
  if (!cam || !body) return;
  const float now = engine::Time::time;
  const float W = static_cast<float>(engine::Screen::width), H = static_cast<float>(engine::Screen::height);
  const glm::vec2 v(W / 2, H / 2);
  const glm::vec3 f = cam->transform.forward(), at = body->transform.position();
  for (int i = 0; i < kSlots; ++i) {
    float left = time[static_cast<size_t>(i)] - now;
    if (left < 0.0f) continue;
    float s = Size(left, width);
    float angle = Angle(f, pos[static_cast<size_t>(i)] - at);
    glm::mat3 saved = GUI::matrix;
    GUI::RotateAroundPivot(angle, v);
    GUI::color = {1, 0, 0, 0.95f};
    GUI::DrawTexture({v.x - s / 2, v.y - s / 2, s, s}, tTex);
    GUI::color = glm::vec4(1.0f);
    GUI::matrix = saved;
  }
}

void HUDIndicator::ResetStatics() {
  cs = nullptr;
  show = false;
  time = {};
  pos = {};
  count = 0;
}
