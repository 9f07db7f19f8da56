// The real start scene with an empty content queue (so the menus open during boot), run frame by
// frame on the null platform at 1280 x 720, with clicks and keys injected through the input layer.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "engine/runtime/FrameLoop.h"
#include "engine/core/Platform.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/state/Config.h"
#include "game/core/Game.h"
#include "game/net/MasterClient.h"

struct MenusFixture : ::testing::Test {
  std::string prefs =
      (std::filesystem::temp_directory_path() / ("menus_test_" + std::to_string(::getpid()))).string();
  engine::Platform platform;
  std::unique_ptr<engine::FrameLoop> loop;

  void SetUp() override {
    game::DefineSettings();
    engine::Settings::Set("content.startup", "none");
    engine::Settings::Set("prefs.file", prefs);
    engine::Settings::Set("lang", "en");
    // Nothing may dial out: the master server is a closed loopback port.
    engine::Settings::Set("master.port", "1");
    engine::Application::SetDataPath(std::string(VOLTRANE_BIN_DIR) + "/data");
    engine::Screen::width = 1280;
    engine::Screen::height = 720;
    game::Boot();
    loop = std::make_unique<engine::FrameLoop>(platform);
    Frames(2);
    // The sign-in's connect to the closed port fails on the socket thread and is taken by a
    // frame: wait for it, so that its console line comes before anything a test does.
    for (int i = 0; i < 400 && MasterClient::cs && MasterClient::cs->Connecting(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      Frames(1);
    }
  }
  void TearDown() override {
    loop.reset();
    game::Shutdown();
    engine::Settings::ResetAll();
    engine::Time::Reset();
    engine::Application::SetDataPath("");
    std::remove(prefs.c_str());
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) loop->RunFrame(1.0f / 30.0f);
  }
  // A press and a release at (X, Y) in GUI pixels, each in a frame of its own.
  void Click(float x, float y) {
    engine::InputInject::PointerMove(x, y);
    Frames(1);
    engine::InputInject::PointerDown(x, y);
    Frames(1);
    engine::InputInject::PointerUp(x, y);
    Frames(2);
  }
  void Key(engine::KeyCode k) {
    engine::InputInject::KeyDown(k);
    Frames(1);
    engine::InputInject::KeyUp(k);
    Frames(1);
  }
  // S x V in pixels at 720 pixels high.
  static float U(float v) { return v * static_cast<float>(engine::Screen::height) / 720.0f; }
};
