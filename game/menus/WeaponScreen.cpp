/*
 * Shows one weapon as a turning model with its skins, figures and upgrade tracks, and sends the
 * purchase of whichever is selected. The selection lives in GUIWeapon's statics: wpn is the
 * weapon, skin and currupgrade narrow it, and a selected track takes precedence over a skin.
 * CreateView must run first, as it builds the model and clears the old selection; SelectSkin and
 * SelectTrack then change it. OnGUI redraws everything from that state on each pass, Buy decides
 * what the button offers, and StartBuy fills the offer that the dialog confirms.
 */
#include "game/menus/WeaponScreen.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/anim/Animation.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/input/Input.h"
#include "engine/render/Components.h"
#include "engine/runtime/Instantiate.h"
#include "engine/scene/GameObject.h"
#include "game/content/CLoader.h"
#include "game/state/Lang.h"
#include "game/economy/GUIInv.h"
#include "game/economy/GUIInv2.h"
#include "game/economy/GUIWeapon.h"
#include "game/economy/Icons.h"
#include "game/gui/GUI3D.h"
#include "game/gui/GUIM.h"
#include "game/menus/GUIMain.h"
#include "game/menus/GUITop.h"
#include "game/menus/Screens.h"
#include "game/net/MasterClient.h"
#include "game/state/Account.h"

using engine::GUI;
using engine::TexturePtr;
using menu::H;
using menu::S;
using menu::W;

namespace {

// The whole text must be one integer that fits an int: "120" gives 120, while "12a" or an
// overflowing number gives 0.
int ParsePrice(std::string_view s) {
  int v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() ? v : 0;
}

// The upgraded values of track T: 0 is ammo, 1 is clip, 2 is damage. It returns a reference, so an
// unknown track needs the static empty vector to refer to.
const std::vector<int>& StepsOf(const WeaponInv& w, int t) {
  static const std::vector<int> none;
  switch (t) {
    case 0: return w.up_ammo;
    case 1: return w.up_clip;
    case 2: return w.up_dmg;
    default: return none;
  }
}

// The level as held in GUIWeapon::wp, not yet limited to the steps the weapon has; Level does
// that. An id outside the table counts as level 0.
int RawLevel(int wid, int t) {
  if (wid < 0 || wid >= kWeaponPlaces) return 0;
  const WeaponUpgrades& u = GUIWeapon::wp[static_cast<size_t>(wid)];
  return t == 0 ? u.ammo : t == 1 ? u.clip : t == 2 ? u.dmg : 0;
}

// The track's picture, or its name while the picture is missing.
TexturePtr TrackPicture(const WeaponInv& w, int t) {
  // The shield has one picture of its own, whatever the track.
  if (w.id == kShieldWeapon) return menu::Picture("GUI/perks/perk_shield");
  if (PerkData* p = GUIWeapon::perks[static_cast<size_t>(t)].get()) return menu::Picture(p->PictureName());
  return nullptr;
}

// The bounds of MR's mesh as drawn: a skinned mesh's vertices where its bones put them, any other
// mesh's bounds where its object is.
engine::Bounds PosedBounds(const engine::MeshRenderer& mr) {
  // Does on the CPU what skinning does when drawing, visiting every vertex of the mesh. A mesh
  // without bones or skinning data takes the cheap way out.
  const auto* skinned = dynamic_cast<const engine::SkinnedMeshRenderer*>(&mr);
  if (!skinned || skinned->bones.empty() || !mr.mesh || !mr.mesh->skinned()) return mr.worldBounds();
  const engine::Mesh& m = *mr.mesh;
  // A missing bone keeps the identity matrix, so its vertices stay where the mesh has them.
  std::vector<glm::mat4> pose(skinned->bones.size(), glm::mat4(1.0f));
  for (size_t i = 0; i < pose.size(); ++i) {
    if (skinned->bones[i]) pose[i] = skinned->bones[i]->localToWorldMatrix();
    // The inverse bind matrix must apply first: it takes a vertex from mesh space into the bone's
    // space, and the bone's matrix then takes it to the world.
    if (i < skinned->inverseBindMatrices.size()) pose[i] = pose[i] * skinned->inverseBindMatrices[i];
  }
  engine::Bounds out;
  for (size_t v = 0; v < m.positions.size(); ++v) {
    glm::vec4 p(m.positions[v], 1.0f), sum(0.0f);
    float total = 0.0f;
    for (int k = 0; k < 4; ++k) {
      // A vertex without weights follows its first joint entirely.
      float w = v < m.weights.size() ? m.weights[v][k] : (k == 0 ? 1.0f : 0.0f);
      size_t j = m.joints[v][k];
      if (w <= 0.0f || j >= pose.size()) continue;
      sum += w * (pose[j] * p);
      total += w;
    }
    // Dividing by the weight actually used makes up for skipped joints: if 0.6 and 0.2 remain, the
    // sum is divided by 0.8. Without it the point would be pulled towards the origin. A vertex
    // with no usable weight is left out.
    if (total > 0.0f) out.Encapsulate(glm::vec3(sum) / total);
  }
  return out.empty ? mr.worldBounds() : out;
}

}  // namespace

