/*
 * Draws the scrolling list of weapons that fit the class and slot chosen in GUIInv2, equips an
 * owned weapon when its row is pressed, and shows a round view button beside the row last pointed
 * at. That row is remembered as GUIInv2::lastw, with its position in lasty and the time it was
 * first pointed at in dtime. After an equip the menu scene is switched off and on, once the list
 * is finished.
 */
#include "game/menus/InventoryList.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "engine/input/Input.h"
#include "game/state/Lang.h"
#include "game/economy/GUIInv.h"
#include "game/economy/GUIInv2.h"
#include "game/gui/GUIM.h"
#include "game/menus/GUIMain.h"
#include "game/gui/MenuDraw.h"
#include "game/menus/WeaponScreen.h"

using engine::GUI;
using menu::S;
using menu::W;

namespace {

std::string sInventory, sSelect;

}  // namespace

// The pointers are borrowed from GUIInv::weapon, which keeps ownership. Empty entries are skipped,
// and the list stops growing at kRows.
std::vector<WeaponInv*> InventoryList::Listed(int classid, int slot) {
  std::vector<WeaponInv*> out;
  for (auto& w : GUIInv::weapon)
    if (w && GUIInv2::Fits(*w, classid, slot) && out.size() < static_cast<size_t>(kRows)) out.push_back(w.get());
  return out;
}

// Four rows in a view of 370 units give 600 - 370 = 230; two rows fit, and the negative result
// becomes 0.
float InventoryList::MaxScroll(int n, float visible) { return std::max(0.0f, S(150) * static_cast<float>(n) - visible); }

void InventoryList::LoadEnd() {
  sInventory = Lang::GetString("_INVENTORY");
  sSelect = Lang::GetString("_SELECT_WEAPON");
}

void InventoryList::View(WeaponInv* w) {
  if (!w) return;
  WeaponScreen::Open(w);
}

void InventoryList::Draw() {
  float w = W(), now = engine::Time::time;
  // Fetches the texts on first drawing if LoadEnd has not filled them yet.
  if (sInventory.empty()) LoadEnd();
  GUIM::DrawText({w / 2 + S(120), S(220), S(300), S(32)}, sInventory, 4, BaseColor::White, 0, 16, true);
  Rect rBack{w / 2 + S(120), S(260), S(300), S(370)};
  Rect rScroll{w / 2 + S(120), S(260), S(324), S(370)};
  menu::Fill(rBack, menu::kPanel);
  std::vector<WeaponInv*> list = Listed(GUIInv2::currclass, GUIInv2::currslot);
  float contentH = S(150) * static_cast<float>(list.size());
  GUIInv2::scroll = GUIM::BeginScrollView(rScroll, GUIInv2::scroll, {0, 0, S(300), contentH});
  bool equipped = false;
  for (size_t n = 0; n < list.size(); ++n) {
    WeaponInv* wp = list[n];
    Rect r{S(8), S(150) * static_cast<float>(n) + S(8), S(284), S(142)};
    // Hovering counts up to 40 units right of the row, while pressing uses the row itself.
    Rect e{r.x, r.y, r.width + S(40), r.height};
    bool over = GUIM::Contains(e, rScroll);
    if (over || wp == GUIInv2::lastw) {
      // A newly pointed row restarts the view button's growth; staying on the same row leaves the
      // time alone.
      if (wp != GUIInv2::lastw) dtime = now;
      GUIInv2::lastw = wp;
      lasty = r.y;
      menu::Fill(r, {1, 1, 1, 0.16f});
    } else {
      menu::Fill(r, {1, 1, 1, 0.07f});
    }
    Rect in{r.x + S(4), r.y + S(4), r.width - S(8), r.height - S(8)};
    menu::Fill(in, {0, 0, 0, 0.3f});
    const WeaponSet& set = GUIInv2::weaponset[static_cast<size_t>(GUIInv2::ShownClass())];
    if (set.WeaponAt(GUIInv2::currslot) == wp) menu::Fill({in.x, in.yMax() - S(3), in.width, S(3)}, menu::kAccent);
    size_t id = static_cast<size_t>(wp->id);
    // Once its wtime has passed, the picture grows by 10 a second up to full size, so from 0 it
    // takes a tenth of a second.
    if (now > GUIInv::wtime[id]) GUIInv::wscale[id] = std::min(1.0f, GUIInv::wscale[id] + 10.0f * engine::Time::deltaTime);
    float sc = GUIInv::wscale[id];
    if (wp->img) {
      float pw = in.width * sc, ph = in.width * 0.5f * sc;
      menu::Image({in.center().x - pw / 2, in.y + in.width / 4 - ph / 2 + S(14), pw, ph}, wp->img);
    }
    GUIM::DrawText({r.x + S(20), r.y + S(13), S(200), S(32)}, wp->localname, 3, BaseColor::White, 0, 16, true);
    // The price is a fallback for a missing lock picture and is left out when the price is 0.
    if (!wp->purch) {
      if (engine::TexturePtr lock = menu::Picture("GUI/lock"))
        menu::Image({r.x + S(103), r.y + S(32), S(78), S(78)}, lock, {1, 1, 1, 0.4f});
      else if (wp->coin > 0)
        GUIM::DrawText({r.x, r.y + S(100), r.width - S(14), S(32)}, wp->sCoin, 5, BaseColor::Yellow, 0, 14, true);
    } else if (over) {
      GUIM::DrawText({r.x, r.y + S(110), r.width, S(32)}, sSelect, 4, BaseColor::White, 0, 12, true);
    }
    // Weapons not yet purchased ignore the press, and `equipped` allows one equip per draw.
    if (GUIM::HideButton(r, engine::ControlKey::Of(wp->id)) && wp->purch && !equipped) {
      GUIInv2::EquipWeapon(wp);
      GUIInv2::ResetSkin();
      menu::PlayPickup();
      equipped = true;
    }
  }
  GUIM::EndScrollView();
  listDrag.Update(rScroll, contentH, GUIInv2::scroll.y);
  if (equipped) {
    // The preview soldier is rebuilt holding the weapon.
    GUIMain::SetActive(false);
    GUIMain::SetActive(true);
  }

  // The view button beside the row last pointed at.
  if (!GUIInv2::lastw) return;
  // Turns the row's content position into a screen position and keeps the button within the list.
  // Unscrolled, the first row gives 260 + 8 = 268; the fourth gives 718 and is held at 630 - 54 =
  // 576.
  float a = std::clamp(rBack.y + lasty - GUIInv2::scroll.y, rScroll.y, rBack.yMax() - S(54));
  // Grows from 0 to 54 units in an eighth of a second; the offsets of z / 2 below keep the centre
  // still.
  float z = std::min((now - dtime) * 8.0f, 1.0f) * S(54);
  Rect b{rScroll.x - S(25) - z / 2, a + S(27) - z / 2, z, z};
  engine::TexturePtr circle = menu::Picture("GUI/circle"), view = menu::Picture("GUI/view");
  if (circle) menu::Image(b, circle, menu::kAccent);
  else menu::Fill(b, menu::kAccent);
  if (view) menu::Image(b, view, {0, 0, 0, 1});
  else GUIM::DrawText(b, ">", 4, BaseColor::Black, 0, 22, false);
  if (GUIM::HideButton(b)) View(GUIInv2::lastw);
}

void InventoryList::ResetStatics() {
  listDrag = {};
  lasty = dtime = 0.0f;
}
