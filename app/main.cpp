// The client: command line, start scene and frame loop.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "engine/core/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Settings.h"
#include "game/core/Config.h"
#include "game/core/Game.h"
#include "game/core/Main.h"

int main(int argc, char** argv) {
  game::DefineSettings();

  CLI::App app{"Voltrane: a first-person team shooter client"};
  bool headless = false;
  std::vector<std::string> sets, execs, hostCalls;
  long frames = 0;
  double seconds = 0;
  std::string logFile, screenshot, size;
  app.add_flag("--headless", headless, "no window: null renderer, silent audio, the same frame loop");
  app.add_option("--set", sets, "set a setting, NAME=VALUE (repeatable; settings listed below)");
  app.add_option("--exec", execs, "console command to run after LoadEnd (repeatable, in order)");
  app.add_option("--host-call", hostCalls, "host entry point NAME[=VALUE] to call after LoadEnd (repeatable)");
  app.add_option("--frames", frames, "exit 0 after N frames");
  app.add_option("--seconds", seconds, "exit 0 after S real seconds");
  app.add_option("--log", logFile, "append every log and console line to FILE");
  app.add_option("--screenshot", screenshot, "FRAME:FILE: save a PNG of that frame");
  app.add_option("--size", size, "window size WxH");

  std::string footer = "Settings (--set NAME=VALUE):\n";
  for (const auto& e : engine::Settings::All()) {
    std::string def = std::visit([](auto&& v) { return fmt::format("{}", v); }, e.defaultValue);
    footer += fmt::format("  {:<18} {} (default: {})\n", e.name, e.help, def.empty() ? "empty" : def);
  }
  app.footer(footer);
  CLI11_PARSE(app, argc, argv);

  for (const auto& s : sets) {
    std::string err = engine::Settings::SetFromText(s);
    if (!err.empty()) {
      fmt::print(stderr, "voltrane: --set: {}\n", err);
      return 2;
    }
  }
  if (!logFile.empty() && !engine::log::OpenFile(logFile)) return 2;

  Main::pendingExec = execs;
  Main::pendingHostCalls = hostCalls;

  engine::Platform platform;
  engine::FrameLoop loop(platform);
  game::Boot();
  loop.Run(frames, seconds);
  game::Shutdown();
  engine::log::CloseFile();
  return 0;
}
