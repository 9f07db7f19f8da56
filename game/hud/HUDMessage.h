// The message lists over a match: the chat (with the line being typed), the kill feed and the
// class-skill notices. Lines arrive from the game link and the roster and go into the current
// match, which owns them (game/state/Match.h); the HUD draws them in its pass through _OnGUI.
#pragma once
#include <deque>
#include <string>

#include <glm/vec4.hpp>

#include "engine/scene/Component.h"

class Match;
#include "game/state/BaseColor.h"

class HUDMessage : public engine::Component {
 public:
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
  static inline std::string sSkillAmmo = "ПАТРОНЫ", sSkillScanner = "ВРАГИ ОБНАРУЖЕНЫ", sSkillHealth = "ЗДОРОВЬЕ";

  static inline std::string sTeamChat = "(команде) ";

  void Awake() override;
  /// The texts again, once the language table is loaded.
  void LoadEnd() override { Awake(); }

  /// A chat line from player ID; dropped when chat is off, the roster has no such player or no
  /// match is on.
  static void AddChat(int id, const std::string& msg, int teamchat);
  /// A kill-feed line: AID eliminated VID with weapon WID; dropped unless both are in the roster
  /// of a match.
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
  static void DrawChat(const Match& m);
  static void DrawChatEdit();
  // The expired lines leave as they are drawn.
  static void DrawDeath(Match& m);
  static void DrawSkill(Match& m);
};