void WeaponScreen::Awake() {
  cs = this;
  LoadLang();
}

// The single texts must be loaded before the arrays, which copy sAmmo, sClip and sDamage. The
// arrays follow the track numbers, with the shield's text at index 3.
void WeaponScreen::LoadLang() {
  auto L = [](const char* k) { return Lang::GetString(k); };
  sPurchased = L("_PURCHASED");
  sBack = L("_BACK");
  sBuy = L("_BUY");
  sNoSkin = L("_NO_SKIN");
  sRequired = L("_REQUIRED");
  sLevel = L("_LEVEL");
  sDamage = L("_DAMAGE");
  sFirerate = L("_FIRERATE");
  sRecoil = L("_RECOIL");
  sClip = L("_CLIP");
  sAmmo = L("_AMMO");
  sDefend = L("_DEFEND");
  sNeedPrev = L("_WEAPONUPGRADESNEEDPRUP");
  sUpgrade = L("_UPGRADE");
  sWeaponUpgrade = {sAmmo, sClip, sDamage, L("_SHIELD")};
  sUpgradeDesc = {L("_AMMO_DESC"), L("_CLIP_DESC"), L("_DAMAGE_DESC"), L("_SHIELD_DESC")};
  sUpgradeDescDef = {L("_AMMO_DESC_DEF"), L("_CLIP_DESC_DEF"), L("_DAMAGE_DESC_DEF"), L("_SHIELD_DESC_DEF")};
  // The word for "points" after 1, after 2 to 4, and after 5 or more; SelectTrack picks among
  // them.
  sPoints = {L("_1POINTS"), L("_234POINTS"), L("_567POINTS")};
}

// ---------------------------------------------------------------------------------------------
// Model and selection

void WeaponScreen::Open(WeaponInv* w) {
  if (!w) return;
  Screens::Show(Screen::Weapon);
  CreateView(w);
}

// Replaces the model and resets the selection to W in its stock look. The resets come before the
// early returns, so when no template loads, wpn is still set while go stays null, and DrawWeapon
// falls back to the picture or the name.
void WeaponScreen::CreateView(WeaponInv* w) {
  if (GUIWeapon::go) engine::GameObject::Destroy(GUIWeapon::go);
  GUIWeapon::go = nullptr;
  // Both point into the model just destroyed, so they have to go with it.
  GUIWeapon::mrGun = GUIWeapon::mrButt = nullptr;
  GUIWeapon::wpn = w;
  GUIWeapon::skin = nullptr;
  GUIWeapon::currupgrade = nullptr;
  if (!w) return;
  std::string lower = Icons::Lower(w->weaponname);
  engine::ObjectTemplatePtr t = CLoader::LoadGameObject("weapon_" + lower);
  // A name of several words may share a model filed under its first word alone.
  if (!t) t = CLoader::LoadGameObject("weapon_" + Icons::Lower(Icons::FirstWord(w->weaponname)));
  if (!t) {
    engine::Log("GUIWeapon - error load weapon_{}", w->weaponname);
    return;
  }
  engine::GameObject* inst = engine::Instantiate(*t);
  if (!inst) return;
  engine::GameObject* root = engine::GameObject::Create("view_main_weapon_" + std::to_string(engine::Time::time));
  // The whole template stays: the gun is skinned to its bones. The arms are not shown.
  inst->transform.SetParent(&root->transform, false);
  inst->transform.localPosition = glm::vec3(0.0f);
  inst->transform.SetLocalEulerAngles(glm::vec3(0.0f));
  if (engine::Transform* hand = inst->transform.Find("MeshGun/Hand")) hand->gameObject->SetActive(false);
  // Done once the model hangs under the root, so that its whole hierarchy gets the layer.
  root->SetLayerRecursively(GUI3D::kLayer);
  engine::Transform* gun = inst->transform.Find("MeshGun/Gun");
  // A grenade's mesh has its own node name; when neither is found the model is shown without being
  // centred.
  if (!gun) gun = inst->transform.Find("MeshGun/Grenade");
  // The model rests in its idle pose rather than being drawn up from below.
  if (auto* anim = inst->GetComponent<engine::Animation>()) {
    anim->playAutomatically = false;
    // Sampling at once moves the bones into the idle pose, which PosedBounds reads just below;
    // otherwise it would measure the pose the template came with.
    if (anim->Play("idle")) anim->Sample(0.0f);
  }
  if (auto* mr = gun ? gun->gameObject->GetComponent<engine::MeshRenderer>() : nullptr) {
    // The model turns about the gun's centre, where its bones put it.
    engine::Bounds b = PosedBounds(*mr);
    if (engine::Transform* butt = inst->transform.Find("MeshGun/Butt"))
      if (auto* bm = butt->gameObject->GetComponent<engine::MeshRenderer>()) b.Encapsulate(PosedBounds(*bm));
    // The root has not been moved yet, so the world centre serves directly as an offset: bounds
    // from (0,0,0) to (2,1,0) give (-1,-0.5,0). Placing the root before this would spoil the
    // measure.
    inst->transform.localPosition = -(b.min + b.max) * 0.5f;
    GUIWeapon::mrGun = mr;
    if (!mr->materials.empty() && mr->materials[0]) {
      // The skin goes on a copy: the template's material is shared by every model made from it.
      mr->materials[0] = std::make_shared<engine::Material>(*mr->materials[0]);
      // Kept so that SelectSkin can put the stock look back.
      GUIWeapon::orgtex = mr->materials[0]->mainTexture;
    }
  }
  if (engine::Transform* butt = inst->transform.Find("MeshGun/Butt")) {
    if (auto* mr = butt->gameObject->GetComponent<engine::MeshRenderer>(); mr && !mr->materials.empty() && mr->materials[0]) {
      // The second mesh gets a material copy too, as a skin brings a separate texture for it.
      mr->materials[0] = std::make_shared<engine::Material>(*mr->materials[0]);
      GUIWeapon::mrButt = mr;
      GUIWeapon::orgtex2 = mr->materials[0]->mainTexture;
    }
  }
  // A little further than the catalogue says, so that the long guns clear the panels beside them.
  root->transform.localPosition = {0, 0, w->pos.z * 1.4f};
  // Set last, so go is non-null only for a model that is completely built.
  GUIWeapon::go = root;
}

