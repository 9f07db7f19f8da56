#include "game/content/CLoader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/assets/Pack.h"
#include "engine/runtime/FrameLoop.h"
#include "engine/core/Routine.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/io/Resources.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/state/Config.h"
#include "game/core/Console.h"
#include "game/core/Loader.h"
#include "game/menus/GUIMain.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/PackMaker.h"

using testing_support::HttpPeer;
using testing_support::PackMaker;

namespace {

struct Broadcasts : engine::Component {
  int loadEnd = 0, loadMap = 0;
  void LoadEnd() override { ++loadEnd; }
  void LoadMap() override { ++loadMap; }
};

std::vector<uint8_t> Scrambled(std::vector<uint8_t> b) {
  PackScramble::SwapPairs(b.data(), b.size());
  return b;
}

// A start-up-like pack: texture "same" of COLOR plus one asset of every other kind named after it.
std::vector<uint8_t> KindsPack(const std::string& name, glm::u8vec4 color) {
  PackMaker p(name);
  p.Texture("same", color).Texture("t_" + name, color).Sprite("s_" + name, "t_" + name, {0, 0, 2, 2});
  p.Material("same", R"({"mainTexture":"same"})");
  p.Template(testing_support::CubeTemplate("same", "same"));
  p.Template(testing_support::CubeTemplate("o_" + name, "same"));
  std::vector<uint8_t> ttf = {0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
  ttf.resize(12 + 16, 0);  // one table record of length 0
  p.Font("f_" + name, ttf);
  return Scrambled(p.Zip());
}

// The loader's world: the queue driver and a broadcast counter on one object, a frame loop.
struct LoaderFixture : ::testing::Test {
  engine::Platform platform;
  engine::FrameLoop loop{platform};
  Broadcasts* seen = nullptr;

  void SetUp() override {
    game::DefineSettings();
    engine::Settings::ResetAll();
    engine::Settings::Set("content.startup", "none");
    engine::GameObject* o = engine::GameObject::Create("Main");
    o->AddComponent<Loader>();
    seen = o->AddComponent<Broadcasts>();
    engine::Scene::DontDestroyOnLoad(o);
  }
  void TearDown() override {
    engine::Routines::Clear();
    engine::Scene::Clear();
    engine::Resources::ClearMemory();
    engine::Time::Reset();
    CLoader::ResetStatics();
    Loader::ResetStatics();
    Console::ResetStatics();
    GUIMain::ResetStatics();  // a failed map goes back to the menu, which builds its backdrop
    engine::Settings::ResetAll();
  }

  void Queue(std::vector<std::string> names, bool crypted = true) {
    CLoader::LoadList.clear();
    for (auto& n : names) CLoader::LoadList.push_back({n, false, false, CLoader::gv, 1, crypted});
    CLoader::maxcontentcount = static_cast<int32_t>(CLoader::LoadList.size());
  }

  // Runs frames until the queue has drained and no pack is loading (at most 20 s).
  void Drain() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    loop.RunFrame(1 / 60.0f);
    while ((!CLoader::LoadList.empty() || CLoader::inDownload) && std::chrono::steady_clock::now() < until) {
      loop.RunFrame(1 / 60.0f);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(CLoader::LoadList.empty() && !CLoader::inDownload) << "queue did not drain";
  }

  static void Builtin(const std::string& name, std::vector<uint8_t> bytes) {
    engine::Resources::Add("internal/android/" + name, std::move(bytes));
  }
};

}  // namespace

// Odd and even lengths and a buffer shorter than the header.
TEST(CLoaderUnLoad, SwapsPairsAfterTheHeaderOnly) {
  const size_t H = CLoader::HEADER_SKIP;
  for (size_t len : {H - 1, H, H + 1, H + 2, size_t{130}, size_t{131}, size_t{1000}, size_t{1001}}) {
    std::vector<uint8_t> orig(len);
    for (size_t i = 0; i < len; ++i) orig[i] = static_cast<uint8_t>(i * 31 + 7);
    std::vector<uint8_t> d = orig;
    bool ok = CLoader::UnLoad(d);
    if (len < H) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(d, orig);
      continue;
    }
    EXPECT_TRUE(ok) << len;
    for (size_t i = 0; i < H; ++i) ASSERT_EQ(d[i], orig[i]) << len;
    for (size_t i = H; i + 1 < len; i += 2) {
      ASSERT_EQ(d[i], orig[i + 1]) << len << " at " << i;
      ASSERT_EQ(d[i + 1], orig[i]) << len << " at " << i;
    }
    if ((len - H) % 2) {
      EXPECT_EQ(d.back(), orig.back()) << len;
    }
    CLoader::UnLoad(d);
    EXPECT_EQ(d, orig) << "twice restores, " << len;
  }
}

