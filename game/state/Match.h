// The match the player is in, from connecting to a game server until leaving it (DropMenu): the
// one object that owns what a match leaves on screen. Starting a match creates it, leaving
// destroys it, so nothing of one match shows in the next. Handlers write into it; the HUD reads it.
#pragma once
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

class Match : public Lifetime<Match> {
 public:
  static constexpr size_t kChatLines = 15, kDeathLines = 10;

  /// The chat, newest last; the oldest line goes past kChatLines.
  std::deque<ChatData> chat;
  /// The kill feed, newest last; the oldest line goes past kDeathLines.
  std::deque<DeathData> death;
  /// The class-skill notices, newest last.
  std::deque<SkillData> skill;

  void AddChat(ChatData line);
  void AddDeath(DeathData line);
  void AddSkill(SkillData notice) { skill.push_back(std::move(notice)); }
};