// Shows skin K on the model, or the stock look for null. Skins not owned can be previewed this
// way; equipping needs the weapon to be owned and, for a skin, the skin as well.
void WeaponScreen::SelectSkin(SkinInv* k) {
  WeaponInv* w = GUIWeapon::wpn;
  if (!w) return;
  GUIWeapon::skin = k;
  // Drops the selected track, which would otherwise still decide the price and the buy button.
  GUIWeapon::currupgrade = nullptr;
  auto setTex = [](engine::MeshRenderer* mr, const TexturePtr& t) {
    // A texture that failed to load leaves the present one in place.
    if (mr && t && !mr->materials.empty() && mr->materials[0]) mr->materials[0]->mainTexture = t;
  };
  if (!k) {
    setTex(GUIWeapon::mrGun, GUIWeapon::orgtex);
    setTex(GUIWeapon::mrButt, GUIWeapon::orgtex2);
    if (w->purch) {
      GUIInv2::EquipWeapon(w);
      GUIInv2::ResetSkin();
      menu::PlayPickup();
    }
    return;
  }
  setTex(GUIWeapon::mrGun, CLoader::LoadTexture(k->diffuse));
  // The second mesh's texture has the skin's name with a 2 added.
  if (GUIWeapon::mrButt) setTex(GUIWeapon::mrButt, CLoader::LoadTexture(k->diffuse + "2"));
  if (k->purch && w->purch) {
    GUIInv2::EquipWeapon(w);
    int c = GUIInv2::ShownClass(), s = std::clamp(GUIInv2::currslot, 0, 3);
    // The choice goes both into the set in memory and into the preferences, under a key for this
    // class and slot, so the two stay in step.
    GUIInv2::weaponset[static_cast<size_t>(c)].SkinAt(s) = k;
    engine::Prefs::SetInt(GUIInv2::SkinKey(c, s), k->id);
    menu::PlayPickup();
  }
}

// Selects track T and composes its description from the weapon's present level. Later code uses
// the perk's id as the track number, so perks[t] must carry the id t.
void WeaponScreen::SelectTrack(int t) {
  WeaponInv* w = GUIWeapon::wpn;
  if (!w || t < 0 || t >= kUpgradeTrackCount) return;
  GUIWeapon::currupgrade = GUIWeapon::perks[static_cast<size_t>(t)].get();
  // Only the texts move to index 3 for the shield; levels and values still go by T.
  int index = w->id == kShieldWeapon ? 3 : t;
  int level = Level(*w, t), steps = Steps(*w, t);
  // With no step left there is no gain to quote, so the text without figures is used.
  if (level >= steps) {
    sDesc = sUpgradeDescDef[static_cast<size_t>(index)];
    return;
  }
  // What the next step adds to the present one: a stock clip of 30 with steps 35 and 42 gives 5 at
  // level 0 and 7 at level 1.
  int delta = ValueAt(*w, t, level + 1) - ValueAt(*w, t, level);
  std::string d = sUpgradeDesc[static_cast<size_t>(index)];
  auto replace = [&d](const std::string& what, const std::string& with) {
    // The search resumes behind the inserted text, so a replacement is never searched again and
    // the loop ends.
    for (size_t p = d.find(what); p != std::string::npos; p = d.find(what, p + with.size())) d.replace(p, what.size(), with);
  };
  replace("%VALUE%", std::to_string(delta));
  replace("%POINTS%", delta == 1 ? sPoints[0] : delta < 5 ? sPoints[1] : sPoints[2]);
  sDesc = d;
}