TEST_F(LoaderFixture, LookupsFindTheAssetOfThePackLoadedFirst) {
  Builtin("p1", KindsPack("p1", {255, 0, 0, 255}));
  Builtin("p2", KindsPack("p2", {0, 0, 255, 255}));
  Queue({"p1", "p2"});
  Drain();
  EXPECT_EQ(seen->loadEnd, 1);
  EXPECT_TRUE(CLoader::failed.empty());
  auto t = CLoader::LoadTexture("same");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetPixel(0, 0), glm::u8vec4(255, 0, 0, 255));
  EXPECT_EQ(CLoader::textureList.size(), 4u);  // names may repeat; all are kept in load order
  EXPECT_EQ(CLoader::LoadMaterial("same")->mainTexture, t);
  EXPECT_EQ(CLoader::LoadGameObject("same")->nodes[0].materials[0], CLoader::LoadMaterial("same"));
  EXPECT_TRUE(CLoader::LoadGameObject("o_p2"));
  EXPECT_TRUE(CLoader::LoadSprite("s_p2"));
  EXPECT_TRUE(CLoader::LoadFont("f_p1"));
  EXPECT_FALSE(CLoader::LoadTexture("Same"));  // exact names only
  EXPECT_FALSE(CLoader::LoadAudio("same"));
  EXPECT_FLOAT_EQ(Loader::progress, 1.0f);
}

// The start-up queue runs its frames back to back but keeps its frame waits: per pack one after
// the memory collection and one after each of the six asset kinds, and the next pack starts in
// the frame after. A map load stays paced.
TEST_F(LoaderFixture, TheStartupQueueRunsUnpacedAndKeepsItsFrameWaits) {
  Builtin("p1", KindsPack("p1", {255, 0, 0, 255}));
  Builtin("p2", KindsPack("p2", {0, 0, 255, 255}));
  Queue({"p1", "p2"});
  // A frame waits for the pack worker however long a loaded machine takes, so the count below is
  // of the loader's own frame waits only.
  CLoader::unpacedWait = 60;
  int frames = 0, unpaced = 0;
  while (seen->loadEnd == 0 && frames < 200) {
    loop.RunFrame(1 / 60.0f);
    ++frames;
    unpaced += engine::Application::runUnpaced ? 1 : 0;
  }
  EXPECT_EQ(seen->loadEnd, 1);
  EXPECT_EQ(frames, 2 * 8) << "each pack: collect, open and textures, five kinds, end; the next starts after";
  EXPECT_EQ(unpaced, frames);
  loop.RunFrame(1 / 60.0f);
  EXPECT_FALSE(engine::Application::runUnpaced) << "paced again once the queue is done";

  engine::ObjectTemplate scene = testing_support::CubeTemplate("map6", "m");
  PackMaker map("map6_v0");
  map.Material("m", "{}").Scene(scene);
  Builtin("map6_v0", map.Zip());
  CLoader::LoadLevel("map6", "v0");
  for (int i = 0; i < 3; ++i) {
    loop.RunFrame(1 / 60.0f);
    EXPECT_FALSE(engine::Application::runUnpaced) << "a map loads while a match runs: paced";
  }
}

