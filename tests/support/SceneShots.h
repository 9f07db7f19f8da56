// Screenshots of the real start scene, rendered for real (SDL's offscreen driver, Mesa's GLES) once
// the start-up content is loaded: the scene booted in a window of its own, frames run by the
// test, the shots read back after the window closes and compared with small goldens at 720 pixels
// high. Every shot is saved in bin/screens to be looked at.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/runtime/FrameLoop.h"
#include "engine/core/Platform.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Png.h"
#include "engine/render/WindowPlatform.h"
#include "game/content/CLoader.h"
#include "game/state/Config.h"
#include "game/core/Game.h"
#include "tests/support/Golden.h"

namespace sceneshots {

// The start-up content is loaded well before this frame.
constexpr long kStart = 700;

// 720, or the height named by the environment variable ENV (at least 360), to render a set at
// another height by hand.
inline int Height(const char* env) {
  const char* e = std::getenv(env);
  return e ? std::max(360, std::atoi(e)) : 720;
}

// Where the shots are saved: bin/screens/NAME_HEIGHT.png.
inline std::string File(const std::string& name, int height) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(VOLTRANE_BIN_DIR) / "screens";
  fs::create_directories(dir);
  std::string file = (dir / (name + "_" + std::to_string(height) + ".png")).string();
  fs::remove(file);
  return file;
}

// A prefs file of the test's own; the game and the engine's globals are reset after the test.
struct Fixture : ::testing::Test {
  std::string prefs = (std::filesystem::temp_directory_path() /
                       ("scene_shots_" + std::to_string(::getpid()) + "_" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                          .string();
  void TearDown() override {
    game::Shutdown();
    engine::Settings::ResetAll();
    engine::Time::Reset();
    engine::Application::SetDataPath("");
    std::remove(prefs.c_str());
  }
};

// The start scene in English, with a master nobody answers (a test sets the profile itself), in a
// 16:9 window HEIGHT pixels high that saves SHOTS. The pointer rests in the corner, where nothing
// reacts to it.
class StartScene {
 public:
  StartScene(int height, std::vector<engine::WindowOptions::Screenshot> shots, const std::string& prefs) {
    engine::WindowOptions o;
    o.width = height * 16 / 9;
    o.height = height;
    o.screenshots = std::move(shots);
    game::DefineSettings();
    engine::Settings::Set("prefs.file", prefs);
    engine::Settings::Set("lang", "en");
    engine::Settings::Set("master.port", "1");
    engine::Settings::Set("seed", "7");
    engine::Application::SetDataPath(std::string(VOLTRANE_BIN_DIR) + "/data");
    platform_ = engine::CreateWindowPlatform(o);
    if (!platform_) return;
    game::Boot();
    loop_.emplace(*platform_);
    engine::InputInject::PointerMove(static_cast<float>(o.width - 2), static_cast<float>(o.height - 2));
  }
  ~StartScene() { Close(); }
  StartScene(const StartScene&) = delete;
  StartScene& operator=(const StartScene&) = delete;

  // False when the offscreen driver gave no GLES 3 context.
  bool open() const { return loop_.has_value(); }

  // Frames of a thirtieth of a second until frame number FRAME, EACH called after every one.
  void RunUntil(long frame, const std::function<void()>& each = {}) {
    while (loop_ && engine::Time::frameCount < frame) {
      loop_->RunFrame(1.0f / 30.0f);
      if (each) each();
    }
  }
  void Run(long frames) { RunUntil(engine::Time::frameCount + frames); }

  // Closes the window; the shots are on disk from here on.
  void Close() {
    loop_.reset();
    platform_.reset();
  }

 private:
  std::unique_ptr<engine::Platform> platform_;
  std::optional<engine::FrameLoop> loop_;
};

// One shot of a set: SETUP puts the scene in the state to show; GOLDEN compares it at 720.
struct Shot {
  std::string name;
  std::function<void()> setup;
  bool golden = false;
};

// SHOTS one after another, kStep frames each, once the content is loaded, at the height named by
// HEIGHT_ENV; LOADING is called after every frame before the first shot.
inline void ExpectShots(const std::vector<Shot>& shots, const char* heightEnv, const std::string& prefs,
                        const std::function<void()>& loading = {}) {
  constexpr long kStep = 12;
  const int h = Height(heightEnv);
  std::vector<engine::WindowOptions::Screenshot> at;
  for (size_t k = 0; k < shots.size(); ++k)
    at.push_back({kStart + kStep * static_cast<long>(k + 1), File(shots[k].name, h)});
  StartScene scene(h, at, prefs);
  ASSERT_TRUE(scene.open()) << "the offscreen driver gives a GLES 3 context";
  scene.RunUntil(kStart, loading);
  ASSERT_TRUE(CLoader::proceed) << "the start-up content loads within " << kStart << " frames";
  for (const Shot& s : shots) {
    s.setup();
    scene.Run(kStep);
  }
  scene.Close();
  for (size_t k = 0; k < shots.size(); ++k) {
    SCOPED_TRACE(shots[k].name);
    engine::TexturePtr shot = engine::ReadPngFile(at[k].file);
    ASSERT_TRUE(shot) << at[k].file;
    if (h == 720 && shots[k].golden) golden::Expect(shots[k].name + "_720", shot);
  }
}

}  // namespace sceneshots
