// The first-person weapons built from the start-up packs: what CreateWeapon hangs on each model,
// how ShowWeapon dresses it (gloves by team, skins), the muzzle flash and the bolt of a shot.
#include <chrono>

#include "engine/anim/Animation.h"
#include "engine/runtime/FrameLoop.h"
#include "engine/core/Platform.h"
#include "engine/core/Routine.h"
#include "engine/core/Settings.h"
#include "engine/io/Resources.h"
#include "game/content/CLoader.h"
#include "game/state/Config.h"
#include "game/core/Console.h"
#include "game/core/Loader.h"
#include "tests/game/weapons/HandlingFixture.h"
#include "tests/support/StartupPacks.h"

namespace {

// Loads the packs once for the whole suite, because every test needs the same models and sounds.
// What a test makes itself goes in TearDown, so the next one starts with a new table and no
// leftover objects.
class WeaponModels : public HandlingFixture {
 protected:
  static void SetUpTestSuite() {
    loader_ = testsupport::LoadStartupPacks("Loader");
    // TearDown loads another scene after each test; without this mark the loader would go with the
    // first of those loads.
    engine::Scene::DontDestroyOnLoad(loader_);
    // Registers a scene that builds nothing: returning true for this name lets the load succeed
    // and leaves an empty world.
    engine::Scene::AddBuilder([](const std::string& n) { return n == "weaponmodels-empty"; });
  }
  static void TearDownTestSuite() { testsupport::UnloadStartupPacks(); }
  // Keeps the packs: only this test's objects and the weapon state go.
  void TearDown() override {
    Controll::lockcursor = false;
    // Weapon models outlive scene loads, so they have to be cleared by hand before the load below
    // removes the rest.
    Shooter::Clear();
    engine::Scene::Load("weaponmodels-empty");  // everything of the test but the packs' loader
    engine::Scene::CollectDestroyed();
    Shooter::ResetStatics();
    Client::ResetStatics();
    PLC::ResetStatics();
    GUIInv::ResetStatics();
    // Destroyed objects go only when collected, so this second pass takes whatever the resets
    // above have let go.
    engine::Scene::CollectDestroyed();
  }
  static inline engine::GameObject* loader_ = nullptr;

  // The path starts below the model's root. A missing child gives null, but the model itself must
  // exist.
  engine::GameObject* Child(Weapon& w, const char* path) {
    engine::Transform* t = w.model()->transform.Find(path);
    return t ? t->gameObject : nullptr;
  }
};

}  // namespace

