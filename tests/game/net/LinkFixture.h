// A boot object with both links, a frame loop to step them, and the log of the test.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/runtime/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "game/state/Config.h"
#include "game/core/Console.h"
#include "game/core/Game.h"
#include "game/net/Client.h"
#include "game/net/MasterClient.h"
#include "tests/support/NetPeer.h"

struct LinkFixture : ::testing::Test {
  engine::Platform platform;
  engine::FrameLoop loop{platform};
  engine::GameObject* boot = nullptr;
  Client* client = nullptr;
  MasterClient* master = nullptr;
  // The process id and test name keep tests running in parallel from sharing a log.
  std::string logPath = (std::filesystem::temp_directory_path() /
                         ("netlog_" + std::to_string(::getpid()) + "_" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                            .string();

  void SetUp() override {
    game::DefineSettings();
    engine::Settings::ResetAll();
    engine::Time::Reset();
    std::filesystem::remove(logPath);
    engine::log::OpenFile(logPath);
    engine::log::SetQuiet(true);
    boot = engine::GameObject::Create("Main");
    client = boot->AddComponent<Client>();
    master = boot->AddComponent<MasterClient>();
    master->PostAwake();
  }

  void TearDown() override {
    // Shutdown comes first, while the log is still open and quiet; the file is removed only after
    // it is closed.
    game::Shutdown();
    engine::log::CloseFile();
    engine::log::SetQuiet(false);
    std::filesystem::remove(logPath);
  }

  void Frame(float dt = 1.0f / 60.0f) { loop.RunFrame(dt); }

  /// Runs frames (a few milliseconds apart) until PRED holds or TIMEOUTMS passed.
  template <class P>
  bool FramesUntil(P pred, int timeoutMs = 3000) {
    // The deadline is real time, independent of the dt given to the frames.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      Frame();
      // Tested after a frame, so PRED may run many times and must tolerate that.
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A last check after the deadline; with a timeout of 0 it is the only one and no frame runs.
    return pred();
  }

  /// What CountFramesWhile saw.
  struct Counted {
    int frames = 0;
    bool pendingThroughout = true;  // PENDING held before every frame
    std::chrono::steady_clock::duration took{};
  };
  /// Starts timing, then runs frames (2 ms apart) until DONE holds or TIMEOUTMS passed, checking
  /// PENDING before each: how many frames a connect in progress let run, and for how long.
  template <class D, class P>
  Counted CountFramesUntil(D done, P pending, int timeoutMs = 5000) {
    Counted c;
    auto t0 = std::chrono::steady_clock::now();
    while (!done() && std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(timeoutMs)) {
      c.pendingThroughout = c.pendingThroughout && pending();
      Frame();
      ++c.frames;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    c.took = std::chrono::steady_clock::now() - t0;
    return c;
  }

  std::string LogText() const {
    std::ifstream in(logPath);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  /// LINE was logged as a whole line.
  bool Logged(const std::string& line) const {
    // The added newline lets the first line of the file match too. A line still lacking its own
    // newline does not count.
    std::string t = "\n" + LogText();
    return t.find("\n" + line + "\n") != std::string::npos;
  }
  bool ConsoleHas(const std::string& line) const {
    // Compares whole entries, so part of a console line is not enough.
    for (const std::string& l : Console::loglist)
      if (l == line) return true;
    return false;
  }
};
