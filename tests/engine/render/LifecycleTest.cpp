// The application's lifecycle through the window platform under the offscreen video driver: the
// window minimised or hidden (on a phone or in a browser: the app or page sent to the background)
// and brought back reach every component once each way, as OnApplicationPause.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/render/WindowPlatform.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

struct PauseRecorder : Component {
  explicit PauseRecorder(std::vector<bool>* seen) : seen_(seen) {}
  void OnApplicationPause(bool paused) override { seen_->push_back(paused); }
  std::vector<bool>* seen_;
};

void PushWindowEvent(SDL_WindowEventID what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  SDL_PushEvent(&e);
}

}  // namespace

TEST(Lifecycle, HidingAndShowingTheWindowPausesAndResumesEveryComponentOnceEachWay) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  WindowOptions o;
  o.width = 320;
  o.height = 180;
  std::unique_ptr<Platform> p = CreateWindowPlatform(o);
  ASSERT_TRUE(p) << "the offscreen driver gives a GLES 3 context";
  std::vector<bool> seen;
  GameObject::Create("root")->AddComponent<PauseRecorder>(&seen);
  GameObject::Create("child", GameObject::Create("parent"))->AddComponent<PauseRecorder>(&seen);

  struct Step {
    std::vector<SDL_WindowEventID> events;
    std::vector<bool> expected;  // what each of the two components hears
    const char* what;
  } steps[] = {
      {{SDL_WINDOWEVENT_MINIMIZED}, {true, true}, "a desktop window minimised"},
      {{SDL_WINDOWEVENT_HIDDEN}, {}, "hidden while already paused: nothing more"},
      {{SDL_WINDOWEVENT_RESTORED}, {false, false}, "restored"},
      {{SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_SHOWN}, {}, "already running: nothing more"},
      {{SDL_WINDOWEVENT_HIDDEN}, {true, true}, "a page or app hidden"},
      {{SDL_WINDOWEVENT_SHOWN}, {false, false}, "shown again"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    seen.clear();
    for (SDL_WindowEventID e : s.events) PushWindowEvent(e);
    EXPECT_TRUE(p->PollEvents());
    EXPECT_EQ(seen, s.expected);
  }
  Scene::Clear();
}