TEST_F(WeaponModels, EveryWeaponGetsItsModelAndParts) {
  ASSERT_TRUE(CLoader::proceed);
  for (int id = 0; id < kWeaponCount; ++id) {
    SCOPED_TRACE(kWeaponSpecs[static_cast<size_t>(id)].name);
    Weapon& w = *Shooter::Get(id);
    ASSERT_TRUE(w.model());
    // rfind with position 0 is a starts-with test; what follows the weapon's name is left open.
    EXPECT_EQ(w.model()->name.rfind("weapon_" + w.weaponname + "_", 0), 0u);
    EXPECT_FALSE(w.model()->activeSelf()) << "hidden until shown";
    EXPECT_TRUE(w.trBoneCamera);
    EXPECT_TRUE(w.wa);
    EXPECT_TRUE(w.smrGun);
    if (id != 20) {
      EXPECT_TRUE(w.smrHand);
    }
    // Classes 0 to 4 are the firing ones. The assert keeps the lines below from using a missing
    // muzzle.
    const bool fires = w.classid <= 4;
    ASSERT_EQ(w.goMuzzle != nullptr, fires);
    EXPECT_EQ(w.goMuzzle2 != nullptr, id == 21) << "only the double barrel has two flashes";
    if (fires) {
      EXPECT_FALSE(w.goMuzzle->activeSelf());
      EXPECT_NEAR(w.goMuzzle->transform.localScale.x, 0.075f, 1e-6f);
      bool silent = id == 12 || id == 13 || id == 25;
      // Places 0 to 4 hold one template per class and place 5 the silent one, so weapon 12 must
      // match place 5 whatever its class is.
      const auto& t = Shooter::pgoMuzzle[silent ? 5 : static_cast<size_t>(w.classid)];
      EXPECT_EQ(w.goMuzzle->name, t->nodes[0].name);
    }
    if (w.slot == 3) {
      EXPECT_EQ(w.sDraw, Shooter::knife_draw);
    }
    if (w.slot <= 1) {
      EXPECT_TRUE(w.sFire && w.sReload) << "every gun has its shot and reload sounds";
    }
  }
  for (int id : {22, 24}) {
    Weapon& w = *Shooter::Get(id);
    engine::GameObject* anchor = Child(w, "Gun_bone/Dot");
    ASSERT_TRUE(anchor);
    ASSERT_EQ(anchor->transform.childCount(), 1) << "the red dot hangs there";
    EXPECT_NEAR(anchor->transform.GetChild(0)->localScale.x, 0.002f, 1e-6f);
    // The model's own dot mesh is switched off, since the dot hung on the anchor takes its place.
    EXPECT_FALSE(Child(w, "MeshGun/aimdot")->GetComponent<engine::MeshRenderer>()->enabled());
  }
  Weapon& xbow = *Shooter::Get(23);
  ASSERT_TRUE(xbow.goBolt && xbow.smrBolt);
  EXPECT_FALSE(xbow.smrBolt->enabled()) << "shown only while loaded";
  EXPECT_FALSE(Child(xbow, "MeshGun/arrow_bomb")->GetComponent<engine::MeshRenderer>()->enabled());
}

TEST_F(WeaponModels, ModelsOutliveMapLoadsAndGoWithClear) {
  Hold(0);
  // Shown and hidden once, so that weapon 0 has been on the camera rig and off again before the
  // load; the others have stayed hidden.
  Shooter::ShowWeapon(true);
  Shooter::ShowWeapon(false);
  ASSERT_TRUE(engine::Scene::Load("weaponmodels-empty"));
  engine::Scene::CollectDestroyed();
  for (int id = 0; id < kWeaponCount; ++id) EXPECT_TRUE(Shooter::Get(id)->model()) << id;
  std::vector<engine::ObjectHandle> models;
  // Handles turn false once their object is collected, so they can be tested after the clear where
  // raw pointers would dangle.
  for (int id = 0; id < kWeaponCount; ++id) models.push_back(Shooter::Get(id)->go);
  Shooter::Clear();
  engine::Scene::CollectDestroyed();
  for (const auto& h : models) EXPECT_FALSE(h);
  EXPECT_EQ(Shooter::cw, -1);
}

