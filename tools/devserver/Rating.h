// The rating table of the master server: pages of 25 rows of the best 500 rated accounts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/devserver/Account.h"

namespace devserver::rating {

inline constexpr int kPageRows = 25;
inline constexpr int kTableRows = 500;
inline constexpr int kPages = kTableRows / kPageRows;
inline constexpr int kNotRated = 9999;

struct Row {
  int32_t pos = 0;  // 0-based place
  std::string name;
  int32_t exp = 0, frags = 0, deaths = 0, gamewin = 0, gametotal = 0;
  int level = 1;
};

struct Page {
  int position = kNotRated;  // the asking player's 0-based place, or kNotRated
  int percent = 0;           // progress towards being rated (kNotRated only), 0..100
  std::vector<Row> rows;
};

/// Page PAGE (0..19; others give no rows) of TOP (best first, as the store returns it) for the
/// account ME, who needs RATEDGAMES games to be rated.
Page Build(const std::vector<Account>& top, const Account& me, int page, int ratedGames);

}  // namespace devserver::rating
