#include "game/player/ExamplePlayer.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/render/Components.h"
#include "game/player/Controll.h"
#include "game/player/ExampleCharacterController.h"
#include "game/player/OrbitCamera.h"
#include "game/weapons/Shooter.h"

using engine::Input;
using engine::KeyCode;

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

void ExamplePlayer::TakePointer() {
  if (!Controll::cc()) return;
  // The pointer is the view's while the player is alive and no menu is open; Escape lets it go
  // and a click in the view takes it back.
  if (Input::GetKeyDown(KeyCode::Escape)) pointerFreed = true;
  if (pointerFreed && Controll::lockcursor && !Controll::inDeath && Input::GetMouseButtonDown(0)) pointerFreed = false;
  engine::Cursor::locked = Controll::lockcursor && !Controll::inDeath && !pointerFreed;
}

void ExamplePlayer::Drive(glm::vec2 moveIn, glm::vec2 lookIn) {
  ExampleCharacterController* cc = Controll::cc();
  OrbitCamera* oc = Controll::oc();
  if (!cc || !oc) return;
  const bool live = Controll::lockcursor && !Controll::inDeath;

  // A typed space in an open menu or the console is not a jump.
  if (live && Input::GetKeyDown(KeyCode::Space)) cc->Jump();

  const engine::Camera* cam = Controll::csCam();
  const float k = LookScale(Controll::sens, Controll::zoomsens, Shooter::inZoom, cam ? cam->fieldOfView : 65.0f);
  glm::vec3 move(0.0f), look(0.0f);
  if (live && oc->firstperson) {
    move = glm::vec3(moveIn.x, 0.0f, moveIn.y);
    look = glm::vec3(lookIn.x * k, lookIn.y * k, 0.0f);
  }
  lookInput = look;
  oc->SetInputs(0.0f, look);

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
}

void ExamplePlayer::ResetStatics() {
  _moveInputVector = glm::vec3(0.0f);
  lookInput = glm::vec3(0.0f);
  pointerFreed = false;
}