// Leaving a match clears the table and builds it again from what the first build looked up.
TEST_F(WeaponModels, ARebuiltTableHasNewModelsTheSameSoundsAndTheSameRecords) {
  // What one weapon held after the first build. The clips are compared by identity, and keeping
  // them here means an equal pointer cannot be a new clip at a reused address.
  struct Built {
    Weapon* record;
    engine::ObjectHandle model;
    engine::AudioClipPtr fire, draw, reload, single;
  };
  std::vector<Built> first;
  for (int id = 0; id < kWeaponCount; ++id) {
    Weapon& w = *Shooter::Get(id);
    first.push_back({&w, w.go, w.sFire, w.sDraw, w.sReload, w.sReloadSingle});
  }
  // A value no build gives this weapon, so finding 10 afterwards proves that the record was filled
  // in again.
  Shooter::Get(3)->_clip = 99;
  Shooter::Clear();
  engine::Scene::CollectDestroyed();
  Shooter::InitWeapons();
  for (int id = 0; id < kWeaponCount; ++id) {
    SCOPED_TRACE(kWeaponSpecs[static_cast<size_t>(id)].name);
    const Built& b = first[static_cast<size_t>(id)];
    Weapon& w = *Shooter::Get(id);
    EXPECT_EQ(&w, b.record) << "built anew in place";
    EXPECT_FALSE(b.model) << "the old model went with the clear";
    ASSERT_TRUE(w.model());
    EXPECT_TRUE(w.trBoneCamera && w.wa && w.smrGun);
    EXPECT_EQ(w.goMuzzle != nullptr, w.classid <= 4);
    EXPECT_EQ(w.sFire, b.fire);
    EXPECT_EQ(w.sDraw, b.draw);
    EXPECT_EQ(w.sReload, b.reload);
    EXPECT_EQ(w.sReloadSingle, b.single);
  }
  EXPECT_EQ(Shooter::Get(3)->_clip, 10) << "the base values again";

  // A record built under another name takes that weapon's model and sounds.
  Shooter::CreateWeapon(0, "mp5", true, 0, 1, 1.8f);
  Weapon& renamed = *Shooter::Get(0);
  ASSERT_TRUE(renamed.model());
  EXPECT_EQ(renamed.model()->name.rfind("weapon_mp5_", 0), 0u);
  // first[1] holds the sounds of weapon 1, so this match shows that sounds are looked up by name
  // and not by id.
  EXPECT_EQ(renamed.sFire, first[1].fire);
  // Guards the check above, which would prove nothing if both weapons shared one clip.
  EXPECT_NE(renamed.sFire, first[0].fire);
}

TEST_F(WeaponModels, ShowingPutsTheModelOnTheWeaponCameraInTheTeamsGloves) {
  struct Case {
    const char* what;
    int team;  // -1: no roster record
    int set;
  } cases[] = {{"red", 0, 0}, {"blue", 1, 1}, {"no record", -1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.team < 0) {
      // Without a record there is no team to read, and the hands must then wear the same set as
      // for blue.
      PLC::cs->pl[0].reset();
    } else {
      AddPlayer(0, c.team);
    }
    Shooter::cw = -1;
    // Four weapon ids, one for each slot, then a skin for each; 255 means no skin.
    Shooter::SetWeapon(0, 4, 5, 17, 255, 255, 255, 255);
    Shooter::SelectWeapon(0);
    Weapon& w = *Shooter::Get(0);
    EXPECT_TRUE(w.model()->activeSelf());
    EXPECT_EQ(w.model()->transform.parent(), &Shooter::rig.weaponCamera->transform);
    const auto& set = c.set == 0 ? Shooter::matHand0 : Shooter::matHand1;
    ASSERT_FALSE(w.smrHand->materials.empty());
    EXPECT_EQ(w.smrHand->materials[0], set[1]) << "the one-piece hands wear the team's gloves";
    // The block ends 0.1 s before the draw clip does: a clip of 1.0 s would hold fire for 0.9 s.
    EXPECT_NEAR(Shooter::nextattack - engine::Time::time, w.wa->GetClip("draw")->length - 0.1f, 1e-4f)
        << "no shot during the draw";
    Shooter::SelectWeapon(4);
    EXPECT_FALSE(w.model()->activeSelf());
    EXPECT_EQ(w.model()->transform.parent(), nullptr) << "taken off the camera rig";
  }
  // If both sets had the same texture, the glove checks above could not tell the teams apart.
  EXPECT_NE(Shooter::matHand0[1]->mainTexture, Shooter::matHand1[1]->mainTexture);
}

