// Built-in assets by path: one-asset packs for templates, materials and scenes, PNG textures;
// either case of the first letter, decoded once, and a missing or damaged file is only null.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/assets/Builtin.h"
#include "engine/core/Platform.h"
#include "engine/core/Log.h"
#include "engine/io/Resources.h"
#include "tests/support/PackMaker.h"

namespace {

struct BuiltinAssetsTest : ::testing::Test {
  void SetUp() override {
    engine::BuiltinAssets::Clear();
    engine::Resources::ClearMemory();
  }
  void TearDown() override {
    engine::BuiltinAssets::Clear();
    engine::Resources::ClearMemory();
  }
};

std::vector<uint8_t> TemplatePack(const std::string& name) {
  testing_support::PackMaker m(name);
  m.Texture("t", {10, 20, 30, 255}).Material("mat", R"({"shader": "Standard", "mainTexture": "t"})");
  m.Template(testing_support::CubeTemplate("other", "mat")).Template(testing_support::CubeTemplate(name, "mat"));
  return m.Zip();
}

}  // namespace

TEST_F(BuiltinAssetsTest, ATemplateIsTheOneNamedAfterThePathInEitherSpelling) {
  engine::Resources::Add("prefabs/box", TemplatePack("box"));
  auto t = engine::BuiltinAssets::Template("prefabs/box");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->name, "box");
  ASSERT_FALSE(t->nodes.empty());
  ASSERT_EQ(t->nodes[0].materials.size(), 1u);
  EXPECT_EQ(t->nodes[0].materials[0]->name, "mat");
  EXPECT_EQ(engine::BuiltinAssets::Template("prefabs/box"), t) << "decoded once";
  auto other = engine::BuiltinAssets::Template("Prefabs/box");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->name, "box");
}

TEST_F(BuiltinAssetsTest, MaterialsTexturesAndScenes) {
  testing_support::PackMaker mat("Hand");
  mat.Texture("t", {200, 0, 0, 255}).Material("Hand", R"({"shader": "Mobile/Diffuse", "mainTexture": "t"})");
  engine::Resources::Add("Materials/Hand", mat.Zip());
  auto m = engine::BuiltinAssets::Material("Materials/Hand");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->shader, "Mobile/Diffuse");
  ASSERT_TRUE(m->mainTexture);
  EXPECT_EQ(m->mainTexture->GetPixel(0, 0).r, 200);

  auto tex = engine::Texture::Solid("g", 4, 2, {1, 2, 3, 255});
  engine::Resources::Add("Textures/g", engine::EncodePng(*tex));
  auto g = engine::BuiltinAssets::Texture("Textures/g");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->width, 4);
  EXPECT_TRUE(g->mipmaps);

  testing_support::PackMaker scene("yard");
  scene.Texture("t", {1, 1, 1, 255}).Material("mat", R"({"shader": "Standard", "mainTexture": "t"})");
  scene.Scene(testing_support::CubeTemplate("yard", "mat"));
  engine::Resources::Add("Scenes/yard", scene.Zip());
  auto s = engine::BuiltinAssets::Scene("yard");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->nodes[0].name, "yard");
}

// GUI pictures: drawn at their size, one object shared while anyone holds it (a screen and the
// loader drawing the same one decode and upload it once), read again once nobody does.
TEST_F(BuiltinAssetsTest, PicturesAreSharedWhileHeld) {
  engine::Resources::Add("GUI/pic", engine::EncodePng(*engine::Texture::Solid("x", 6, 3, {9, 8, 7, 255})));
  auto a = engine::BuiltinAssets::Image("GUI/pic");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->name, "pic");
  EXPECT_EQ(a->width, 6);
  EXPECT_FALSE(a->mipmaps);
  EXPECT_EQ(a->wrap, engine::Texture::Wrap::Clamp);
  EXPECT_EQ(a->GetPixel(5, 2), glm::u8vec4(9, 8, 7, 255));
  EXPECT_EQ(engine::BuiltinAssets::Image("GUI/pic"), a);
  std::weak_ptr<engine::Texture> old = a;
  a.reset();
  EXPECT_TRUE(old.expired()) << "the cache does not keep a picture alive";
  auto b = engine::BuiltinAssets::Image("GUI/pic");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->GetPixel(0, 0), glm::u8vec4(9, 8, 7, 255));
  EXPECT_FALSE(engine::BuiltinAssets::Image("GUI/none"));
  // The application's own pictures have only their header checked when read: one damaged past
  // it opens with its size, and its pixels are what cannot be had.
  std::vector<uint8_t> cut = engine::EncodePng(*engine::Texture::Solid("c", 64, 64, {1, 2, 3, 255}));
  cut.resize(cut.size() - 20);
  engine::Resources::Add("GUI/cut", cut);
  auto c = engine::BuiltinAssets::Image("GUI/cut");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->width, 64);
  EXPECT_FALSE(c->LoadPixels());
  EXPECT_FALSE(engine::BuiltinAssets::Image("gUI/pic")) << "pictures are read as their path is written";
}