TEST_F(LoaderFixture, ABuiltInCopyIsNeverRequested) {
  HttpPeer peer;
  peer.Set("/data/p2.webp", KindsPack("p2", {0, 255, 0, 255}));
  CLoader::host = peer.base();
  Builtin("p1", KindsPack("p1", {255, 0, 0, 255}));
  Queue({"p1", "p2"});
  Drain();
  EXPECT_EQ(peer.requests(), std::vector<std::string>{"/data/p2.webp"});
  EXPECT_TRUE(CLoader::LoadTexture("t_p2"));
  EXPECT_TRUE(CLoader::failed.empty());
}

// Each bad pack is skipped on its own; the queue finishes with LoadEnd and names every failure,
// in the log and on the console.
TEST_F(LoaderFixture, EachFailureSkipsOnlyItsPack) {
  HttpPeer peer;
  CLoader::host = peer.base();
  peer.Set("/data/cut.webp", KindsPack("cut", {1, 1, 1, 255}), HttpPeer::Mode::Truncate);
  peer.Set("/data/good.webp", KindsPack("good", {2, 2, 2, 255}));
  peer.Set("/data/corrupt.webp", Scrambled(PackMaker::Bytes(std::string(500, 'x'))));
  peer.Set("/data/short.webp", PackMaker::Bytes("PK short"));
  // An archive whose directory claims an entry of 64 MiB: over the per-entry bound.
  std::vector<uint8_t> big = PackMaker("big").Texture("t", {0, 0, 0, 255}).Zip();
  for (size_t i = 0; i + 4 <= big.size(); ++i) {
    if (big[i] == 'P' && big[i + 1] == 'K' && big[i + 2] == 1 && big[i + 3] == 2) big[i + 24 + 3] = 4;
  }
  peer.Set("/data/big.webp", Scrambled(big));
  Queue({"missing", "cut", "good", "corrupt", "short", "big"});
  Drain();
  EXPECT_EQ(seen->loadEnd, 1);
  EXPECT_EQ(CLoader::failed, (std::vector<std::string>{"missing", "cut", "corrupt", "short", "big"}));
  EXPECT_TRUE(CLoader::LoadTexture("t_good"));
  EXPECT_TRUE(CLoader::proceed);
  ASSERT_FALSE(Console::loglist.empty());
  EXPECT_EQ(Console::loglist.back(), "CLoader - packs failed to load: missing, cut, corrupt, short, big");
  // Every pack was asked for once, in queue order.
  EXPECT_EQ(peer.requests(), (std::vector<std::string>{"/data/missing.webp", "/data/cut.webp", "/data/good.webp",
                                                        "/data/corrupt.webp", "/data/short.webp", "/data/big.webp"}));
}

TEST_F(LoaderFixture, ARefusedConnectionSkipsThePack) {
  CLoader::host = "http://127.0.0.1:" + std::to_string(testing_support::ClosedPort());
  Builtin("p2", KindsPack("p2", {0, 0, 255, 255}));
  Queue({"p1", "p2"});
  Drain();
  EXPECT_EQ(CLoader::failed, std::vector<std::string>{"p1"});
  EXPECT_EQ(seen->loadEnd, 1);
  EXPECT_TRUE(CLoader::LoadTexture("t_p2"));
}

TEST_F(LoaderFixture, ASecondInitBroadcastsAtOnceAndLoadsNothing) {
  CLoader::Init();  // content.startup none: the empty queue ends at once
  EXPECT_EQ(seen->loadEnd, 1);
  EXPECT_TRUE(CLoader::proceed);
  engine::Settings::Set("content.startup", "all");
  CLoader::Init();
  EXPECT_EQ(seen->loadEnd, 2);
  EXPECT_TRUE(CLoader::LoadList.empty());
}