// The tracks offered for W, in drawing order. COUNT tells how many entries are valid; the others
// are -1 and must not be used as an index.
std::array<int, 3> WeaponScreen::TracksOf(const WeaponInv& w, int* count) {
  if (w.slot == 2 || w.slot == 3) {
    *count = 1;
    return {2, -1, -1};
  }
  if (!GUIWeapon::HasClipTrack(w)) {
    *count = 2;
    return {0, 2, -1};
  }
  *count = 3;
  return {0, 1, 2};
}

// Tracks open in order, and one step in the track before is enough: with ammo at 0 the clip track
// waits, with ammo at 1 it is open. A weapon without a clip track is exempt, since its damage
// track would wait on one that TracksOf does not offer.
bool WeaponScreen::NeedsPrevious(const WeaponInv& w, int t) {
  if (!GUIWeapon::HasClipTrack(w) || t <= 0) return false;
  return RawLevel(w.id, t - 1) <= 0;
}

int WeaponScreen::Steps(const WeaponInv& w, int t) { return static_cast<int>(StepsOf(w, t).size()); }

// Limiting the level to the steps present lets callers read steps[level - 1] for any level above
// 0: a stored 7 with 5 steps counts as 5, and with no steps as 0.
int WeaponScreen::Level(const WeaponInv& w, int t) { return std::clamp(RawLevel(w.id, t), 0, Steps(w, t)); }

// Level 0 is the stock value and level N is step N - 1. A level past the end gives the last step,
// so with three steps level 9 reads index 2.
int WeaponScreen::ValueAt(const WeaponInv& w, int t, int level) {
  const std::vector<int>& steps = StepsOf(w, t);
  if (level <= 0 || steps.empty()) return t == 0 ? w.ammo : t == 1 ? w.clip : w.dmg;
  return steps[static_cast<size_t>(std::min(level, static_cast<int>(steps.size())) - 1)];
}

// What the button may do for the selection, judged in the order track, skin, weapon. An upgrade or
// a skin is offered only for a weapon already owned.
WeaponScreen::BuyState WeaponScreen::Buy() const {
  const WeaponInv* w = GUIWeapon::wpn;
  if (!w) return BuyState::None;
  if (PerkData* p = GUIWeapon::currupgrade) {
    if (NeedsPrevious(*w, p->id)) return BuyState::NeedsPrevious;
    if (Level(*w, p->id) < Steps(*w, p->id) && w->purch) return BuyState::Offer;
    return BuyState::None;
  }
  if (const SkinInv* k = GUIWeapon::skin) {
    if (!w->purch) return BuyState::None;
    if (k->purch) return BuyState::Owned;
    // The offer opens two levels early: a skin of level 10 can be bought from level 8. OnGUI still
    // holds back payment in coins until level 10, so the early purchase is for crystals.
    return GUIInv::level >= k->level - 2 ? BuyState::Offer : BuyState::Locked;
  }
  if (w->purch) return BuyState::Owned;
  return GUIInv::level >= w->level - 2 ? BuyState::Offer : BuyState::Locked;
}

// Opens the dialog and records what is to be bought. The offer is a snapshot of the selection at
// this moment; OnGUI sends buy_class and buy_id once the player confirms.
void WeaponScreen::StartBuy() {
  WeaponInv* w = GUIWeapon::wpn;
  if (!w || Buy() != BuyState::Offer) return;
  GUIWeapon::showconfirm = true;
  // Each dialog starts without a chosen currency, so none carries over from the previous one.
  GUIWeapon::currency = kCurrencyNone;
  if (PerkData* p = GUIWeapon::currupgrade) {
    std::string coin = "0", crystal = "0";
    GUIWeapon::GetPrice(w->id, coin, crystal);
    offer.title = sUpgrade + " - " + sWeaponUpgrade[static_cast<size_t>(p->id)];
    offer.coin = ParsePrice(coin);
    offer.crystal = ParsePrice(crystal);
    // Level 0 means that the player's level does not restrict paying for an upgrade in coins.
    buy_level = 0;
    // For an upgrade the item id is the track, and the weapon is conveyed by the kind.
    buy_id = p->id;
    buy_class = BuyUpgradeKind(w->id);
  } else if (SkinInv* k = GUIWeapon::skin) {
    offer.title = sBuy + " - " + w->localname + " " + k->localname;
    offer.coin = k->coin;
    offer.crystal = k->crystal;
    buy_level = k->level;
    buy_id = k->id;
    buy_class = kBuySkin;
  } else {
    offer.title = sBuy + " - " + w->localname;
    offer.coin = w->coin;
    offer.crystal = w->crystal;
    buy_level = w->level;
    buy_id = w->id;
    buy_class = kBuyWeapon;
  }
}

