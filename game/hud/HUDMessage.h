// The message lists over a match: the chat (with the line being typed), the kill feed and the
// class-skill notices. Lines arrive from the game link and the roster; the HUD draws them in its
// pass through _OnGUI. The lists live for the whole process.
#pragma once
#include <deque>
#include <string>

#include <glm/vec4.hpp>

#include "engine/scene/Component.h"
#include "game/gui/BaseColor.h"

struct ChatData {
  BaseColor c = BaseColor::White;
  std::string name, msg;
  float time = 0.0f;
  int teamchat = 0;
};

struct DeathData {
  std::string aname, vname;
  int wid = 0;
  float time = 0.0f;
};

struct SkillData {
  int skillid = 0;
  std::string msg;
  glm::vec4 c{1.0f}, ci{0.0f};
  float time = 0.0f;
};

class HUDMessage : public engine::Component {
 public:
  static constexpr size_t kChatLines = 15, kDeathLines = 10;
  static constexpr float kChatSeconds = 8.0f, kDeathSeconds = 7.0f, kSkillSeconds = 5.0f;

  static inline HUDMessage* cs = nullptr;
  static inline bool show = true;
  /// The chat line is open for typing, to the own team (teamchat 1) or to all (0).
  static inline bool showchatedit = false;
  static inline std::string sEdit;
  static inline int teamchat = 1;
  /// The frame the line was opened in: the key that opened it neither types nor sends.
  static inline long openedFrame = -1;
  /// 1: incoming chat is shown; 1: it goes through the word filter.
  static inline int chatenable = 1;
  static inline int chatfilter = 1;
  static inline std::deque<ChatData> chat;
  static inline std::deque<DeathData> death;
  static inline std::deque<SkillData> skill;
  static inline std::string sSkillAmmo = "ПАТРОНЫ", sSkillScanner = "ВРАГИ ОБНАРУЖЕНЫ", sSkillHealth = "ЗДОРОВЬЕ";

  static inline std::string sTeamChat = "(команде) ";

  void Awake() override;
  /// The texts again, once the language table is loaded.
  void LoadEnd() override { Awake(); }

  /// A chat line from player ID; dropped when chat is off or the roster has no such player.
  static void AddChat(int id, const std::string& msg, int teamchat);
  /// A kill-feed line: AID eliminated VID with weapon WID; dropped unless both are in the roster.
  static void AddDeath(int aid, int vid, int wid);
  static void AddSkill(int skillid, int val);
  /// Opens (or closes) the chat line for target T (0 all, 1 team); the typed text starts empty.
  static void SetChatEdit(bool val, int t);
  /// Sends the typed line cleaned (blanks collapsed, angle brackets removed); an empty one is not sent.
  static void ValidateAndSend(int teamchat);
  static void SetActive(bool val) { show = val; }
  /// The lists and the open chat line, drawn by the HUD's pass.
  static void _OnGUI();

  static void ResetStatics();

 private:
  static void DrawChat();
  static void DrawChatEdit();
  static void DrawDeath();
  static void DrawSkill();
};
