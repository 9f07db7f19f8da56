// The three play queues of the master server (5 vs 5, 3 vs 3, 1 vs 1) and how they form matches.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace devserver {

class MatchMaker {
 public:
  static constexpr int kQueues = 3;
  static constexpr std::array<int, kQueues> kMatchSize = {10, 6, 2};

  struct Member {
    int32_t gid;
    int team;
  };
  /// A match the queues released: its human members with their teams, and the places left for
  /// bots (the match size minus the members).
  struct Formed {
    int qid = 0;
    std::vector<Member> members;
    int bots = 0;
  };

  /// Puts GID into queue QID (leaving any other queue first); false for an unknown queue.
  bool Join(int32_t gid, int qid, double now);
  /// Takes GID out of its queue; false when it was in none.
  bool Leave(int32_t gid);
  /// The queue GID waits in, or -1.
  int QueueOf(int32_t gid) const;
  int Count(int qid) const;
  /// Members of queue QID in join order.
  std::vector<int32_t> Members(int qid) const;

  /// Releases full matches, and, when BOTS is allowed, a partial one from a queue whose oldest
  /// member has waited WAIT seconds. At most SERVERS matches are released (one per free game
  /// server); the rest keep waiting. Teams alternate in join order.
  std::vector<Formed> Tick(double now, bool bots, double wait, int servers);

 private:
  struct Waiting {
    int32_t gid;
    double since;
  };
  std::array<std::vector<Waiting>, kQueues> queues_;
};

}  // namespace devserver
