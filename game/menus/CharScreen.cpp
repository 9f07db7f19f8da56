/*
 * Draws the upgrade screen for one class: the soldier, class tabs, perk tree, stats, the selected
 * perk's text and the buy controls. The screen is redrawn on each OnGUI pass, and the order
 * matters: DrawTree finds out whether the selected perk lacks its predecessor, and DrawBuy then
 * reads that through require. A press in DrawBuy fills the offer and raises GUIChar::showconfirm;
 * the dialog drawn last returns a currency, and the order goes to MasterClient.
 */
#include "game/menus/CharScreen.h"

#include <algorithm>
#include <cmath>

#include "engine/gui/GUI.h"
#include "game/state/Lang.h"
#include "game/economy/GUIChar.h"
#include "game/economy/GUIInv2.h"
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

void CharScreen::Awake() {
  cs = this;
  LoadLang();
}

void CharScreen::LoadLang() {
  sBack = Lang::GetString("_BACK");
  sBuy = Lang::GetString("_UPGRADE");
  // The order is that of the perk ids, since the texts are later picked by p->id. Each description
  // key is the name key plus a suffix, as in "_ARMOR_DESC".
  static const char* const names[5] = {"_HEALTH", "_REGENERATION", "_ARMOR", "_ULTIMATE", "_SPECIAL"};
  for (size_t i = 0; i < 5; ++i) {
    sPerkName[i] = Lang::GetString(names[i]);
    sPerkDesc[i] = Lang::GetString(std::string(names[i]) + "_DESC");
  }
}

// The level is stored at selection, and DrawPerkInfo and DrawBuy read the stored number, so code
// that changes a level has to refresh it. Null clears the selection and sets level 0.
void CharScreen::SelectPerk(PerkData* p) {
  GUIChar::currperk = p;
  GUIChar::currperk_level = p ? GUIChar::Level(GUIInv2::ShownClass(), *p) : 0;
}

void CharScreen::OnGUI() {
  if (!GUIChar::show) return;
  GUI::PushId(engine::ControlKey::Of("CharScreen"));
  // Cleared on every pass, because DrawPerk just ever sets it; it must happen before DrawTree.
  require = false;
  GUITop::DrawMenu();
  // The soldier stands in the middle of the screen.
  Rect soldier{W() / 2 - S(150), S(120), S(300), H() - S(250)};
  if (GUIMain::goChar)
    GUIMain::AimCamera(0.5f);
  else
    menu::ClassEmblem({soldier.center().x - S(60), soldier.center().y - S(60), S(120), S(120)},
                      GUIInv2::ShownClass(), 0.6f);
  DrawPlayer();
  DrawTree();
  DrawTTX();
  DrawPerkInfo();
  menu::Fill({0, H() - S(110), W(), S(90)}, {0.1f, 0.1f, 0.1f, 0.5f});
  if (menu::BackButton(sBack, backoffset)) {
    Screens::Show(Screen::Main);
    // This early return needs its own PopId to match the PushId above.
    GUI::PopId();
    return;
  }
  DrawBuy();
  if (GUIChar::showconfirm) {
    // Worked out again on each pass, so a wallet that changes while the dialog is open is taken
    // into account.
    offer.coinAllowed = Account::CurrentWallet().coin >= offer.coin;
    offer.crystalAllowed = Account::CurrentWallet().crystal >= offer.crystal;
    int cur = menu::BuyDialog(GUIChar::showconfirm, GUIChar::currency, offer);
    // A negative result means no currency was chosen. The perk and class are those stored when the
    // buy button was pressed.
    if (cur >= 0 && MasterClient::cs) MasterClient::cs->send_buy(BuyPerkKind(buy_class), buy_id, cur);
  }
  GUI::PopId();
}

