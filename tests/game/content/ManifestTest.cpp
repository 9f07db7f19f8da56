// The content manifest against the built packs: every asset the game looks up in a pack is
// there after start-up, and the weapon models have the children and clips the weapon code uses.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "engine/assets/Builtin.h"
#include "engine/assets/Decode.h"
#include "engine/assets/Pack.h"
#include "engine/runtime/FrameLoop.h"
#include "engine/core/Platform.h"
#include "engine/core/Routine.h"
#include "engine/core/Settings.h"
#include "engine/io/Resources.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "game/content/CLoader.h"
#include "game/state/Config.h"
#include "game/core/Console.h"
#include "game/core/Loader.h"
#include "tests/support/StartupPacks.h"

namespace {

// One manifest line. The location is either the name of a pack or "builtin:" followed by a path in
// the data folder, and the tests below split the entries on that prefix.
struct Entry {
  std::string name, kind, location;
};

// Expects four fields separated by '|' and keeps the first three. The fourth must be present but
// is dropped, and "a|b|c|" counts as three fields because getline yields nothing after a final
// separator. A file that cannot be opened gives an empty list, which the minimum counts in the
// tests turn into a failure.
std::vector<Entry> ReadManifest() {
  std::ifstream in(std::string(VOLTRANE_SOURCE_DIR) + "/content/assets.manifest");
  std::vector<Entry> out;
  std::string line;
  auto trim = [](std::string s) {
    // Strips spaces only, not tabs. For an all-blank field the first erase empties the string, and
    // the second is then erase(0), since npos + 1 wraps to 0.
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  };
  while (std::getline(in, line)) {
    // The '#' must be in the first column. A line holding only spaces is not skipped and is
    // reported as malformed.
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string part;
    while (std::getline(ss, part, '|')) f.push_back(trim(part));
    if (f.size() == 4) out.push_back({f[0], f[1], f[2]});
    else ADD_FAILURE() << "malformed manifest line: " << line;
  }
  return out;
}

// All 37 start-up packs loaded from the built-in copies of the build, once for the suite.
class StartedContent : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testsupport::LoadStartupPacks("Main");
  }
  static void TearDownTestSuite() { testsupport::UnloadStartupPacks(); }
};

}  // namespace

TEST_F(StartedContent, EveryStartupPackLoaded) {
  // The queue also finishes with proceed set when it had to skip packs, so the list of failures is
  // checked as well.
  EXPECT_TRUE(CLoader::proceed);
  EXPECT_TRUE(CLoader::failed.empty()) << CLoader::failed.size() << " packs failed";
}

TEST_F(StartedContent, EveryPackHeldNameResolves) {
  std::vector<Entry> entries = ReadManifest();
  // Without a minimum, an empty manifest would pass the loop below without checking anything.
  ASSERT_GT(entries.size(), 200u);
  std::set<std::string> packs(CLoader::StartupPacks().begin(), CLoader::StartupPacks().end());
  for (const Entry& e : entries) {
    if (e.location.rfind("builtin:", 0) == 0) continue;
    // Map packs are not in the start-up queue, so each is opened here from its built-in copy. They
    // are stored unscrambled and can go to Pack::Open as read.
    if (e.kind == "scene") {
      auto bytes = engine::Resources::ReadBytes("internal/android/" + e.location);
      ASSERT_TRUE(bytes) << e.location;
      std::string err;
      auto pack = engine::Pack::Open(*bytes, &err);
      ASSERT_TRUE(pack) << e.location << ": " << err;
      ASSERT_TRUE(pack->isScene()) << e.location;
      // The manifest gives the scene's own name, while the pack's carries a suffix: map6_v0 holds
      // map6.
      EXPECT_EQ(CLoader::SceneName(pack->name), e.name);
      const engine::ObjectTemplate& s = *pack->scene;
      EXPECT_EQ(s.nodes[0].name, "map");
      for (const char* child : {"world", "capture", "block", "spawns", "spectator"}) EXPECT_GE(s.FindNode(child), 0) << e.name << " " << child;
      continue;
    }
    // Lookups go by asset name across all loaded packs, so this shows that the location is a
    // start-up pack, not that the asset came from that one.
    EXPECT_TRUE(packs.count(e.location)) << e.name << " lives in an unknown pack " << e.location;
    // A kind with no branch here ends in false, so an entry of a new kind fails until its lookup
    // is added.
    bool found = e.kind == "template" ? CLoader::LoadGameObject(e.name) != nullptr
                 : e.kind == "texture" ? CLoader::LoadTexture(e.name) != nullptr
                 : e.kind == "material" ? CLoader::LoadMaterial(e.name) != nullptr
                 : e.kind == "font"     ? CLoader::LoadFont(e.name) != nullptr
                 : e.kind == "audio"    ? CLoader::LoadAudio(e.name) != nullptr
                                        : false;
    EXPECT_TRUE(found) << e.kind << " " << e.name << " (" << e.location << ")";
  }
}

