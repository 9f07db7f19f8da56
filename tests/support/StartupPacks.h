// The start-up packs loaded from the build's data folder as the client's start-up loads them, once
// for a test suite, and everything they brought given up after it.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/runtime/FrameLoop.h"
#include "engine/core/Platform.h"
#include "engine/core/Routine.h"
#include "engine/io/Resources.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/content/CLoader.h"
#include "game/state/Config.h"
#include "game/core/Console.h"
#include "game/core/Loader.h"

namespace testsupport {

// The loader runs on a new object named NAME (returned); its frames run until the content is in,
// for a minute at the most (CLoader::proceed tells whether it came).
inline engine::GameObject* LoadStartupPacks(const char* name) {
  game::DefineSettings();
  engine::Application::SetDataPath(std::string(VOLTRANE_BIN_DIR) + "/data");
  engine::GameObject* loader = engine::GameObject::Create(name);
  loader->AddComponent<Loader>();
  CLoader::Init();
  engine::Platform platform;
  engine::FrameLoop loop(platform);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!CLoader::proceed && std::chrono::steady_clock::now() < until) loop.RunFrame(1 / 60.0f);
  return loader;
}

inline void UnloadStartupPacks() {
  engine::Routines::Clear();
  engine::Scene::Clear();
  CLoader::ResetStatics();
  Loader::ResetStatics();
  Console::ResetStatics();
  engine::Application::SetDataPath("");
}

}  // namespace testsupport
