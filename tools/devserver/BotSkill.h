// How well the devserver's bots play, chosen per match (and per team by the bot-match tool).
#pragma once
#include <array>
#include <optional>
#include <string_view>

namespace devserver {

/// A bot's skill: its aim, how soon it fires at an enemy it has just noticed, how fast it moves
/// and how often it heads for the capture zone rather than around it.
enum class BotSkill { Easy, Normal, Hard };
inline constexpr std::array<std::string_view, 3> kBotSkillNames = {"easy", "normal", "hard"};

/// The skill named NAME (one of kBotSkillNames), or none.
inline std::optional<BotSkill> ParseBotSkill(std::string_view name) {
  for (size_t i = 0; i < kBotSkillNames.size(); ++i)
    if (name == kBotSkillNames[i]) return static_cast<BotSkill>(i);
  return std::nullopt;
}

}  // namespace devserver