// ---------------------------------------------------------------------------------------------
// The GUI pass

void WeaponScreen::OnGUI() {
  // One GUI pass. From PushId on, each way out has to call PopId, or the ids of controls drawn
  // afterwards would be nested under this screen.
  if (!GUIWeapon::show) return;
  GUI::PushId(engine::ControlKey::Of("WeaponScreen"));
  require = false;
  GUITop::DrawMenu();
  if (GUIWeapon::wpn) {
    DrawWeapon();
    DrawSkins();
    DrawTTX();
  }
  menu::Fill({0, H() - S(110), W(), S(90)}, {0.1f, 0.1f, 0.1f, 0.5f});
  if (GUIWeapon::wpn) {
    DrawCosts();
    DrawWeaponUpgrade();
    DrawWeaponUpgradeInfo();
  }
  if (menu::BackButton(sBack, backoffset)) {
    Screens::Show(Screen::Main);
    GUI::PopId();
    // Leaves at once, since the screen has just been hidden and must not draw its button or dialog
    // any more.
    return;
  }
  if (GUIWeapon::wpn) DrawBuyButton();
  // The dialog is drawn last, over everything, and takes the pointer first.
  if (GUIWeapon::showconfirm && GUIWeapon::wpn) {
    // Worked out on each pass, so a change of wallet or level while the dialog is open takes
    // effect. Only coins depend on the level.
    offer.coinAllowed = Account::CurrentWallet().coin >= offer.coin && GUIInv::level >= buy_level;
    offer.crystalAllowed = Account::CurrentWallet().crystal >= offer.crystal;
    int cur = menu::BuyDialog(GUIWeapon::showconfirm, GUIWeapon::currency, offer);
    // A negative result means nothing was chosen in this pass. This only asks the server; the
    // weapon is not marked as owned here.
    if (cur >= 0 && MasterClient::cs) MasterClient::cs->send_buy(buy_class, buy_id, cur);
  }
  GUI::PopId();
}

void WeaponScreen::DrawWeapon() {
  WeaponInv* w = GUIWeapon::wpn;
  float wd = W(), h = H();
  std::string title = w->localname;
  if (GUIWeapon::skin) title += " " + GUIWeapon::skin->localname;
  GUIM::DrawText({wd / 2 - S(200), S(120), S(400), S(40)}, title, 4, BaseColor::White, 0, 28, true);
  GUIM::DrawText({wd / 2 - S(100), S(156), S(200), S(32)},
                 GUIMain::sClass[static_cast<size_t>(std::clamp(w->classid, 0, 5))], 4, BaseColor::LightGray, 0, 14,
                 true);
  // The whole screen (a viewport reaching past its edges would be cut, moving the model off centre).
  Rect view{0, 0, wd, h};
  // A mouse drag across the middle of the screen turns the model.
  Rect drag{wd / 2 - S(260), S(190), S(520), h - S(420)};
  glm::vec2 p = GUI::pointer();
  // The drag has to start inside the area, but goes on outside it until the pointer is released.
  if (!GUIWeapon::showconfirm && GUI::pointerPressed() && drag.Contains(p)) {
    turning = true;
    turnx = p.x;
  }
  if (!GUI::pointerHeld()) turning = false;
  if (turning) {
    // Half a unit of turn per pixel: 40 pixels to the right lower ry by 20. Resetting turnx makes
    // the next pass count only the new movement.
    GUIWeapon::ry -= (p.x - turnx) * 0.5f;
    turnx = p.x;
  }
  if (GUIWeapon::go) {
    // The clips move the gun within its template, so it is centred on the turning point again
    // where it is now.
    if (GUIWeapon::mrGun && !GUIWeapon::go->transform.children().empty()) {
      engine::Bounds b = PosedBounds(*GUIWeapon::mrGun);
      if (GUIWeapon::mrButt) b.Encapsulate(PosedBounds(*GUIWeapon::mrButt));
      // The centre is measured in the world, but the offset to correct belongs to the root's
      // child, so it is first brought into the root's space. This also keeps the result right
      // while the root stands away from the origin.
      glm::vec3 c = glm::vec3(glm::inverse(GUIWeapon::go->transform.localToWorldMatrix()) *
                              glm::vec4((b.min + b.max) * 0.5f, 1.0f));
      // The first child is the template instance that CreateView put under the root.
      GUIWeapon::go->transform.children()[0]->localPosition -= c;
    }
    GUI3D::Draw(view, GUIWeapon::go, GUIWeapon::go->transform.localPosition, {0, GUIWeapon::ry, 0});
  } else if (w->img) {
    menu::Image({wd / 2 - S(200), S(220), S(400), S(200)}, w->img);
  } else {
    GUIM::DrawText({wd / 2 - S(200), S(220), S(400), S(200)}, w->localname, 4, BaseColor::Gray, 0, 40, false);
  }
  Rect left{wd / 2 - S(100), h - S(210), S(64), S(64)}, right{wd / 2 + S(36), h - S(210), S(64), S(64)};
  auto arrow = [](const Rect& r, const char* path, const char* glyph) {
    if (TexturePtr t = menu::Picture(path)) {
      menu::Image(r, t, {1, 1, 1, 0.5f});
    } else {
      menu::Fill(r, {0, 0, 0, 0.4f});
      GUIM::DrawText(r, glyph, 4, BaseColor::White, 0, 28, false);
    }
  };
  arrow(left, "GUI/wrotate_left", "<");
  arrow(right, "GUI/wrotate_right", ">");
  if (!GUIWeapon::showconfirm) {
    if (GUIM::HideButtonDown(left)) GUIWeapon::ry -= 1.0f;
    else if (GUIM::HideButtonDown(right)) GUIWeapon::ry += 1.0f;
  }
}

