/*
 * Checks how scene objects are found, switched on and off, destroyed and replaced by a scene load,
 * and in what order a frame calls their components. Components append a line to a shared log at
 * each callback, and the tests compare the whole log, so an extra, missing or misplaced call
 * fails. Destroying works in two stages: an object drops out of lookups and handles at once, and
 * Scene::CollectDestroyed finishes the job later. The last tests cover Euler angles and routines,
 * which are advanced here by calling Routines::Tick directly.
 */
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include "engine/runtime/FrameLoop.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

// The log is borrowed, not owned, and must outlive the component. The fixture's log does, because
// TearDown clears the scene while the fixture still exists.
struct Recorder : Component {
  std::vector<std::string>* log;
  std::string tag;
  Recorder(std::vector<std::string>* l, std::string t) : log(l), tag(std::move(t)) {}
  void Awake() override { log->push_back(tag + ".Awake"); }
  void Start() override { log->push_back(tag + ".Start"); }
  void OnEnable() override { log->push_back(tag + ".OnEnable"); }
  void OnDisable() override { log->push_back(tag + ".OnDisable"); }
  void Update() override { log->push_back(tag + ".Update"); }
  void LoadEnd() override { log->push_back(tag + ".LoadEnd"); }
};

// Routines, the scene and the clock are static state that would otherwise carry over into the next
// test.
struct SceneFixture : ::testing::Test {
  std::vector<std::string> log;
  void TearDown() override {
    Routines::Clear();
    Scene::Clear();
    Time::Reset();
  }
};

}  // namespace

TEST_F(SceneFixture, FindByNameAndPathSkipsInactiveAndDestroyed) {
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b", a);
  GameObject* c = GameObject::Create("c", b);
  EXPECT_EQ(GameObject::Find("a/b/c"), c);
  EXPECT_EQ(a->transform.Find("b/c"), &c->transform);
  EXPECT_EQ(a->transform.Find("b/x"), nullptr);
  // Only the parent is switched off. The child counts as inactive through it and can no longer be
  // found by name.
  b->SetActive(false);
  EXPECT_EQ(GameObject::Find("c"), nullptr);
  EXPECT_FALSE(c->activeInHierarchy());
  // Switched on again first, so that the failed lookup below is due to the destruction and not to
  // inactivity. Destroying b takes its child c along, and a loses b from its children without
  // waiting for CollectDestroyed.
  b->SetActive(true);
  GameObject::Destroy(b);
  EXPECT_EQ(a->transform.childCount(), 0);
  EXPECT_EQ(GameObject::Find("c"), nullptr);
}

TEST_F(SceneFixture, BroadcastReachesActiveObjectsAndTheirChildrenOnly) {
  GameObject* a = GameObject::Create("a");
  GameObject::Create("child", a)->AddComponent<Recorder>(&log, "child");
  GameObject* off = GameObject::Create("off");
  off->AddComponent<Recorder>(&log, "off");
  off->SetActive(false);
  // Adding the components and switching one off has already written to the log. Emptying it leaves
  // only what the broadcast causes.
  log.clear();
  Scene::Broadcast([](Component& c) { c.LoadEnd(); });
  EXPECT_EQ(log, std::vector<std::string>{"child.LoadEnd"});
}

TEST_F(SceneFixture, LifeCycleOrderAndActivation) {
  Platform p;
  FrameLoop loop(p);
  GameObject* o = GameObject::Create("o");
  o->AddComponent<Recorder>(&log, "r");
  loop.RunFrame(0.016f);
  o->SetActive(false);
  // The frame run while the object is inactive adds nothing, so OnDisable is followed directly by
  // OnEnable. Switching it on again does not repeat Awake.
  loop.RunFrame(0.016f);
  o->SetActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.Update", "r.OnDisable",
                                           "r.OnEnable"}));
}

// The frame's order is what the game relies on: received messages first, then the fixed steps
// (components, then the hooks), then the per-frame steps, the cameras and the GUI.
TEST_F(SceneFixture, AFrameReceivesSimulatesThenDraws) {
  struct Steps : Component {
    std::vector<std::string>* log;
    explicit Steps(std::vector<std::string>* l) : log(l) {}
    void EarlyUpdate() override { log->push_back("early"); }
    void FixedUpdate() override { log->push_back("fixed"); }
    void Update() override { log->push_back("update"); }
    void LateUpdate() override { log->push_back("late"); }
    void OnGUI() override { log->push_back("gui"); }
  };
  Platform p;
  FrameLoop loop(p);
  loop.AddFixedStepHook([&](float) { log.push_back("hook1"); });
  loop.AddFixedStepHook([&](float) { log.push_back("hook2"); });
  GameObject::Create("o")->AddComponent<Steps>(&log);
  // Two and a half fixed steps of time give two whole steps, and the remaining half runs none.
  // Within each step the hooks follow the components in the order they were added, while the other
  // callbacks run once per frame.
  loop.RunFrame(Time::fixedDeltaTime * 2.5f);
  EXPECT_EQ(log, (std::vector<std::string>{"early", "fixed", "hook1", "hook2", "fixed", "hook1", "hook2", "update",
                                           "late", "gui"}));
}