TEST_F(WeaponModels, SkinsAreAppliedOnceRefusedOutsideTheCatalogueAndTakenOff) {
  // A skin of the catalogue whose textures the packs hold, for a weapon with a stock.
  int skinId = -1;
  // Stops at the first place that fits. Empty places give null and are skipped; the second
  // texture, named with a 2 at the end, belongs to the stock.
  for (int i = 0; i < kSkinPlaces && skinId < 0; ++i)
    if (const SkinInv* s = GUIInv::GetSkin(i); s && s->wid < 5 && Shooter::Get(s->wid)->smrButt &&
                                               CLoader::LoadTexture(s->diffuse) && CLoader::LoadTexture(s->diffuse + "2"))
      skinId = i;
  ASSERT_GE(skinId, 0);
  const int wid = GUIInv::GetSkin(skinId)->wid;
  Weapon& w = *Shooter::Get(wid);
  auto gunTexture = [&] { return w.smrGun->material()->mainTexture; };
  ASSERT_EQ(gunTexture(), w.tex);
  // Clears the weapon in hand first, so that selecting the same weapon again really shows it anew.
  // The weapon sits in the first slot, so its skin goes in the first skin place.
  auto show = [&](int skin) {
    Shooter::cw = -1;
    Shooter::SetWeapon(wid, 4, 5, 17, skin, 255, 255, 255);
    Shooter::SelectWeapon(wid);
  };
  show(skinId);
  EXPECT_EQ(gunTexture(), CLoader::LoadTexture(GUIInv::GetSkin(skinId)->diffuse));
  EXPECT_EQ(w.currskinid, skinId);
  EXPECT_EQ(w.smrButt->material()->mainTexture, CLoader::LoadTexture(GUIInv::GetSkin(skinId)->diffuse + "2"));
  // The same skin again is not put on anew (a texture changed meanwhile stays) ...
  auto marker = engine::Texture::Solid("marker", 1, 1, {1, 2, 3, 255});
  w.smrGun->material()->mainTexture = marker;
  show(skinId);
  EXPECT_EQ(gunTexture(), marker);
  // ... until the skins are reset.
  Shooter::ResetWeaponSkins();
  show(skinId);
  EXPECT_EQ(gunTexture(), CLoader::LoadTexture(GUIInv::GetSkin(skinId)->diffuse));
  // A skin id outside the catalogue is refused; no skin gives the model its own textures back.
  for (int bad : {200, 64, -3}) {
    show(bad);
    // The id of the last good skin must stay, because the model still wears it.
    EXPECT_EQ(w.currskinid, skinId) << bad;
  }
  show(255);
  EXPECT_EQ(gunTexture(), w.tex);
  EXPECT_EQ(w.smrButt->material()->mainTexture, w.tex2);
  const int other = wid == 9 ? 0 : 9;
  EXPECT_EQ(Shooter::Get(other)->smrGun->material()->mainTexture, Shooter::Get(other)->tex) << "other weapons untouched";
}

