// The client: command line, start scene and frame loop.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "engine/audio/Audio.h"
#include "engine/runtime/FrameLoop.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Crash.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Platform.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/input/InputScript.h"
#include "engine/render/WindowPlatform.h"
#include "game/content/CLoader.h"
#include "game/state/Config.h"
#include "game/core/Game.h"
#include "game/core/Main.h"
#include "game/net/Demo.h"

namespace {

// A whole number > 0 that is all of TEXT.
bool Positive(std::string_view text, long& out) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size() && out > 0;
}

// "NUMBER" SEP "REST" with a positive NUMBER and a non-empty REST.
bool SplitNumber(const std::string& text, char sep, long& number, std::string& rest) {
  size_t at = text.find(sep);
  if (at == std::string::npos || !Positive(std::string_view(text).substr(0, at), number)) return false;
  rest = text.substr(at + 1);
  return !rest.empty();
}

// Every refusal of the command line: one line on stderr, status 2, nothing run.
int Refuse(std::string what) { return engine::RefuseCommandLine("voltrane", std::move(what)); }

// Why FILE cannot be written as a new file, or empty: its folder must exist and be writable, and
// FILE must not be a folder.
std::string Unwritable(const std::string& file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p(file);
  fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
  if (!fs::is_directory(dir, ec)) return "no folder " + dir.string();
  if (fs::is_directory(p, ec)) return file + " is a folder";
  if (::access(dir.c_str(), W_OK) != 0) return "folder " + dir.string() + " is not writable";
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  game::DefineSettings();

  CLI::App app{"Voltrane: a first-person team shooter client"};

  engine::AddVersionFlag(app, "voltrane");
  bool headless = false;
  std::vector<std::string> sets, execs, hostCalls;
  long frames = 0;
  double seconds = 0;
  std::string logFile, size;
  std::vector<std::string> screenshots, inputs;
  app.add_flag("--headless", headless, "no window: null renderer, silent audio, the same frame loop");
  app.add_option("--set", sets, "set a setting, NAME=VALUE (repeatable; settings listed below)");
  app.add_option("--exec", execs, "console command to run after LoadEnd (repeatable, in order)");
  app.add_option("--host-call", hostCalls, "host entry point NAME[=VALUE] to call after LoadEnd (repeatable)");
  app.add_option("--frames", frames, "exit 0 after N frames")->check(engine::NotNegative());
  app.add_option("--seconds", seconds, "exit 0 after S real seconds")->check(engine::NotNegative());
  app.add_option("--log", logFile, "append every log and console line to FILE");
  app.add_option("--screenshot", screenshots, "FRAME:FILE: save a PNG of that frame (repeatable)");
  app.add_option("--input", inputs, "FILE: play the input script in FILE from the first frame (repeatable)");
  app.add_option("--size", size, "window size WxH");
  std::string record, demoFile;
  app.add_option("--record", record, "FILE: record the first match into the demo FILE");
  app.add_option("--demo", demoFile, "FILE: play the demo FILE back, then return to the menu");

  std::string footer = "Settings (--set NAME=VALUE):\n";
  for (const auto& e : engine::Settings::All()) {
    std::string def = std::visit([](auto&& v) { return fmt::format("{}", v); }, e.defaultValue);
    footer += fmt::format("  {:<18} {} (default: {})\n", e.name, e.help, def.empty() ? "empty" : def);
  }
  app.footer(footer);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help
    return Refuse(e.what());
  }

  for (const auto& s : sets) {
    std::string err = engine::Settings::SetFromText(s);
    if (!err.empty()) return Refuse("--set: " + err);
  }
  if (!logFile.empty() && !engine::log::OpenFile(logFile)) return Refuse("--log: cannot open " + logFile);
  // The log a player can send, and the crash reports, in the user's state folder.
  const std::string state = engine::paths::UserState();
  engine::log::OpenKept(state + "/voltrane.log");
  if (std::string dir = engine::Settings::GetString("data.dir"); !dir.empty()) engine::Application::SetDataPath(dir);
  engine::Log("{} (data {})", engine::VersionLine("voltrane"), engine::Application::DataPath());
  engine::crash::Install(state, "voltrane");
  engine::crash::ReportPending(state);

  Main::pendingExec = execs;
  if (!record.empty()) {
    if (std::string why = Unwritable(record); !why.empty()) return Refuse("--record: cannot write " + record + ": " + why);
    demo::Recorder::Arm(record);
  }
  if (!demoFile.empty()) {
    demo::File file;
    if (std::string why = demo::Load(demoFile, file); !why.empty()) return Refuse("--demo: " + demoFile + " refused: " + why);
    if (demoFile.find(' ') != std::string::npos) return Refuse("--demo: a path without spaces, got " + demoFile);
    Main::pendingExec.insert(Main::pendingExec.begin(), "demo " + demoFile);
  }
  Main::pendingHostCalls = hostCalls;
  // A hosting page's calls of the entry points run like --host-call, once loading has ended.
  engine::Host::onCall = [](const std::string& name, const std::string& value) {
    Main::pendingHostCalls.push_back(name + "=" + value);
  };

  engine::WindowOptions window;
  window.icon = (std::filesystem::path(engine::Application::DataPath()) / "vt_icon.png").string();
  if (!size.empty()) {
    long w = 0, h = 0;
    std::string hs;
    if (!SplitNumber(size, 'x', w, hs) || !Positive(hs, h) || w > 16384 || h > 16384)
      return Refuse("--size: expected WxH, got " + size);
    window.width = engine::Screen::width = static_cast<int>(w);
    window.height = engine::Screen::height = static_cast<int>(h);
  }
  for (const std::string& s : screenshots) {
    engine::WindowOptions::Screenshot shot;
    if (!SplitNumber(s, ':', shot.frame, shot.file)) return Refuse("--screenshot: expected FRAME:FILE, got " + s);
    if (std::string why = Unwritable(shot.file); !why.empty()) return Refuse("--screenshot: cannot write " + shot.file + ": " + why);
    window.screenshots.push_back(std::move(shot));
  }
  // Scripts are read and checked whole before anything runs, so a typo never half-plays one.
  std::vector<std::pair<std::string, engine::InputScript>> scripts;
  for (const std::string& file : inputs) {
    std::optional<engine::InputScript> script;
    std::string err = engine::InputScripts::Check(file, &script);
    if (!err.empty()) return Refuse("--input: " + err);
    scripts.emplace_back(file, std::move(*script));
  }

  // A headless run never touches the window system or GL: the null platform draws nothing.
  std::unique_ptr<engine::Platform> platform;
  if (!headless) platform = engine::CreateWindowPlatform(window);
  if (!platform) {
    if (!headless) engine::Log("Window - none could be opened; running headless");
    if (!window.screenshots.empty()) engine::Log("Screenshot - none without a window");
    platform = std::make_unique<engine::Platform>();
  }
  // Sound only with a window; a headless run (tests, servers of the tests) stays silent.
  engine::Audio::Open(!platform->Headless());
  // The loop and what its hooks use live on the heap: in a browser, main's frame is given up to
  // the page's event loop when the loop starts, and the frames run on without it.
  auto loop = std::make_unique<engine::FrameLoop>(*platform);
  loop->AddEndOfFrameHook([] { engine::Audio::Update(); });
  // The start-up's length as a player sees it: from the process's start to the first frame shown
  // after the loading screen (end-of-frame hooks run once the frame is presented).
  loop->AddEndOfFrameHook([p = platform.get(), shown = false]() mutable {
    if (shown || !CLoader::proceed || p->Headless()) return;
    shown = true;
    engine::Log("voltrane - first frame after loading shown at {:.3f} s (frame {}, {} drawn)", engine::Time::Now(),
                engine::Time::frameCount, p->FramesPresented());
  });
  game::Boot();
  for (auto& [file, script] : scripts) engine::InputScripts::Start(std::move(script), file);
  loop->Run(frames, seconds);
  // A screenshot that could not be written fails the run; one whose frame never came only warns.
  const std::string failure = platform->Failure();
  if (!failure.empty()) engine::Log("voltrane - run ended: {}", failure);
  if (!platform->Headless())
    for (const auto& shot : window.screenshots)
      if (shot.frame > engine::Time::frameCount)
        engine::Log("Screenshot - frame {} never reached ({} frames ran); {} not written", shot.frame, engine::Time::frameCount,
                    shot.file);
  game::Shutdown();
  engine::Audio::Close();
  platform.reset();
  engine::log::CloseFile();
  engine::log::CloseKept();
  if (!failure.empty()) {
    fmt::print(stderr, "voltrane: {}\n", failure);
    return 1;
  }
  return 0;
}
