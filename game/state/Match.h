// The match the player is in, from connecting to a game server until leaving it (DropMenu): the
// one object that owns what a match leaves on screen. Starting a match creates it, leaving
// destroys it, so nothing of one match shows in the next. Handlers write into it; the HUD reads it.
#pragma once
#include <array>
#include <cstddef>
#include <deque>
#include <string>

#include <glm/vec4.hpp>

#include "game/state/BaseColor.h"
#include "game/state/Lifetime.h"

/// A chat line: the sender's name in its team's colour, the text, when it came, whether it went to the team only.
struct ChatData {
  BaseColor c = BaseColor::White;
  std::string name, msg;
  float time = 0.0f;
  int teamchat = 0;
};

/// A kill-feed line: attacker and victim (marked up in their team colours) and the weapon.
struct DeathData {
  std::string aname, vname;
  int wid = 0;
  float time = 0.0f;
};

/// A class-skill notice: the skill, its text, the text's and the icon's colours.
struct SkillData {
  int skillid = 0;
  std::string msg;
  glm::vec4 c{1.0f}, ci{0.0f};
  float time = 0.0f;
};

/// The rounds of a match as the HUD shows them, written by the game server's round and score
/// messages and by the roster's deaths and spawns.
struct RoundState {
  /// Seconds of preparation left before the round starts; 0 for none.
  int TimerPrepare = 0;
  /// The round clock as shown.
  std::string sRoundTime = "00:00";
  /// Index of the lead text: 0 winning, 1 losing, 2 draw.
  int lead = 2;
  /// Round-win markers.
  std::array<BaseColor, 4> cScore{BaseColor::White, BaseColor::White, BaseColor::White, BaseColor::White};
  /// Seconds from a death to the respawn on this match's server. The protocol does not say it,
  /// so it is taken from the last few deaths and respawns of any player seen within a round; 5
  /// until one is seen.
  static constexpr float kDefaultRespawnSeconds = 5.0f;
  float respawnSeconds = kDefaultRespawnSeconds;
  /// When each player died in this round, or below 0 (the respawn time is measured from it).
  std::array<float, 10> diedAt{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  /// The last few death-to-respawn times seen (0: none yet), and where the next one goes.
  std::array<float, 5> seen{};
  size_t seenNext = 0;
};

class Match : public Lifetime<Match> {
 public:
  static constexpr size_t kChatLines = 15, kDeathLines = 10;

  /// The chat, newest last; the oldest line goes past kChatLines.
  std::deque<ChatData> chat;
  /// The kill feed, newest last; the oldest line goes past kDeathLines.
  std::deque<DeathData> death;
  /// The class-skill notices, newest last.
  std::deque<SkillData> skill;
  RoundState round;

  /// The current match's rounds; the state before any round outside a match.
  static const RoundState& CurrentRound() {
    static const RoundState kNone;
    const Match* match = Current();
    return match ? match->round : kNone;
  }

  void AddChat(ChatData line);
  void AddDeath(DeathData line);
  void AddSkill(SkillData notice) { skill.push_back(std::move(notice)); }
};