TEST_F(SceneFixture, HandlesLetGoOfDestroyedAndUnloadedObjects) {
  GameObject* keep = GameObject::Create("keep");
  GameObject* child = GameObject::Create("child", GameObject::Create("parent"));
  GameObject* gone = GameObject::Create("gone");
  ObjectHandle hKeep = keep->handle(), hChild = child->handle(), hGone = gone->handle();
  Scene::DontDestroyOnLoad(keep);
  EXPECT_EQ(hChild.get(), child);
  GameObject::Destroy(gone);
  EXPECT_EQ(hGone.get(), nullptr) << "destroyed: gone at once, before it is deleted";
  Scene::CollectDestroyed();
  // A new object may be given the memory the old one had. The stale handle must still resolve to
  // nothing rather than to this object.
  GameObject* next = GameObject::Create("next");
  EXPECT_NE(next->id(), hGone.id()) << "numbers are never reused";
  EXPECT_EQ(hGone.get(), nullptr);
  // This builder accepts the name but creates nothing, so the checks after the load see only the
  // effect of unloading.
  Scene::AddBuilder([](const std::string& n) { return n == "empty"; });
  Scene::Load("empty");
  Scene::CollectDestroyed();
  EXPECT_FALSE(hChild) << "unloaded with its scene";
  EXPECT_EQ(hKeep.get(), keep);
  EXPECT_FALSE(ObjectHandle());
}

TEST_F(SceneFixture, LoadDestroysAllButSurvivors) {
  GameObject* keep = GameObject::Create("keep");
  GameObject* kid = GameObject::Create("kid", keep);
  GameObject::Create("drop");
  // The mark is put on the child, yet its root "keep" is what must survive: an object is kept
  // together with the parent it hangs from.
  Scene::DontDestroyOnLoad(kid);
  // A builder returns false for a name it does not know. Load reports failure when no builder
  // accepts the name, as for "nowhere" below.
  Scene::AddBuilder([](const std::string& n) {
    if (n != "arena") return false;
    GameObject::Create("map");
    return true;
  });
  EXPECT_TRUE(Scene::Load("arena"));
  Scene::CollectDestroyed();
  EXPECT_NE(GameObject::FindRoot("keep"), nullptr);
  EXPECT_EQ(GameObject::FindRoot("drop"), nullptr);
  EXPECT_NE(GameObject::FindRoot("map"), nullptr);
  EXPECT_FALSE(Scene::Load("nowhere"));
}

TEST_F(SceneFixture, EulerRoundTripAndAxes) {
  for (glm::vec3 e : {glm::vec3(10, 20, 30), glm::vec3(270, 90, 0), glm::vec3(0, 359, 45), glm::vec3(80, 200, 300)}) {
    glm::vec3 back = Transform::ToEuler(Transform::Euler(e));
    // Different angles can describe the same rotation, so the rotations are compared and not the
    // numbers. A quaternion and its negative are also the same rotation, hence the absolute value
    // of the dot product.
    glm::quat q1 = Transform::Euler(e), q2 = Transform::Euler(back);
    EXPECT_NEAR(std::abs(glm::dot(q1, q2)), 1.0f, 1e-4f) << e.x << "," << e.y << "," << e.z;
  }
  glm::vec3 f = Transform::Euler({0, 90, 0}) * glm::vec3(0, 0, 1);
  EXPECT_NEAR(f.x, 1.0f, 1e-5f);  // yaw +90 turns forward (+Z) to the right (+X)
  glm::vec3 d = Transform::Euler({90, 0, 0}) * glm::vec3(0, 0, 1);
  EXPECT_NEAR(d.y, -1.0f, 1e-5f);  // pitch +90 looks down
}

namespace {
// Never finishes by itself, so it has to be stopped through its owner. The count goes up before
// each wait, making it one for the start plus one for each resume.
Routine Counter(int* n) {
  for (;;) {
    ++*n;
    co_await NextFrame{};
  }
}
// The lambda holds the pointer, not the value, so each check sees the flag as it is then. Once
// done is set the routine ends and no longer counts as running.
Routine WaitFlag(bool* flag, int* done) {
  co_await WaitUntil{[flag] { return *flag; }};
  *done = 1;
}
}  // namespace

TEST_F(SceneFixture, RoutinesResumeOncePerFrameAndStopWithOwner) {
  int n = 0, done = 0;
  bool flag = false;
  // Only the address is used, as the key that StopAll looks for. The value is never read, so it
  // needs no initialising.
  int owner;
  Routines::Start(Counter(&n), &owner);
  EXPECT_EQ(n, 1) << "runs at once up to its first wait";
  Routines::Start(WaitFlag(&flag, &done));
  Routines::Tick();
  EXPECT_EQ(n, 1) << "the tick of the frame it started in does not resume it: its wait is a frame";
  Routines::Tick();
  Routines::Tick();
  // One from the start, none from the first tick and one from each of the next two.
  EXPECT_EQ(n, 3);
  EXPECT_EQ(done, 0);
  flag = true;
  Routines::Tick();
  EXPECT_EQ(done, 1);
  Routines::StopAll(&owner);
  Routines::Tick();
  // The tick that let WaitFlag finish also raised n to 4, and the one after StopAll leaves it
  // there. The count of zero needs both endings: Counter stopped by its owner, and WaitFlag,
  // started without one, run to its end.
  EXPECT_EQ(n, 4);
  EXPECT_EQ(Routines::Count(), 0u);
}