TEST_F(WeaponModels, AShotFlashesTheMuzzleBrieflyAndMissesFlyAFullTracer) {
  struct Case {
    int id;
    float flash;
  } cases[] = {{0, 0.02f}, {13, 0.0667f - 0.01f}, {21, 0.02f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Weapon& w = Hold(c.id);
    // Emptied for each weapon, so that back() further down is the tracer of this shot.
    created.clear();
    Shooter::forceattack = true;
    Tick(0.01f);
    ASSERT_TRUE(w.goMuzzle->activeSelf());
    if (w.goMuzzle2) {
      EXPECT_TRUE(w.goMuzzle2->activeSelf());
    }
    // The model's X axis is followed through the rotation. A roll turns about that same axis and
    // cannot change the result, so the check holds for every roll.
    glm::vec3 along = w.goMuzzle->transform.localRotation * glm::vec3(1, 0, 0);
    EXPECT_NEAR(along.x, -1.0f, 1e-4f) << "the flame's axis turned down the barrel, whatever its roll";
    ASSERT_GE(Made(8), 1u);
    EXPECT_EQ(created.back().iparam, 128) << "nothing hit: the tracer flies its whole way";
    // The flash is checked 5 ms before and 5 ms after its end: for 0.02 s it must be lit at 0.015
    // and dark at 0.025.
    engine::Time::time += c.flash - 0.005f;
    Shooter::UpdateMuzzle();
    EXPECT_TRUE(w.goMuzzle->activeSelf());
    engine::Time::time += 0.01f;
    Shooter::UpdateMuzzle();
    EXPECT_FALSE(w.goMuzzle->activeSelf());
    if (w.goMuzzle2) {
      EXPECT_FALSE(w.goMuzzle2->activeSelf());
    }
    // Lets the wait after this shot run out before the next weapon is taken.
    engine::Time::time += 2.0f;
  }
}

TEST_F(WeaponModels, TheCrossbowShowsItsBoltWhileLoaded) {
  // Gives the shot something to hit, since it is the hit that sends the bolt message checked
  // below.
  tiny::Wall(20.0f);
  Shooter::SetWeapon(23, 4, 5, 17, 255, 255, 255, 255);
  Weapon& w = *Shooter::Get(23);
  w.Refill();
  Shooter::SelectWeapon(23);
  EXPECT_TRUE(w.smrBolt->enabled());
  // Selecting the weapon has blocked fire for the length of the draw; this lifts the block.
  Shooter::nextattack = 0.0f;
  Shooter::forceattack = true;
  Tick(0.01f);
  EXPECT_EQ(w.currclip, 0);
  EXPECT_EQ(Count(gamemsg::Out::bolt), 1u) << "the wall hit leaves the bolt in the world";
  Tick(0.05f);
  EXPECT_FALSE(w.smrBolt->enabled()) << "gone just after the shot";
  // No time passes before the next check, so the bolt must be back at the start of the reload and
  // not at its end.
  Shooter::StartReload();
  EXPECT_TRUE(w.smrBolt->enabled());
}

TEST_F(WeaponModels, ShotsAtARealAvatarAreRecordedWithTheHeadRule) {
  ShotTrace::targets = ShotTrace::GameTargets();
  AddPlayer(1, 1);
  ASSERT_TRUE(PLC::GetPlayer(1)->po) << "the roster built the avatar";
  // Six metres ahead on the camera's line and turned to face it, so that the height of the camera
  // alone decides which part is hit.
  PLC::Spawn(1, {0, 0, 6}, 180.0f);
  struct Aim {
    const char* what;
    float y;
    int hits, head;
  } aims[] = {{"legs", 0.5f, 1, 0}, {"chest", 1.3f, 1, 0}, {"face", 1.72f, 1, 1}, {"over the helmet", 2.1f, 0, 0}};
  // This rifle has no spread, so each shot lands at the camera's height and the hit position can
  // be checked to a millimetre.
  Weapon& w = Hold(22);
  for (const Aim& a : aims) {
    SCOPED_TRACE(a.what);
    cam->transform.localPosition = {0, a.y, 0};
    sent.clear();
    // Filled up and unblocked for each aim, so that neither an empty magazine nor the last shot's
    // wait can stop the fire.
    w.currclip = 10;
    Shooter::nextattack = 0.0f;
    Shooter::forceattack = true;
    Tick(0.01f);
    auto attacks = Sent<gamemsg::SendAttack>();
    // A miss is sent too: over the helmet there must still be one attack, with no hits in it.
    ASSERT_EQ(attacks.size(), 1u);
    ASSERT_EQ(attacks[0].hits.size(), static_cast<size_t>(a.hits));
    if (a.hits) {
      EXPECT_EQ(attacks[0].hits[0].vid, 1);
      EXPECT_EQ(attacks[0].hits[0].hitbox, a.head);
      EXPECT_NEAR(attacks[0].hits[0].hitpos.y, a.y, 1e-3f);
    }
  }
  // Automatic fire sees the enemy avatar too.
  sent.clear();
  cam->transform.localPosition = {0, 1.3f, 0};
  engine::Time::time += 1.0f;
  // Nothing sets forceattack here: the tick has to find the enemy under the sight and fire by
  // itself.
  Tick(0.01f);
  EXPECT_EQ(Count(gamemsg::Out::attack), 1u);
}
