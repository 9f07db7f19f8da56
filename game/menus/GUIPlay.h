// The play-queue screen: the three match-making queues (5 against 5, 3 against 3, 1 against 1),
// their counts from the master server and the search in progress.
#pragma once
#include <array>
#include <string>

#include "engine/gui/Rect.h"
#include "engine/scene/Component.h"
#include "game/net/MasterProtocol.h"

class GUIPlay : public engine::Component {
 public:
  static constexpr int kQueues = 3;
  /// Players per match in queues 0, 1, 2.
  static constexpr std::array<int, kQueues> maxpl = {10, 6, 2};

  static inline GUIPlay* cs = nullptr;
  static inline bool show = false;
  /// Status text of queues 0..2 (set by the master server's status message); entry 3 unused.
  static inline std::array<std::string, 4> sQueue = {"В ОЧЕРЕДИ N/A", "В ОЧЕРЕДИ N/A", "В ОЧЕРЕДИ N/A", ""};
  /// 0 choosing a queue, 1 searching.
  static inline int state = 0;
  static inline std::array<std::string, kQueues> sLabel = {"5x5", "3x3", "1x1"};
  static inline std::string sGame;
  static inline std::string sFind = "ПОИСК ИГРОКОВ";

  std::array<engine::Rect, 4> rButton;

  void Awake() override { cs = this; }
  void OnResize() override;
  void OnGUI() override;

  static void SetActive(bool v) { show = v; }
  /// The search progress of queue QID: COUNT players of the match's maxpl found. An id outside
  /// 0..2 is ignored.
  static void UpdateQueue(int qid, int count);
  /// Joins queue QID (0..2).
  static void Join(int qid);
  /// Leaves the queue.
  static void CancelSearch();

  // Handler of the master link (main thread, from its dispatch).
  static void recv_mmstatus(const mastermsg::RecvMmStatus& m);

  static void ResetStatics();
};