void WeaponScreen::DrawSkins() {
  WeaponInv* w = GUIWeapon::wpn;
  // The leading null is the "no skin" row, so the list has at least one entry and the stock look
  // can be picked again.
  std::vector<SkinInv*> skins{nullptr};
  for (auto& k : GUIInv::skin)
    if (k && k->wid == w->id) skins.push_back(k.get());
  Rect view{W() - S(324), S(180), S(224), S(400)};
  float contentH = static_cast<float>(skins.size()) * (S(110) + S(8));
  menu::Fill({view.x - S(8), view.y - S(8), S(216), view.height + S(16)}, menu::kPanel);
  GUIWeapon::scroll = GUIM::BeginScrollView(view, GUIWeapon::scroll, {0, 0, S(200), contentH});
  SkinInv* picked = nullptr;
  bool any = false;
  for (size_t d = 0; d < skins.size(); ++d) {
    SkinInv* k = skins[d];
    Rect c{0, S(110) * static_cast<float>(d), S(200), S(100)};
    // While a track is selected no skin row is lit, as the price and button then concern the
    // track.
    bool on = k == GUIWeapon::skin && !GUIWeapon::currupgrade;
    menu::Fill(c, on ? glm::vec4(1, 1, 1, 0.18f) : GUIM::Contains(c, view) ? menu::kRowHover : glm::vec4(0, 0, 0, 0.2f));
    TexturePtr pic = k ? k->img : menu::Picture("empty_skin");
    // The stock row falls back to the weapon's own picture; a skin without one shows just its
    // name.
    if (!pic && !k) pic = w->img;
    if (pic) menu::Image({c.x + S(20), c.y + S(25), c.width - S(40), (c.width - S(40)) / 2}, pic);
    GUIM::DrawText({c.x + S(8), c.y + S(8), S(180), S(20)}, k ? k->localname : sNoSkin, 0, BaseColor::White, 0, 14,
                   true);
    // A skin not owned wears a lock, or its coin price when the lock picture is missing.
    if (k && !k->purch) {
      if (TexturePtr lock = menu::Picture("GUI/lock"))
        menu::Image({c.x + S(82), c.y + S(32), S(36), S(36)}, lock, {1, 1, 1, 0.4f});
      else
        GUIM::DrawText({c.x, c.y, c.width - S(8), c.height - S(6)}, k->sCoin, 8, BaseColor::Yellow, 0, 14, true);
    }
    // The id comes from the skin and not from its row, with -1 for the stock look. The button runs
    // even under the dialog, but its press is then ignored.
    if (GUIM::HideButton(c, engine::ControlKey::Of(k ? k->id : -1)) && !GUIWeapon::showconfirm) {
      picked = k;
      // Needed because a null pick is a valid choice and would look the same as no press.
      any = true;
    }
  }
  GUIM::EndScrollView();
  // Applied after the scroll view is closed, so the selection does not change halfway through
  // drawing the rows.
  if (any) SelectSkin(picked);
  listDrag.Update(view, contentH, GUIWeapon::scroll.y);
}

void WeaponScreen::DrawTTXLine(const Rect& r, const std::string& label, const std::string& val, float fbonus,
                               float fval) {
  float bh = std::trunc(S(10));
  Rect bar{r.x, r.yMax() - bh, r.width, bh};
  menu::Fill(bar, {32 / 255.0f, 31 / 255.0f, 36 / 255.0f, 0.5f});
  menu::Fill({bar.x, bar.y, bar.width * std::clamp(fbonus, 0.0f, 1.0f), bh}, {0, 0.58f, 1, 1});
  // The stock bar covers the start of the blue one, so blue shows only the gain: a stock of 0.4
  // with an upgraded 0.6 leaves blue from 40 to 60 percent of the width.
  menu::Fill({bar.x, bar.y, bar.width * std::clamp(fval, 0.0f, 1.0f), bh}, {1, 1, 1, 1});
  Rect text{r.x, r.y, r.width, r.height - bh};
  GUIM::DrawText(text, label, 3, BaseColor::LightGray2, 0, 16, true);
  GUIM::DrawText(text, val, 5, BaseColor::Yellow, 0, 16, true);
}

