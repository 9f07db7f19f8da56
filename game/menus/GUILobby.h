// The pre-match lobby the master server opens once it has put the player into a match: both
// teams' members with their class icons, the 30-second countdown that then connects to the
// match, a class row, and a chat with the other members.
#pragma once
#include <array>
#include <deque>
#include <string>
#include <vector>

#include "engine/gui/Rect.h"
#include "engine/scene/Component.h"
#include "game/net/MasterProtocol.h"
#include "game/hud/ChatMsg.h"

/// One lobby member.
struct PlayerLobby {
  int gid = 0;
  std::string playername;
  int team = 0;
  int classid = 0;
};

class GUILobby : public engine::Component {
 public:
  /// Seconds of the countdown before the match (30; a setting, so tests can wait less).
  static inline int countdown = 30;
  static constexpr size_t kChatLines = 4;
  static constexpr int kSlots = 10;

  static inline GUILobby* cs = nullptr;
  static inline bool show = false;
  static inline std::vector<PlayerLobby> pl;
  static inline std::deque<ChatMsg> cm;
  static inline int selectstate = 0;
  static inline int selectclass = -1;
  /// Game time when the lobby opened.
  static inline float tTimer = 0.0f;
  static inline int iTimeVal = -1;
  static inline std::string sTimeVal;
  static inline std::string sEdit;
  static inline bool showchatedit = false;
  /// The countdown has connected; it does so once per opening.
  static inline bool connected = false;

  void Awake() override { cs = this; }
  void OnGUI() override;

  static void SetActive(bool v);
  /// A chat line from member GID; lines from senders not in the lobby are dropped.
  static void AddChat(int gid, const std::string& msg);
  /// Sends the typed line: words joined by single blanks, without "<" and ">"; nothing for an
  /// empty line. The line is emptied either way.
  static void SendMsg();
  /// The text SendMsg sends for LINE (empty: nothing is sent).
  static std::string CleanChat(const std::string& line);

  /// Slot 0..9 of each member in list order (-1: not shown): team 0 fills 4, 3, 2, 1, 0 and team
  /// 1 fills 5, 6, 7, 8, 9; other teams and a sixth member of a side get none.
  static std::vector<int> SlotsOf(const std::vector<PlayerLobby>& members);
  /// Seconds left at NOW: `countdown` minus the whole seconds since the lobby opened; -1 once that falls
  /// below 0 (the countdown has ended).
  static int Remaining(float now);
  /// Up to four owned weapons of class CLS (ids in catalogue order); none for a class above 4.
  static std::vector<int> ClassWeapons(int cls);
  /// The places of N weapon cards in a row centred under the class row.
  static std::vector<engine::Rect> WeaponPlaces(size_t n);
  /// True when this frame's keys send the open chat line: Return or keypad Enter, or any other
  /// key pressed while Control or Command is held. The key is used up.
  static bool SendKeyPressed();
  /// The colour of the countdown with V seconds left: red below 5, yellow below 15, else white.
  static int TimerColor(int v);

  // Handlers of the master link (main thread, from its dispatch).
  static void recv_play(const mastermsg::RecvPlay& m);
  static void recv_lobbyplayer(const mastermsg::RecvLobbyPlayer& m);
  static void recv_chat(const mastermsg::RecvChat& m);

  static void ResetStatics();

 private:
  void DrawTimer();
  void DrawPlayers();
  void DrawClassRow();
  void DrawChat();
  void DrawChatEdit();
};
