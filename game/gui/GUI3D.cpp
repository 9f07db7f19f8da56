/*
 * Draws a scene object inside the GUI by pointing one shared camera at a part of the screen and
 * queuing its pass. Awake must have created the camera; until then Draw does nothing.
 */
#include "game/gui/GUI3D.h"

#include "engine/core/Platform.h"
#include "engine/gui/GUI.h"
#include "engine/render/Components.h"
#include "engine/render/RenderList.h"
#include "engine/scene/GameObject.h"
#include "game/gui/GUIM.h"

void GUI3D::Awake() {
  csCam = gameObject()->AddComponent<engine::Camera>();
  csCam->SetEnabled(false);
  csCam->clearFlags = engine::Camera::ClearFlags::Depth;
  csCam->cullingMask = 1u << kLayer;
  csCam->fieldOfView = 20.0f;
}

void GUI3D::OnDestroy() {
  // Clears the shared pointer only if the camera sits on this object, so another instance's camera
  // is kept.
  if (csCam && csCam->gameObject() == gameObject()) csCam = nullptr;
}

void GUI3D::Draw(const engine::Rect& r, engine::GameObject* go, glm::vec3 pos, glm::vec3 rot) {
  // Skips a rectangle scrolled out above the view: y 10, height 50 and scroll 80 give -20.
  if (!go || !csCam || r.y + r.height - GUIM::offsety2 < 0.0f) return;
  float w = static_cast<float>(engine::Screen::width), h = static_cast<float>(engine::Screen::height);
  // The camera rectangle is in screen fractions measured from the bottom, hence the flip: a lower
  // edge at 180 of 720 pixels gives 0.75.
  csCam->rect = {(r.x + GUIM::offsetx) / w, 1.0f - (r.y + r.height + GUIM::offsety - GUIM::offsety2) / h, r.width / w,
                 r.height / h};
  go->SetActive(true);
  go->transform.SetPosition(pos);
  go->transform.SetEulerAngles(rot);
  // The camera's view is taken now, so the object can be moved for the next preview at once.
  engine::GUI::DrawScene(engine::BuildScenePass(*csCam, engine::Screen::width, engine::Screen::height));
}

void GUI3D::ResetStatics() { csCam = nullptr; }