// A missing asset is an ordinary answer (the game asks for sounds some weapons lack) and says
// nothing; a damaged one says so once.
TEST_F(BuiltinAssetsTest, MissingOrDamagedGiveNull) {
  std::vector<std::string> lines;
  int id = engine::log::AddListener([&](std::string_view l) { lines.emplace_back(l); });
  EXPECT_FALSE(engine::BuiltinAssets::Template("prefabs/nothing"));
  EXPECT_FALSE(engine::BuiltinAssets::Audio("Sounds/nothing"));
  EXPECT_FALSE(engine::BuiltinAssets::Scene("nothing"));
  EXPECT_TRUE(lines.empty()) << (lines.empty() ? "" : lines.front());
  engine::Resources::Add("prefabs/bad", std::vector<uint8_t>(100, 7));
  EXPECT_FALSE(engine::BuiltinAssets::Template("prefabs/bad"));
  EXPECT_FALSE(engine::BuiltinAssets::Template("prefabs/bad"));
  engine::Resources::Add("Sounds/bad", std::vector<uint8_t>(100, 7));
  EXPECT_FALSE(engine::BuiltinAssets::Audio("Sounds/bad"));
  engine::Resources::Add("Textures/bad", std::vector<uint8_t>(100, 7));
  EXPECT_FALSE(engine::BuiltinAssets::Texture("Textures/bad"));
  engine::Resources::Add("GUI/bad", std::vector<uint8_t>(100, 7));
  EXPECT_FALSE(engine::BuiltinAssets::Image("GUI/bad"));
  EXPECT_FALSE(engine::BuiltinAssets::Image("GUI/bad"));
  engine::log::RemoveListener(id);
  EXPECT_EQ(lines.size(), 4u) << "one line per damaged asset";
  // A path climbing out of the data folder is refused, not read.
  EXPECT_FALSE(engine::BuiltinAssets::Template("../prefabs/box"));
}

// Clips opened together on a few threads are the ones Audio() would have opened one by one:
// the same lengths, null for a missing one, null and one log line for a damaged one.
TEST_F(BuiltinAssetsTest, ClipsOpenedTogetherAreTheOnesAudioOpens) {
  namespace fs = std::filesystem;
  const fs::path data = fs::path(VOLTRANE_BIN_DIR) / "data";
  engine::Application::SetDataPath(data.string());
  std::vector<std::string> paths = {"Sounds/knife_draw", "Sounds/nothing", "Sounds/bad", "sounds/knife_wall"};
  for (const auto& f : fs::directory_iterator(data / "Sounds" / "w"))
    if (f.path().extension() == ".ogg") paths.push_back("Sounds/w/" + f.path().stem().string());
  ASSERT_GT(paths.size(), 20u) << "enough for helper threads";
  paths.push_back("Sounds/knife_draw");  // asked twice
  engine::Resources::Add("Sounds/bad", testing_support::PackMaker::Bytes("OggS and then nothing of use"));

  std::map<std::string, size_t> alone;  // the length of each clip opened on its own; 0 for none
  for (const std::string& p : paths) {
    engine::AudioClipPtr c = engine::BuiltinAssets::Audio(p);
    alone[p] = c ? c->size() : 0;
  }
  EXPECT_GT(alone["Sounds/knife_draw"], 0u);
  EXPECT_GT(alone["sounds/knife_wall"], 0u) << "either case of the first letter";
  engine::BuiltinAssets::Clear();

  std::vector<std::string> lines;
  int id = engine::log::AddListener([&](std::string_view l) { lines.emplace_back(l); });
  engine::BuiltinAssets::OpenAudio(paths);
  engine::AudioClipPtr draw = engine::BuiltinAssets::Audio("Sounds/knife_draw");
  engine::BuiltinAssets::OpenAudio({"Sounds/knife_draw"});
  EXPECT_EQ(engine::BuiltinAssets::Audio("Sounds/knife_draw"), draw) << "an open clip is not opened again";
  for (const std::string& p : paths) {
    engine::AudioClipPtr c = engine::BuiltinAssets::Audio(p);
    EXPECT_EQ(c ? c->size() : 0, alone[p]) << p;
  }
  engine::log::RemoveListener(id);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("error load sound Sounds/bad"), std::string::npos) << lines[0];
  ASSERT_TRUE(draw);
  EXPECT_TRUE(draw->LoadSamples()) << "a clip opened on a helper thread plays";
  EXPECT_EQ(draw->samples.size(), alone["Sounds/knife_draw"]);
  engine::Application::SetDataPath("");
}
