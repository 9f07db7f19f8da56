/*
 * Drains the queue of content packs one at a time and draws the start-up progress screen. Update
 * starts the next pack once CLoader::inDownload is clear and sets the target progress, which OnGUI
 * then eases the shown figure towards. The queue and its flags live in CLoader, and Awake fetches
 * the images that OnGUI draws.
 */
#include "game/core/Loader.h"

#include <fmt/format.h>

#include <algorithm>
#include <glm/glm.hpp>

#include "engine/core/Platform.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/assets/Builtin.h"
#include "game/content/CLoader.h"
#include "game/gui/GUIM.h"

void Loader::Load(const std::string& svalue, int32_t version, bool crypted) {
  // Set before the routine starts, so that Update takes no further pack while this one is running.
  CLoader::inDownload = true;
  engine::Routines::Start(CLoader::cLoad(svalue, version, crypted));
}

void Loader::Update() {
  if (!CLoader::LoadList.empty() && !CLoader::inDownload) {
    CLoader::LoadBundle next = CLoader::LoadList.front();
    CLoader::currBundle = next;
    CLoader::LoadList.erase(CLoader::LoadList.begin());
    if (CLoader::maxcontentcount > 0) {
      // The pack just taken already counts: with 4 packs the first gives (4 - 3) / 4 = 0.25, and
      // the last gives 1 as its load begins.
      progress = static_cast<float>(CLoader::maxcontentcount - static_cast<int32_t>(CLoader::LoadList.size())) /
                 static_cast<float>(CLoader::maxcontentcount);
    }
    Load(next.name, next.version, next.crypted);
  }
  // While the start-up queue drains, nothing but the progress screen runs: its frames follow
  // each other at once (the loader's one-frame waits cost no sleep, no wait for the display).
  engine::Application::runUnpaced = !CLoader::loadmap && (CLoader::inDownload || !CLoader::LoadList.empty());
}

void Loader::Awake() {
  tBack = engine::BuiltinAssets::Image("GUI/back_loader");
  tLogo = engine::BuiltinAssets::Image("GUI/logo");
  for (size_t i = 0; i < tProgress.size(); ++i)
    tProgress[i] = engine::BuiltinAssets::Image("GUI/progress/progress_circle_" + std::to_string(i));
}

// One circle per 5 percent: 0.5 gives 10, 0.99 gives 19 and 1 gives 20, the last of the 21 images.
int Loader::CircleIndex(float p) { return std::clamp(static_cast<int>(p * 100.0f / 5.0f), 0, 20); }

void Loader::OnGUI() {
  bool startup = CLoader::inDownload && !CLoader::loadmap;
  // The last start-up pack leaves the queue empty while it loads, so the running download alone
  // keeps the screen up.
  if (!startup && CLoader::LoadList.empty()) return;
  using engine::GUI;
  float w = static_cast<float>(engine::Screen::width), h = static_cast<float>(engine::Screen::height);
  GUI::depth = -2;
  // Twice as wide as high and centred: 1920 x 1080 gives a width of 2160 starting at x = -120.
  rFullCenter = {(w - 2 * h) * 0.5f, 0, 2 * h, h};
  GUI::DrawTexture(rFullCenter, tBack);
  // An exponential approach: each frame closes the frame's duration's share of the gap.
  currprogress = glm::mix(currprogress, progress, std::clamp(engine::Time::deltaTime, 0.0f, 1.0f));
  engine::Rect circle{w * 0.5f - GUIM::YRES(40), GUIM::YRES(32) + h * 0.5f, GUIM::YRES(80), GUIM::YRES(80)};
  GUI::DrawTexture(circle, tProgress[static_cast<size_t>(CircleIndex(currprogress))]);
  GUIM::DrawText(circle, fmt::format("{:.0f}%", currprogress * 100.0f), 4, BaseColor::Orange, 0, 24, false);
  GUI::DrawTexture({w * 0.5f - GUIM::YRES(128), h * 0.5f - GUIM::YRES(50), GUIM::YRES(256), GUIM::YRES(64)}, tLogo);
}

void Loader::ResetStatics() {
  engine::Application::runUnpaced = false;
  currprogress = 0.0f;
  progress = 0.0f;
  tLogo = nullptr;
}
