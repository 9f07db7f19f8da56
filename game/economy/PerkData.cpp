/*
 * Builds a perk record and works out a perk's effect as bonus times level: a bonus of 5 at level 3
 * gives 15.
 */
#include "game/economy/PerkData.h"

PerkData::PerkData(int id_, std::string n_, int maxlevel_, int bonus_, std::vector<int> cost_, PerkData* prev_)
    : id(id_), n(std::move(n_)), maxlevel(maxlevel_), bonus(bonus_), cost(std::move(cost_)), prev(prev_) {}

int PerkDataTree::GetBonus(int perkid) const {
  if (perkid < 0 || perkid >= kPlaces) return 0;
  const PerkData* p = perk[static_cast<size_t>(perkid)];
  return p ? p->bonus * perklevel[static_cast<size_t>(perkid)] : 0;
}
