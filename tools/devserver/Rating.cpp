#include "tools/devserver/Rating.h"

#include <algorithm>

namespace devserver::rating {

Page Build(const std::vector<Account>& top, const Account& me, int page, int ratedGames) {
  Page p;
  const int n = std::min<int>(static_cast<int>(top.size()), kTableRows);
  for (int i = 0; i < n; ++i)
    if (top[static_cast<size_t>(i)].gid == me.gid) p.position = i;
  if (p.position == kNotRated) {
    // Rated but below the table counts as complete progress; otherwise the share of games played.
    p.percent = me.gametotal >= ratedGames ? 100 : std::clamp(me.gametotal * 100 / std::max(1, ratedGames), 0, 99);
  }
  if (page < 0 || page >= kPages) return p;
  for (int i = page * kPageRows; i < std::min(n, (page + 1) * kPageRows); ++i) {
    const Account& a = top[static_cast<size_t>(i)];
    p.rows.push_back(Row{i, a.name, a.exp, a.frags, a.deaths, a.gamewin, a.gametotal, progress::Level(a.exp)});
  }
  return p;
}

}  // namespace devserver::rating
