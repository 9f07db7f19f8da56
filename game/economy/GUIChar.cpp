/*
 * Keeps one shared set of perk definitions, and for each class a tree of levels that points at
 * them. InitPerks builds the definitions and links the trees; the levels arrive separately,
 * written straight into perktree by GUIWeapon::recv_upgrades. Level is the bounded way to read
 * them, and NeedsPrevious builds on it. Since this state is static, it outlives the component
 * until ResetStatics.
 */
#include "game/economy/GUIChar.h"

#include <algorithm>

#include "game/menus/GUIMain.h"

GUIChar::GUIChar() {
  // The member arrays have four places, so kClassBase must not grow past four rows without them.
  for (size_t c = 0; c < kClassBase.size(); ++c) {
    healthdata[c] = kClassBase[c].health;
    armordata[c] = kClassBase[c].armor;
    speeddata[c] = kClassBase[c].speed;
  }
}

// The perks are built as soon as the screen exists rather than at its first frame, so that the
// skill and special cooldowns read real bonuses however early a match starts.
void GUIChar::Awake() {
  cs = this;
  InitPerks();
}

void GUIChar::InitPerks() {
  // The first place doubles as the mark that the perks are built, so a second call leaves existing
  // pointers valid.
  if (perks[0]) return;
  for (const PerkSpec& s : kPerks) {
    // The predecessor is looked up among perks already built, so its row must come earlier in
    // kPerks; otherwise prev stays null and the perk waits for nothing.
    PerkData* prev = s.prev >= 0 ? perks[static_cast<size_t>(s.prev)].get() : nullptr;
    std::vector<int> cost(s.cost.begin(), s.cost.begin() + s.maxlevel);
    perks[static_cast<size_t>(s.id)] = std::make_unique<PerkData>(s.id, std::string(s.n), s.maxlevel, s.bonus,
                                                                  std::move(cost), prev);
  }
  for (PerkDataTree& tree : perktree)
    for (const PerkSpec& s : kPerks) tree.perk[static_cast<size_t>(s.id)] = perks[static_cast<size_t>(s.id)].get();
}

void GUIChar::SetActive(bool v) {
  show = v;
  showconfirm = false;
  currency = kCurrencyNone;
  if (v)
    GUIMain::CreateChar({0.0f, -0.25f, -6.5f}, {0.0f, 150.0f, 0.0f});
  else
    GUIMain::DestroyChar();
  currperk = nullptr;
}

int GUIChar::Level(int c, const PerkData& p) {
  if (c < 0 || c >= static_cast<int>(perktree.size()) || p.id < 0 || p.id >= PerkDataTree::kPlaces) return 0;
  return std::clamp(perktree[static_cast<size_t>(c)].perklevel[static_cast<size_t>(p.id)], 0, p.maxlevel);
}

bool GUIChar::NeedsPrevious(int c, const PerkData& p) { return p.prev && Level(c, *p.prev) == 0; }

bool GUIChar::StepPrice(const PerkData& p, int level, int& coin, int& crystal) {
  if (level < 0 || level >= p.maxlevel || level >= static_cast<int>(p.cost.size())) return false;
  // The cost list is indexed by the current level, so level 0 reads the first step. A cost of 3
  // there gives 3 crystals or 3000 coins.
  crystal = p.cost[static_cast<size_t>(level)];
  coin = crystal * 1000;
  return true;
}

void GUIChar::ResetStatics() {
  showconfirm = false;
  currency = kCurrencyNone;
  cs = nullptr;
  show = false;
  for (auto& p : perks) p.reset();
  perktree = {};
  currperk = nullptr;
  currperk_level = 0;
  key.clear();
}