void CharScreen::DrawPlayer() {
  for (int i = 0; i < 4; ++i) {
    Rect r{S(100) + S(58) * static_cast<float>(i), S(116), S(48), S(48)};
    if (i == GUIInv2::currclass) {
      float d = std::trunc(S(2));
      menu::Fill({r.x - d, r.y - d, r.width + 2 * d, r.height + 2 * d}, menu::kAccent);
    }
    menu::Fill(r, {0, 0, 0, 0.5f});
    menu::ClassEmblem(r, i);
    // Tabs, perks and the buy button stay drawn under the open dialog, but their presses are
    // ignored through showconfirm.
    if (GUIM::HideButton(r, engine::ControlKey::Of(i)) && !GUIChar::showconfirm && i != GUIInv2::currclass) {
      // Set before the screen is closed and reopened, so that the reopening already sees the new
      // class.
      GUIInv2::currclass = i;
      GUIChar::SetActive(false);
      GUIChar::SetActive(true);
    }
  }
}

void CharScreen::DrawTree() {
  // Lends a plain pointer; GUIChar::perks keeps ownership. A null one makes DrawPerk draw nothing.
  auto perk = [](int id) { return GUIChar::perks[static_cast<size_t>(id)].get(); };
  menu::Fill({S(88), S(304), S(264), S(168)}, menu::kPanel);
  DrawPerk({S(100), S(316), S(64), S(64)}, perk(kPerkHealth), true);
  DrawPerk({S(180), S(316), S(64), S(64)}, perk(kPerkRegeneration), true);
  DrawPerk({S(260), S(316), S(64), S(64)}, perk(kPerkArmor), false);
  DrawPerk({S(100), S(396), S(64), S(64)}, perk(kPerkUltimate), true);
  DrawPerk({S(180), S(396), S(64), S(64)}, perk(kPerkSpecial), false);
}

void CharScreen::DrawPerk(const Rect& r, PerkData* p, bool drawline) {
  if (!p) return;
  int c = GUIInv2::ShownClass();
  int level = GUIChar::Level(c, *p);
  float f = std::trunc(S(3));
  bool selected = GUIChar::currperk == p;
  if (selected) menu::Fill({r.x - f, r.y - f, r.width + 2 * f, r.height + 2 * f}, menu::kAccent);
  // With a maxlevel of 5, level 0 is grey, 1 to 4 keep the picture's own colours and 5 is yellow.
  // A missing predecessor overrides this below.
  glm::vec4 tint = level == 0 ? GUIM::Color(BaseColor::LightGray2)
                   : level >= p->maxlevel ? GUIM::Color(BaseColor::Yellow)
                                          : glm::vec4(1.0f);
  if (GUIChar::NeedsPrevious(c, *p)) {
    tint = {1, 0.35f, 0.07f, 0.9f};
    if (selected) require = true;
  }
  if (TexturePtr pic = menu::Picture(p->PictureName())) {
    menu::Fill(r, {0, 0, 0, 0.45f});
    menu::Image(r, pic, tint);
  } else {
    // Without a picture the darkened tint fills the square, so the perk's state can still be told
    // by colour.
    menu::Fill(r, tint * glm::vec4(0.55f, 0.55f, 0.55f, 1.0f));
    GUIM::DrawText(r, p->n.substr(0, 2), 4, BaseColor::White, 0, 18, true);
  }
  // The connector is 16 units wide, the gap between squares of 64 set 80 apart; the last perk of a
  // row has none.
  if (drawline) menu::Fill({r.xMax(), r.y + r.height / 2 - f, S(16), 2 * f}, {1, 1, 1, 1});
  GUIM::DrawText(r, std::to_string(level) + " ", 8, BaseColor::White, 0, 16, true);
  if (GUIM::HideButton(r, engine::ControlKey::Of(p->id)) && !GUIChar::showconfirm) SelectPerk(p);
}