// Built-in resources are looked up by path in the data folder, never in the packs; each must be
// there after start-up and decode as what the manifest says it is.
TEST_F(StartedContent, EveryBuiltinNameResolves) {
  int builtins = 0;
  for (const Entry& e : ReadManifest()) {
    if (e.location.rfind("builtin:", 0) != 0) continue;
    ++builtins;
    // 8 is the length of "builtin:", so "builtin:prefabs/x" leaves "prefabs/x", which is also
    // asked for as "Prefabs/x" below.
    std::string path = e.location.substr(8);
    auto bytes = engine::Resources::ReadBytes(path);
    if (path.rfind("prefabs/", 0) == 0) {
      // Templates are asked for in both spellings of the folder.
      EXPECT_TRUE(engine::BuiltinAssets::Template("P" + path.substr(1))) << e.name;
    }
    // This has to stop the test, because the decoders below dereference bytes.
    ASSERT_TRUE(bytes) << e.kind << " " << e.name << " is not in the data folder";
    std::string err;
    if (e.kind == "texture") {
      EXPECT_TRUE(engine::DecodeImage(e.name, *bytes, &err)) << e.name << ": " << err;
    } else if (e.kind == "audio") {
      EXPECT_TRUE(engine::DecodeOgg(e.name, *bytes, &err)) << e.name << ": " << err;
    } else if (e.kind == "font") {
      EXPECT_TRUE(engine::DecodeFont(e.name, *bytes, &err)) << e.name << ": " << err;
    } else if (e.kind == "template") {
      EXPECT_TRUE(engine::BuiltinAssets::Template(path)) << e.name;
    } else if (e.kind == "material") {
      EXPECT_TRUE(engine::BuiltinAssets::Material(path)) << e.name;
    } else if (e.kind == "state") {
      // "layer/state" of the animator of the template at PATH.
      auto t = engine::BuiltinAssets::Template(path);
      ASSERT_TRUE(t && t->nodes[0].animator) << e.name << ": no animator on " << path;
      // Splits at the first slash: "a/b" gives layer a and state b. A name without a slash would
      // serve as both.
      std::string layer = e.name.substr(0, e.name.find('/')), state = e.name.substr(e.name.find('/') + 1);
      bool found = false;
      for (const auto& l : t->nodes[0].animator->layers)
        for (const auto& st : l.states) found |= l.name == layer && st.name == state;
      EXPECT_TRUE(found) << e.name;
    } else if (e.kind == "scene") {
      // Scenes are looked up by name instead of path, so the path is compared separately.
      EXPECT_TRUE(engine::BuiltinAssets::Scene(e.name)) << e.name;
      EXPECT_EQ(path, "Scenes/" + e.name);
    } else {
      ADD_FAILURE() << "no check for the built-in kind " << e.kind << " of " << e.name;
    }
  }
  EXPECT_GT(builtins, 150);
}