TEST_F(LoaderFixture, AddPackQueuesThe37StartupPacksUnlessNone) {
  engine::Settings::Set("content.startup", "all");
  CLoader::AddPack();
  ASSERT_EQ(CLoader::LoadList.size(), 37u);
  EXPECT_EQ(CLoader::maxcontentcount, 37);
  EXPECT_EQ(CLoader::LoadList.front().name, "weapon_ak47_0");
  EXPECT_EQ(CLoader::LoadList.back().name, "weapontexturepack_tank_0");
  for (const auto& b : CLoader::LoadList) EXPECT_TRUE(b.crypted && !b.dontdestroy && b.version == 5);
  engine::Settings::Set("content.startup", "none");
  CLoader::AddPack();
  EXPECT_TRUE(CLoader::LoadList.empty());
}

TEST_F(LoaderFixture, TheMapMap6WithSuffixV0OpensTheSceneMap6) {
  engine::ObjectTemplate scene = testing_support::CubeTemplate("map6", "mat_CON_concrete");
  scene.nodes[0].name = "map";
  engine::TemplateNode cap;
  cap.name = "capture";
  cap.parent = 0;
  scene.nodes.push_back(cap);
  PackMaker p("map6_v0");
  p.Material("mat_CON_concrete", "{}").Scene(scene);
  Builtin("map6_v0", p.Zip());  // map packs are not scrambled
  CLoader::LoadLevel("map6", CLoader::map_version);
  EXPECT_TRUE(CLoader::loadmap);
  ASSERT_EQ(CLoader::LoadList.size(), 1u);
  EXPECT_EQ(CLoader::LoadList[0].name, "map6_v0");
  EXPECT_TRUE(CLoader::LoadList[0].dontdestroy);
  EXPECT_FALSE(CLoader::LoadList[0].crypted);
  CLoader::Init();  // registers the map scene builder (as boot does); the queue stays
  CLoader::LoadLevel("map6", "v0");
  Drain();
  EXPECT_EQ(seen->loadMap, 1);
  EXPECT_FALSE(CLoader::loadmap);
  EXPECT_EQ(engine::Scene::CurrentName(), "map6");
  engine::GameObject* map = engine::GameObject::FindRoot("map");
  ASSERT_TRUE(map);
  EXPECT_TRUE(map->transform.Find("capture"));
  ASSERT_TRUE(CLoader::mapBundle);
  EXPECT_TRUE(CLoader::gameobjectList.empty());  // a map pack adds nothing to the lists
  // Leaving the match releases the pack and its scene.
  std::weak_ptr<engine::ObjectTemplate> tmpl = CLoader::mapBundle->scene;
  CLoader::ReleaseMap();
  EXPECT_FALSE(CLoader::mapBundle);
  EXPECT_EQ(engine::Scene::CurrentName(), "null");
  engine::Scene::CollectDestroyed();
  EXPECT_FALSE(engine::GameObject::FindRoot("map"));
  EXPECT_TRUE(tmpl.expired());
  EXPECT_TRUE(engine::GameObject::FindRoot("Main"));
}

TEST_F(LoaderFixture, AMapThatFailsToLoadReturnsToTheMenu) {
  HttpPeer peer;  // answers 404 for every pack
  CLoader::host = peer.base();
  engine::Settings::Set("content.builtin", "0");
  CLoader::LoadLevel("map3", "v0");
  Drain();
  EXPECT_EQ(seen->loadMap, 0);
  EXPECT_FALSE(CLoader::loadmap);
  EXPECT_EQ(CLoader::failed, std::vector<std::string>{"map3_v0"});
  auto has = [](const std::string& line) {
    return std::find(Console::loglist.begin(), Console::loglist.end(), line) != Console::loglist.end();
  };
  EXPECT_TRUE(has("map map3_v0 could not be loaded"));
  EXPECT_TRUE(has("dropmenu")) << "the match is left through the console's dropmenu";
}

TEST_F(LoaderFixture, AMapNameThatIsNoPlainNameIsRefused) {
  HttpPeer peer;
  CLoader::host = peer.base();
  CLoader::LoadLevel("../../etc/passwd", "v0");
  Drain();
  EXPECT_EQ(seen->loadMap, 0);
  EXPECT_TRUE(peer.requests().empty());
  EXPECT_EQ(CLoader::failed.size(), 1u);
}