void WeaponScreen::DrawTTX() {
  const WeaponInv& w = *GUIWeapon::wpn;
  float t = std::trunc(S(28)) + std::trunc(S(10));
  // Weapons in slot 2 and above have just the damage line, so the panel shrinks from five rows to
  // one.
  menu::Fill({S(88), S(172), S(248), t * (w.slot >= 2 ? 1 : 5) + S(16)}, menu::kPanel);
  auto line = [&](int k) { return Rect{S(100), S(180) + t * static_cast<float>(k), S(224), t}; };
  // Level has limited these to the steps present, so the [level - 1] lookups below stay in range;
  // level 0 uses the stock text instead.
  int d = Level(w, 2), c = Level(w, 1), a = Level(w, 0);
  std::string dmg = d == 0 ? w.sDamage : std::to_string(w.up_dmg[static_cast<size_t>(d - 1)]);
  // Changes the text only; the bar keeps the value without the factor.
  if (w.classid == 2) dmg += "x6";
  // The bar is full at 100, or at 150 for the shield: an upgraded 60 fills 0.6 of it, or 0.4 for
  // the shield.
  float dmgBonus = d == 0 ? 0.0f : static_cast<float>(w.up_dmg[static_cast<size_t>(d - 1)]) /
                                        (w.id == kShieldWeapon ? 150.0f : 100.0f);
  DrawTTXLine(line(0), w.id == kShieldWeapon ? sDefend : sDamage, dmg, dmgBonus, w.fDamage);
  if (w.slot >= 2) return;
  // A larger clip alters the rate per minute, since reloading counts in it, so this line follows
  // the clip track.
  float rate = c == 0 ? 0.0f
                      : WeaponInv::FireRatePerMinute(w.fFireratestock, w.up_clip[static_cast<size_t>(c - 1)],
                                                     w.fReloadtime);
  // The bar is full at 500 rounds a minute: 400 fills 0.8.
  DrawTTXLine(line(1), sFirerate, c == 0 ? w.sFirerate : std::to_string(std::lround(rate)), c == 0 ? 0 : rate / 500,
              w.fFirerate);
  DrawTTXLine(line(2), sRecoil, w.sRecoil, 0, w.fRecoil);
  // Full at a clip of 50, as the ammo line below is at 200.
  DrawTTXLine(line(3), sClip, c == 0 ? w.sClip : std::to_string(w.up_clip[static_cast<size_t>(c - 1)]),
              c == 0 ? 0 : static_cast<float>(w.up_clip[static_cast<size_t>(c - 1)]) / 50, w.fClip);
  DrawTTXLine(line(4), sAmmo, a == 0 ? w.sAmmo : std::to_string(w.up_ammo[static_cast<size_t>(a - 1)]),
              a == 0 ? 0 : static_cast<float>(w.up_ammo[static_cast<size_t>(a - 1)]) / 200, w.fAmmo);
}

// Shows the price of the selection, in the same order of precedence as Buy: track, skin, weapon.
// What is owned or fully upgraded shows none.
void WeaponScreen::DrawCosts() {
  const WeaponInv& w = *GUIWeapon::wpn;
  float wd = W(), h = H();
  if (PerkData* p = GUIWeapon::currupgrade) {
    if (Level(w, p->id) >= Steps(w, p->id)) return;
    std::string coin, crystal;
    GUIWeapon::GetPrice(w.id, coin, crystal);
    if (!coin.empty()) menu::PricePanel(coin, crystal);
    return;
  }
  int level = 0;
  if (const SkinInv* k = GUIWeapon::skin) {
    if (k->purch) return;
    menu::PricePanel(k->sCoin, k->sCrystal);
    level = k->level;
  } else {
    // A weapon with a crystal price of 0 gets no price panel and no level notes.
    if (w.crystal == 0 || w.purch) return;
    menu::PricePanel(w.sCoin, w.sCrystal);
    level = w.level;
  }
  if (GUIInv::level < level)
    GUIM::DrawText({wd / 2 - S(100), h - S(48), S(80), S(20)}, menu::LevelNote(level), 5, BaseColor::Orange, 0, 16,
                   true);
  // The second note gives the early level. For an item of level 10, a player at 7 sees notes for
  // 10 and 8, at 8 or 9 only the one for 10, and at 10 neither.
  if (GUIInv::level < level - 2)
    GUIM::DrawText({wd / 2 + S(20), h - S(48), S(80), S(20)}, menu::LevelNote(level - 2), 3, BaseColor::Orange, 0, 16,
                   true);
}