// The children and clips Shooter, ShowWeapon, the avatars and the pool reach by name.
TEST_F(StartedContent, WeaponModelsHaveTheirChildrenAndClips) {
  // The position in this list is the id tested below, so a name inserted in the middle would shift
  // every exception after it. New names belong at the end.
  const std::vector<std::string> names = {"ak47", "mp5", "spas12", "l96", "colt1911", "grenade", "mine", "tomahawk", "contact", "m4a1",
                                          "kriss", "jackhammer", "vintorez", "asval", "deagle", "mauser98k", "thompson1928a1", "tactical",
                                          "babochka", "kerambit", "shield", "toz34", "hk416", "crossbow", "mpx", "usp", "tec9", "fnscarl", "ppsh"};
  for (size_t id = 0; id < names.size(); ++id) {
    const std::string& n = names[id];
    auto t = CLoader::LoadGameObject("weapon_" + n);
    ASSERT_TRUE(t) << n;
    EXPECT_GE(t->FindNode("BoneCamera"), 0) << n;
    // Grenade, mine, tomahawk and contact: their mesh is called Grenade instead of Gun, and their
    // p_ model has obj.
    bool special = id == 5 || id == 6 || id == 7 || id == 8;
    EXPECT_GE(t->FindNode(special ? "MeshGun/Grenade" : "MeshGun/Gun"), 0) << n;
    if (n != "shield") {
      EXPECT_GE(t->FindNode("MeshGun/Hand"), 0) << n;
    }
    // Adds tactical, babochka, kerambit and shield, which need neither a muzzle flash nor the fire
    // and reload set.
    bool knifeOrSpecial = special || id == 17 || id == 18 || id == 19 || id == 20;
    // toz34 has two flashes in place of the single one.
    if (id == 21) {
      EXPECT_GE(t->FindNode("Gun_bone/MuzzleFlashHigh"), 0);
      EXPECT_GE(t->FindNode("Gun_bone/MuzzleFlashLow"), 0);
    } else if (!knifeOrSpecial) {
      EXPECT_GE(t->FindNode("Gun_bone/MuzzleFlash"), 0) << n;
    }
    // hk416 and mpx have a sight dot, and further down the same two need the zoom clips.
    if (id == 22 || id == 24) {
      EXPECT_GE(t->FindNode("Gun_bone/Dot"), 0) << n;
      EXPECT_GE(t->FindNode("MeshGun/aimdot"), 0) << n;
    }
    if (id == 23) {
      EXPECT_GE(t->FindNode("MeshGun/arrow_bomb"), 0);
      EXPECT_GE(t->FindNode("MeshGun/arrow_strela"), 0);
    }
    for (const auto& node : t->nodes) EXPECT_EQ(node.layer, 1) << n << " " << node.name << ": the weapon camera sees layer 1";
    ASSERT_TRUE(t->nodes[0].animation) << n;
    auto has = [&](const std::string& clip) {
      for (const auto& c : t->nodes[0].animation->clips)
        if (c->name == clip) return true;
      return false;
    };
    EXPECT_TRUE(has("draw")) << n;
    EXPECT_EQ(t->nodes[0].animation->defaultClip, "draw") << n;
    if (!knifeOrSpecial) {
      for (const char* c : {"fire", "reload", "reload1", "idle"}) EXPECT_TRUE(has(c)) << n << " " << c;
    }
    // The three knives need two attack clips; the shield, id 20, is left out.
    if (id >= 17 && id <= 19) {
      EXPECT_TRUE(has("fire") && has("fire1")) << n;
    }
    if (id == 22 || id == 24) {
      for (const char* c : {"zoom", "unzoom", "firezoom"}) EXPECT_TRUE(has(c)) << n << " " << c;
    }
    // The crossbow needs these on top of the plain draw required of every weapon.
    if (id == 23) {
      EXPECT_TRUE(has("draw0") && has("draw1"));
    }

    // The second model of each weapon has its parts directly under the root, without MeshGun or
    // Gun_bone. Here toz34 needs a single MuzzleFlash like the other guns.
    auto p = CLoader::LoadGameObject("p_weapon_" + n);
    ASSERT_TRUE(p) << n;
    if (special) {
      EXPECT_GE(p->FindNode("obj"), 0) << n;
    } else {
      EXPECT_GE(p->FindNode("Gun"), 0) << n;
      if (!knifeOrSpecial) {
        EXPECT_GE(p->FindNode("MuzzleFlash"), 0) << n;
      }
    }
  }
  auto shield = CLoader::LoadGameObject("p_weapon_shield");
  ASSERT_TRUE(shield && shield->nodes[0].animation);
  std::set<std::string> clips;
  for (const auto& c : shield->nodes[0].animation->clips) clips.insert(c->name);
  // Compares the whole set, so an additional clip fails as well as a missing one; order and
  // repeats do not matter.
  EXPECT_EQ(clips, (std::set<std::string>{"base", "draw", "destroy"}));
}
