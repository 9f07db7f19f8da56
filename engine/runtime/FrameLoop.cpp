#include "engine/runtime/FrameLoop.h"

#include <algorithm>

#include "engine/runtime/FramePacer.h"
#include "engine/core/Prefs.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/motor/CharacterMotor.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"

namespace engine {

// The order of a frame: receive, simulate, send, draw.
//  1. events, input scripts and input, so that everything after sees this frame's touches and
//     keys;
//  2. EarlyUpdate: both links dispatch the messages received since the last frame, so spawns,
//     positions, health and scores are applied before the motor, the smoothing, the weapon step
//     and the HUD read them; the game's input frame hands this frame's move and look to the
//     character controller and the camera rig, so the fixed steps below already use them;
//  3. fixed physics steps, catching up with the scaled game clock; each runs the components'
//     FixedUpdate, then the character motors (whose controller ends its step with the
//     rate-limited position report), then the physics world (bodies, then contact and trigger
//     events), then the fixed-step hooks in the order they were added; after the steps,
//     interpolated bodies are placed between their last two poses;
//  4. every component's Update (content queue, master ping, roster smoothing, pool, weapon
//     step, HUD clock, the GUI's resize check; their mutual order is not relied on), then the
//     routines, which wait on what the updates produced (downloads, opened packs);
//  5. LateUpdate: the camera rig follows the body that has already moved;
//  6. the 3D scene, then the GUI passes (recorded, then drawn over the scene: the screens or the
//     HUD), then present;
//  7. preferences written and destroyed objects deleted, once nothing of the frame uses them.
bool FrameLoop::RunFrame(float dt) {
  if (!platform_.PollEvents()) Application::quitRequested = true;

  dt = std::clamp(dt, 0.0f, 0.25f);  // a stall (debugger, a blocking connect) must not explode physics
  Time::unscaledDeltaTime = dt;
  Time::realtimeSinceStartup += dt;
  InputScripts::Tick();
  Input::BeginFrame(dt);
  float scaled = dt * Time::timeScale;

  Scene::RunStarts();
  Scene::RunPass(&Component::EarlyUpdate);

  fixedAccumulator_ += scaled;
  int steps = 0;
  while (fixedAccumulator_ >= Time::fixedDeltaTime && steps < 8) {
    fixedAccumulator_ -= Time::fixedDeltaTime;
    Time::fixedTime += Time::fixedDeltaTime;
    Time::deltaTime = Time::fixedDeltaTime;
    Scene::RunPass(&Component::FixedUpdate);
    CharacterMotor::StepAll(Time::fixedDeltaTime);
    PhysicsWorld::Current().Step(Time::fixedDeltaTime);
    for (auto& h : fixedHooks_) h(Time::fixedDeltaTime);
    ++steps;
  }
  if (steps == 8) fixedAccumulator_ = 0.0f;
  PhysicsWorld::Current().Interpolate(fixedAccumulator_ / Time::fixedDeltaTime);
  CharacterMotor::InterpolateAll(fixedAccumulator_ / Time::fixedDeltaTime);

  Time::time += scaled;
  Time::deltaTime = scaled;
  Scene::RunPass(&Component::Update);
  Routines::Tick();
  Scene::RunPass(&Component::LateUpdate);

  platform_.RenderScene();
  GUI::BeginFrame();
  platform_.BeginGUI();
  Scene::RunPass(&Component::OnGUI);
  GUI::EndFrame();
  platform_.EndGUI();
  platform_.Present();

  ++Time::frameCount;
  for (auto& h : endHooks_) h();
  Prefs::Flush();
  Scene::CollectDestroyed();
  return !Application::quitRequested;
}

void FrameLoop::Run(long maxFrames, double maxSeconds) {
  // The platform calls this for each frame and waits (or lets the browser run) until it is due;
  // the loop's state lives in the function itself, which the platform may keep beyond this call.
  const double start = Time::Now();
  platform_.RunLoop([this, maxFrames, maxSeconds, start, last = start, frames = 0L, pacer = FramePacer{}]() mutable {
    float dt = 0.0f;
    if (frames > 0) {
      double now = Time::Now();
      if (maxSeconds > 0 && now - start >= maxSeconds) return -1.0;
      dt = static_cast<float>(now - last);
      last = now;
    }
    if (!RunFrame(dt)) return -1.0;
    ++frames;
    if (maxFrames > 0 && frames >= maxFrames) return -1.0;
    // Pace the loop: not at all while a loading screen drains its queue, else the frame-rate
    // target when set, else 60 frames per second unless Present already waits for vertical sync
    // (headless runs and the offscreen driver never do).
    int target = Application::runUnpaced           ? 0
                 : Application::targetFrameRate > 0 ? Application::targetFrameRate
                 : platform_.PacedByPresent()       ? 0
                                                    : 60;
    return pacer.Next(Time::Now(), target);
  });
  Prefs::Flush();
}

}  // namespace engine
