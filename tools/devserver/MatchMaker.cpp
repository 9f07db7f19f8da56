/*
 * Forms matches from players waiting in queues, each a vector kept in join order. Join appends and
 * Tick takes from the front, so the front entry is the one that has waited longest. Join removes a
 * player from its old queue first, which keeps a gid in at most one place; Leave and QueueOf rely
 * on that and stop at the first hit.
 */
#include "tools/devserver/MatchMaker.h"

#include <algorithm>

namespace devserver {

bool MatchMaker::Join(int32_t gid, int qid, double now) {
  if (qid < 0 || qid >= kQueues) return false;
  // Joining the same queue again keeps the place and the waiting time already gained.
  if (QueueOf(gid) == qid) return true;
  Leave(gid);
  queues_[static_cast<size_t>(qid)].push_back({gid, now});
  return true;
}

bool MatchMaker::Leave(int32_t gid) {
  for (auto& q : queues_) {
    auto it = std::find_if(q.begin(), q.end(), [&](const Waiting& w) { return w.gid == gid; });
    if (it != q.end()) {
      q.erase(it);
      return true;
    }
  }
  return false;
}

int MatchMaker::QueueOf(int32_t gid) const {
  for (int i = 0; i < kQueues; ++i)
    for (const Waiting& w : queues_[static_cast<size_t>(i)])
      if (w.gid == gid) return i;
  return -1;
}

int MatchMaker::Count(int qid) const {
  return qid >= 0 && qid < kQueues ? static_cast<int>(queues_[static_cast<size_t>(qid)].size()) : 0;
}

std::vector<int32_t> MatchMaker::Members(int qid) const {
  std::vector<int32_t> out;
  if (qid < 0 || qid >= kQueues) return out;
  for (const Waiting& w : queues_[static_cast<size_t>(qid)]) out.push_back(w.gid);
  return out;
}

std::vector<MatchMaker::Formed> MatchMaker::Tick(double now, bool bots, double wait, int servers) {
  std::vector<Formed> out;
  // Queues are served in index order, so when servers are scarce the lower queue gets them first.
  for (int qid = 0; qid < kQueues && static_cast<int>(out.size()) < servers; ++qid) {
    auto& q = queues_[static_cast<size_t>(qid)];
    const int size = kMatchSize[static_cast<size_t>(qid)];
    while (!q.empty() && static_cast<int>(out.size()) < servers) {
      const bool full = static_cast<int>(q.size()) >= size;
      const bool waited = bots && now - q.front().since >= wait;
      if (!full && !waited) break;
      Formed f;
      f.qid = qid;
      const int take = std::min<int>(size, static_cast<int>(q.size()));
      // Five waiting for a match of ten get teams 0, 1, 0, 1, 0, and five places go to bots.
      for (int i = 0; i < take; ++i) f.members.push_back({q[static_cast<size_t>(i)].gid, i % 2});
      f.bots = size - take;
      q.erase(q.begin(), q.begin() + take);
      out.push_back(std::move(f));
    }
  }
  return out;
}

}  // namespace devserver