void WeaponScreen::DrawWeaponUpgrade() {
  const WeaponInv& w = *GUIWeapon::wpn;
  int n = 0;
  std::array<int, 3> tracks = TracksOf(w, &n);
  // Each icon but the last draws a line to its right neighbour.
  for (int k = 0; k < n; ++k)
    DrawPerk({S(100) + S(80) * static_cast<float>(k), S(390), S(64), S(64)}, tracks[static_cast<size_t>(k)], k + 1 < n);
}

void WeaponScreen::DrawPerk(const Rect& r, int track, bool drawline) {
  const WeaponInv& w = *GUIWeapon::wpn;
  int level = Level(w, track), steps = Steps(w, track);
  bool selected = GUIWeapon::currupgrade && GUIWeapon::currupgrade->id == track;
  float f = std::trunc(S(3));
  if (selected) menu::Fill({r.x - f, r.y - f, r.width + 2 * f, r.height + 2 * f}, menu::kAccent);
  // Grey for an untouched track, yellow for a finished one, white in between. Level 0 is tested
  // first, so a track without any steps is grey and not yellow.
  glm::vec4 tint = level == 0 ? GUIM::Color(BaseColor::LightGray2)
                   : level >= steps ? GUIM::Color(BaseColor::Yellow)
                                    : glm::vec4(1.0f);
  // Overrides the tint for a track still waiting on the one before it.
  if (NeedsPrevious(w, track)) {
    tint = {1, 0.35f, 0.07f, 0.9f};
    if (selected) require = true;
  }
  if (TexturePtr pic = TrackPicture(w, track)) {
    menu::Fill(r, {0, 0, 0, 0.45f});
    menu::Image(r, pic, tint);
  } else {
    menu::Fill(r, tint * glm::vec4(0.55f, 0.55f, 0.55f, 1.0f));
    static const char* const letters[3] = {"AM", "MG", "DM"};
    GUIM::DrawText(r, letters[track], 4, BaseColor::White, 0, 18, true);
  }
  // The line spans the gap exactly: icons are 64 wide and start 80 apart, which leaves 16.
  if (drawline) menu::Fill({r.xMax(), r.y + r.height / 2 - f, S(16), 2 * f}, {1, 1, 1, 1});
  GUIM::DrawText(r, std::to_string(level) + " ", 8, BaseColor::White, 0, 16, true);
  // A waiting or finished track can still be selected to read about it; Buy is what keeps it from
  // being bought.
  if (GUIM::HideButton(r, engine::ControlKey::Of(track)) && !GUIWeapon::showconfirm) SelectTrack(track);
}

void WeaponScreen::DrawWeaponUpgradeInfo() {
  PerkData* p = GUIWeapon::currupgrade;
  if (!p) return;
  const WeaponInv& w = *GUIWeapon::wpn;
  int index = w.id == kShieldWeapon ? 3 : p->id;
  GUIM::DrawText({S(100), S(470), S(220), S(28)}, sWeaponUpgrade[static_cast<size_t>(index)], 3, BaseColor::Orange, 0,
                 20, true);
  // Composed by SelectTrack when the track was picked, whereas the count below is read afresh on
  // each pass.
  GUIM::DrawText({S(100), S(500), S(260), S(40)}, sDesc, 0, BaseColor::White, 0, 14, true);
  GUIM::DrawText({S(100), S(544), S(220), S(64)},
                 std::to_string(Level(w, p->id)) + "/" + std::to_string(Steps(w, p->id)), 4, BaseColor::White, 0, 32,
                 true);
}

void WeaponScreen::DrawBuyButton() {
  float wd = W(), h = H();
  Rect b{wd - S(300), h - S(89), S(200), S(48)};
  // Asks Buy anew on each pass, so the button follows the selection, the level and ownership
  // without any stored state.
  switch (Buy()) {
    case BuyState::None:
      return;
    case BuyState::NeedsPrevious:
      GUIM::DrawText(b, sNeedPrev, 5, BaseColor::Yellow, 0, 16, true);
      return;
    case BuyState::Owned:
      if (TexturePtr t = menu::Picture("GUI/purchased_icon")) menu::Image({wd - S(132), h - S(89), S(32), S(32)}, t);
      GUIM::DrawText({wd - S(332), h - S(89), S(192), S(32)}, sPurchased, 5, BaseColor::White, 0, 16, true);
      return;
    case BuyState::Locked:
      menu::DisabledButton(b, sBuy, 16);
      return;
    case BuyState::Offer:
      // The button comes first in the condition so that it is still drawn under an open dialog,
      // where its press does nothing.
      if (menu::ActionButton(b, GUIWeapon::currupgrade ? sUpgrade : sBuy, 16) && !GUIWeapon::showconfirm) StartBuy();
      return;
  }
}
