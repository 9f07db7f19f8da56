#include "game/economy/GUIChar.h"

GUIChar::GUIChar() {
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
  if (perks[0]) return;
  for (const PerkSpec& s : kPerks) {
    PerkData* prev = s.prev >= 0 ? perks[static_cast<size_t>(s.prev)].get() : nullptr;
    std::vector<int> cost(s.cost.begin(), s.cost.begin() + s.maxlevel);
    perks[static_cast<size_t>(s.id)] = std::make_unique<PerkData>(s.id, std::string(s.n), s.maxlevel, s.bonus,
                                                                  std::move(cost), prev);
  }
  for (PerkDataTree& tree : perktree)
    for (const PerkSpec& s : kPerks) tree.perk[static_cast<size_t>(s.id)] = perks[static_cast<size_t>(s.id)].get();
}

void GUIChar::ResetStatics() {
  cs = nullptr;
  show = false;
  for (auto& p : perks) p.reset();
  perktree = {};
  currperk = nullptr;
  currperk_level = 0;
  key.clear();
}