void CharScreen::DrawTTX() {
  int c = GUIInv2::ShownClass();
  const PerkDataTree& tree = GUIChar::perktree[static_cast<size_t>(c)];
  // These stay 0 when there is no GUIChar instance, so the panel still draws, showing perk bonuses
  // alone.
  int health = 0, armor = 0, speed = 0;
  if (GUIChar::cs) {
    health = GUIChar::cs->healthdata[static_cast<size_t>(c)];
    armor = GUIChar::cs->armordata[static_cast<size_t>(c)];
    speed = GUIChar::cs->speeddata[static_cast<size_t>(c)];
  }
  float t = std::trunc(S(28)) + std::trunc(S(10));
  menu::Fill({S(88), S(172), S(248), t * 3 + S(16)}, menu::kPanel);
  struct Line {
    const char* label;
    int value;
    float fbonus;
    float fval;
  };
  int hv = health + tree.GetBonus(kPerkHealth), av = armor + tree.GetBonus(kPerkArmor);
  // The third number is base plus bonus and the fourth the base alone, each as a share of the full
  // bar. Health 100 with a bonus of 20 gives 0.6 and 0.5.
  const Line lines[3] = {{"ЖИЗНИ", hv, hv / 200.0f, health / 200.0f},
                         {"БРОНЯ", av, av / 50.0f, armor / 50.0f},
                         {"СКОРОСТЬ", speed, 0.0f, speed / 120.0f}};
  for (int k = 0; k < 3; ++k) {
    Rect r{S(100), S(180) + t * static_cast<float>(k), S(224), t};
    float bh = std::trunc(S(10));
    Rect bar{r.x, r.yMax() - bh, r.width, bh};
    menu::Fill(bar, {32 / 255.0f, 31 / 255.0f, 36 / 255.0f, 0.5f});
    // The blue total goes down first and the white base over it, so the blue left visible is the
    // bonus. The clamp keeps values above the scale inside the bar.
    menu::Fill({bar.x, bar.y, bar.width * std::clamp(lines[k].fbonus, 0.0f, 1.0f), bh}, {0, 0.58f, 1, 1});
    menu::Fill({bar.x, bar.y, bar.width * std::clamp(lines[k].fval, 0.0f, 1.0f), bh}, {1, 1, 1, 1});
    Rect text{r.x, r.y, r.width, r.height - bh};
    GUIM::DrawText(text, lines[k].label, 3, BaseColor::LightGray2, 0, 16, true);
    GUIM::DrawText(text, std::to_string(lines[k].value), 5, BaseColor::Yellow, 0, 16, true);
  }
}

void CharScreen::DrawPerkInfo() {
  PerkData* p = GUIChar::currperk;
  // The name and description arrays hold five texts, so an id outside 0 to 4 shows nothing.
  if (!p || p->id < 0 || p->id >= 5) return;
  auto id = static_cast<size_t>(p->id);
  GUIM::DrawText({S(100), S(480), S(220), S(28)}, sPerkName[id], 3, BaseColor::Orange, 0, 20, true);
  GUIM::DrawText({S(100), S(508), S(260), S(40)}, sPerkDesc[id], 0, BaseColor::White, 0, 14, true);
  GUIM::DrawText({S(100), S(544), S(220), S(64)},
                 std::to_string(GUIChar::currperk_level) + "/" + std::to_string(p->maxlevel), 4, BaseColor::White, 0,
                 32, true);
}

void CharScreen::DrawBuy() {
  PerkData* p = GUIChar::currperk;
  int coin = 0, crystal = 0;
  // StepPrice fills both prices for the stored level; when it returns false, neither price nor
  // button appears.
  if (!p || !GUIChar::StepPrice(*p, GUIChar::currperk_level, coin, crystal)) return;
  menu::PricePanel(std::to_string(coin), std::to_string(crystal));
  Rect b{W() - S(300), H() - S(89), S(200), S(48)};
  if (require) {
    GUIM::DrawText(b, "ТРЕБУЕТСЯ ПРЕДЫДУЩЕЕ УЛУЧШЕНИЕ", 5, BaseColor::Yellow, 0, 16, true);
    return;
  }
  if (menu::ActionButton(b, sBuy, 16) && !GUIChar::showconfirm) {
    GUIChar::showconfirm = true;
    GUIChar::currency = kCurrencyNone;
    // The offer, perk id and class are fixed at the press, and the dialog works from them on later
    // passes.
    offer.title = sBuy + " - " + sPerkName[static_cast<size_t>(p->id)];
    offer.coin = coin;
    offer.crystal = crystal;
    buy_id = p->id;
    buy_class = GUIInv2::ShownClass();
  }
}
