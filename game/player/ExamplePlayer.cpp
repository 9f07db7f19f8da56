#include "game/player/ExamplePlayer.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/render/Components.h"
#include "game/player/Controll.h"
#include "game/player/GUIOptions.h"
#include "game/player/ExampleCharacterController.h"
#include "game/player/OrbitCamera.h"
#include "game/weapons/Shooter.h"

using engine::Input;
using engine::KeyCode;

namespace {

// The mouse's pitch, upside down when the settings say so.
float MouseY() { return GUIOptions::invertmouse != 0 ? -Input::GetAxis("Mouse Y") : Input::GetAxis("Mouse Y"); }

}  // namespace

float ExamplePlayer::LookScale(float sens, float zoomsens, bool zoomed, float fov) {
  float k = sens * 0.1f;
  if (zoomed) k *= (fov / 65.0f) * zoomsens * 0.2f;
  return k;
}

glm::vec3 ExamplePlayer::FirstPersonMove(float side, float forward) {
  glm::vec3 m(side, 0.0f, forward);
  const float len = glm::length(m);
  if (!(len <= 1.0f)) m = len > 0.0f && std::isfinite(len) ? m / len : glm::vec3(0.0f);
  return m;
}

void ExamplePlayer::Update() {
  ExampleCharacterController* cc = Controll::cc();
  OrbitCamera* oc = Controll::oc();
  if (!cc || !oc) return;

  // The pointer is the view's while the player is alive and no menu is open; Escape lets it go
  // and a click in the view takes it back.
  if (Input::GetKeyDown(KeyCode::Escape)) pointerFreed = true;
  if (pointerFreed && Controll::lockcursor && !Controll::inDeath && Input::GetMouseButtonDown(0)) pointerFreed = false;
  engine::Cursor::locked = Controll::lockcursor && !Controll::inDeath && !pointerFreed;
  const bool live = Controll::lockcursor && !Controll::inDeath;

  // A typed space in an open menu or the console is not a jump.
  if (live && Input::GetKeyDown(KeyCode::Space)) cc->Jump();

  const engine::Camera* cam = Controll::csCam();
  const float k = LookScale(Controll::sens, Controll::zoomsens, Shooter::inZoom, cam ? cam->fieldOfView : 65.0f);
  glm::vec3 move(0.0f), look(0.0f);
  float zoom = 0.0f;
  if (!oc->firstperson) {
    if (Controll::lockcursor) {
      move = FirstPersonMove(Input::GetAxis("Horizontal"), Input::GetAxis("Vertical"));
      look = glm::vec3(Input::GetAxis("Mouse X"), MouseY(), 0.0f) * k;
      zoom = -Input::GetAxis("Mouse ScrollWheel");
    }
  } else if (Controll::lockcursor) {
    // The keys are a stick pushed all the way: the same values, so the same rules.
    const float side = touchSide + Input::GetAxisRaw("Horizontal");
    const float forward = touchForward + Input::GetAxisRaw("Vertical");
    move = FirstPersonMove(side, forward);
    look = glm::vec3(touchLookX * k, touchLookY * k, 0.0f);
    if (engine::Cursor::locked) look += glm::vec3(Input::GetAxis("Mouse X"), MouseY(), 0.0f) * k;
  }
  if (Controll::inDeath) move = look = glm::vec3(0.0f), zoom = 0.0f;

  // Into world space along the camera's planar direction; the body faces that way too.
  const glm::vec3 up = cc->Motor ? cc->Motor->characterUp() : glm::vec3(0, 1, 0);
  const glm::quat toWorld = ExampleCharacterController::LookRotation(oc->planarDirection, up);
  if (live) {
    cc->SetInputs(toWorld * move, oc->planarDirection);
    _moveInputVector = move;
  } else {
    // The body coasts to a stop; reports keep the last live key flags.
    cc->SetInputs(glm::vec3(0.0f), glm::vec3(0.0f));
  }
  lookInput = look;
  oc->SetInputs(zoom, look);
}

void ExamplePlayer::ResetStatics() {
  _moveInputVector = glm::vec3(0.0f);
  lookInput = glm::vec3(0.0f);
  touchSide = touchForward = touchLookX = touchLookY = 0.0f;
  pointerFreed = false;
}
