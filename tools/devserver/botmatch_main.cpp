// voltrane-botmatch: bots-only matches of the devserver's game server, played on a simulated
// clock as fast as the machine goes, to measure by hand how the bots fare against each other:
// who wins the rounds, how they end, how long they last. Never part of ctest or CI.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "engine/core/CommandLine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "tools/devserver/Match.h"

namespace {

using devserver::BotSkill;
using devserver::Match;

// A bots-only match has no client to tell anything.
struct Nobody : Match::Host {
  // The callbacks are empty because Play reads everything it needs from the Match itself after
  // each tick: phase, round wins and capture progress.
  void Send(int, const devserver::Bytes&) override {}
  void Drop(int, std::string_view) override {}
  void Ended(const std::vector<devserver::MatchCredit>&) override {}
};

// One entry for each stretch of Live play that Play saw end. The seconds are counted in whole
// ticks, so a length is only as fine as the 0.05 s step.
struct Round {
  size_t map;        // index in the rotation
  int winner;        // team 0 or 1, 2 for a draw
  BotSkill skill;    // of the winning team
  bool captured;     // the zone was taken (else the time ran out)
  double seconds;    // of play, from the live start
};

// Plays one whole match and appends its rounds; false when it found no result in an hour.
bool Play(const devserver::MatchConfig& cfg, const devserver::MapInfo& map, size_t index, std::vector<Round>& out) {
  // Declared before the match that refers to it, so it is destroyed after the match.
  Nobody host;
  Match m(cfg, map, host);
  constexpr double kStep = 0.05;  // the game server's tick
  // Simulated seconds, advanced only by the loop below and never read from a real clock. An hour
  // is 72000 ticks of 0.05 s.
  double now = 0.0, liveAt = 0.0;
  m.StartBotsOnly(now);
  Match::Phase was = m.phase();
  // The score before the current round. Comparing it with the score after the round is how the
  // winner is found, so it has to be renewed once a round is recorded.
  auto wins = m.RoundWins();
  while (now < 3600.0) {
    m.Tick(now += kStep);
    const Match::Phase is = m.phase();
    // A round's clock starts at the tick that first shows Live, which leaves the preparation time
    // out of its length.
    if (is == Match::Phase::Live && was != Match::Phase::Live) liveAt = now;
    // This stands before the check for Ended, because the last round may go straight from Live to
    // Ended and would otherwise be lost.
    if (was == Match::Phase::Live && is != Match::Phase::Live) {
      const auto after = m.RoundWins();
      // The team whose count grew won the round, and if neither grew it is a draw. From 2:1 to 2:2
      // gives team 1, and 2:1 unchanged gives 2.
      const int winner = after[0] > wins[0] ? 0 : after[1] > wins[1] ? 1 : 2;
      // Progress is read in the same tick that play stops, and only for the winner. The test for a
      // draw comes first because 2 is not an index into the teams.
      const bool captured = winner < 2 && m.CaptureProgress()[static_cast<size_t>(winner)] >= 100.0f;
      // A draw has no winning side, so the skill of team 0 fills the field. Readers must look at
      // winner before they use skill, as Tally does.
      out.push_back({index, winner, cfg.botSkill[winner < 2 ? static_cast<size_t>(winner) : 0], captured, now - liveAt});
      wins = after;
    }
    if (is == Match::Phase::Ended) return true;
    was = is;
  }
  // The time limit ran out. Rounds already appended stay in the output vector.
  return false;
}

// A whole of zero gives 0 instead of a division by zero, which happens when every round was drawn.
double Percent(int part, int whole) { return whole > 0 ? 100.0 * part / whole : 0.0; }

// What the ROUNDS came to.
struct Tally {
  std::array<int, 3> won{0, 0, 0};  // by team 0, team 1, drawn
  int captured = 0, firstWins = 0;
  std::vector<double> lengths;      // sorted

  // Rounds come in playing order, and the lengths are sorted at the end because Quantile and the
  // caller's front() and back() rely on it. With both sides of equal skill, firstWins counts every
  // round that has a winner, so it tells something only when the skills differ.
  Tally(const std::vector<Round>& rounds, BotSkill first) {
    for (const Round& r : rounds) {
      ++won[static_cast<size_t>(r.winner)];
      captured += r.captured ? 1 : 0;
      firstWins += r.winner < 2 && r.skill == first ? 1 : 0;
      lengths.push_back(r.seconds);
    }
    std::sort(lengths.begin(), lengths.end());
  }
  // Draws are left out, so the two teams' percentages share one base: 6, 3 and 1 drawn give 66.7 %
  // and 33.3 % of 9.
  int Decided() const { return won[0] + won[1]; }
  // Picks the nearest recorded length without interpolating. Four lengths and q = 0.5 give 0.5 * 3
  // + 0.5 = 2, the third shortest. It needs at least one round, since size() - 1 wraps around on
  // an empty list.
  double Quantile(double q) const { return lengths[static_cast<size_t>(q * static_cast<double>(lengths.size() - 1) + 0.5)]; }
  std::string Teams() const {
    return fmt::format("team 0 won {} ({:.1f} % of the {} with a winner), team 1 won {} ({:.1f} %), drawn {}", won[0],
                       Percent(won[0], Decided()), Decided(), won[1], Percent(won[1], Decided()), won[2]);
  }
};

}  // namespace

int main(int argc, char** argv) {
  devserver::MatchConfig cfg;
  int rounds = 100;
  std::string mapDir, skill = "normal", against;
  std::vector<std::string> maps = {"map2", "map3", "map4", "map5", "map6", "map7", "map8"};
  uint32_t seed = 0;
  bool verbose = false;
  // The content build's map descriptions sit beside bin/ in the build folder.
  mapDir = (std::filesystem::path(engine::paths::ExecutableDir()).parent_path() / "content" / "maps").string();
  const std::vector<std::string> skills(devserver::kBotSkillNames.begin(), devserver::kBotSkillNames.end());

  CLI::App app{"voltrane-botmatch: bots-only matches on a simulated clock, and how their rounds went"};
  engine::AddVersionFlag(app, "voltrane-botmatch");
  // A positive count also guarantees that at least one round is recorded before the statistics are
  // computed.
  app.add_option("--rounds", rounds, "rounds to play at least (whole matches are played)")->capture_default_str()->check(CLI::PositiveNumber);
  app.add_option("--skill", skill, "skill of the first side's bots")->capture_default_str()->check(CLI::IsMember(skills));
  app.add_option("--against", against, "skill of the other side's bots (default: the same); the sides swap teams every match")
      ->check(CLI::IsMember(skills));
  app.add_option("--maps", maps, "maps the matches take turns on")->capture_default_str()->delimiter(',');
  app.add_option("--map-dir", mapDir, "folder of the map descriptions")->capture_default_str()->check(CLI::ExistingDirectory);
  app.add_option("--players", cfg.capacity, "bots in a match, both teams")->capture_default_str()->check(CLI::Range(2, 10));
  app.add_option("--prep-seconds", cfg.prepSeconds, "preparation time of a round")->capture_default_str()->check(CLI::NonNegativeNumber);
  app.add_option("--round-seconds", cfg.roundSeconds, "playing time of a round")->capture_default_str()->check(CLI::PositiveNumber);
  app.add_option("--respawn-seconds", cfg.respawnSeconds, "seconds from death to respawn")->capture_default_str()->check(CLI::NonNegativeNumber);
  app.add_option("--capture-rate", cfg.captureRate, "percent of the zone a second for one bot alone in it")
      ->capture_default_str()
      ->check(CLI::Range(0.1, 100.0));
  app.add_option("--seed", seed, "seed of the first match, each next one adds 1 (0: random seeds)")->capture_default_str();
  app.add_flag("--verbose", verbose, "one line for every round");
  CLI11_PARSE(app, argc, argv);
  if (against.empty()) against = skill;

  engine::log::SetQuiet(true);
  if (seed == 0) seed = std::random_device{}();
  // Each name passed the IsMember check or was copied from one that did, so both are dereferenced
  // without a test.
  const BotSkill first = *devserver::ParseBotSkill(skill), second = *devserver::ParseBotSkill(against);
  std::vector<Round> played;
  int matches = 0;
  // The count is checked only between matches, so the total may exceed the request: at 7 rounds a
  // match, 100 requested rounds take 15 matches and give 105.
  while (static_cast<int>(played.size()) < rounds) {
    // The maps are taken in a circle. With the seven default ones, matches 0 and 7 are both on
    // map2, with the sides on opposite teams.
    const std::string& name = maps[static_cast<size_t>(matches) % maps.size()];
    std::string why;
    auto map = devserver::MapInfo::Load(mapDir, name, &why);
    if (!map) {
      fmt::print(stderr, "voltrane-botmatch: {}: {}\n", name, why);
      return 1;
    }
    cfg.map = name;
    // Derived from the match number, so a single match can be named by its map and seed in the
    // messages below. The unsigned sum wraps around at the top of its range.
    cfg.seed = seed + static_cast<uint32_t>(matches);
    // Each side plays as either team in turn, so a map that favours one team favours both sides alike.
    cfg.botSkill = matches % 2 == 0 ? std::array{first, second} : std::array{second, first};
    // The vector grows over all matches, so this marks where the coming match's rounds begin for
    // the verbose lines.
    const size_t before = played.size();
    // A match without a result ends the whole run with status 1, and no statistics are printed for
    // the rounds before it.
    if (!Play(cfg, *map, static_cast<size_t>(matches) % maps.size(), played)) {
      fmt::print(stderr, "voltrane-botmatch: the match on {} with seed {} found no result in an hour\n", name, cfg.seed);
      return 1;
    }
    if (verbose)
      for (size_t i = before; i < played.size(); ++i)
        fmt::print("match {} ({} seed {}) round {}: {} after {:.0f} s by {}\n", matches + 1, name, cfg.seed, i - before + 1,
                   played[i].winner == 2 ? std::string("draw") : fmt::format("team {} ({})", played[i].winner,
                                                                        devserver::kBotSkillNames[static_cast<size_t>(played[i].skill)]),
                   played[i].seconds, played[i].captured ? "capture" : "time");
    ++matches;
  }

  const Tally all(played, first);
  const int total = static_cast<int>(played.size()), decided = all.Decided();
  fmt::print("{} matches, {} rounds (seeds {} to {}; {} s rounds, {} s preparation, capture {} %/s)\n", matches, total, seed,
             seed + static_cast<uint32_t>(matches) - 1, cfg.roundSeconds, cfg.prepSeconds, cfg.captureRate);
  fmt::print("{}\n", all.Teams());
  if (first != second)
    fmt::print("{} won {} ({:.1f} %), {} won {} ({:.1f} %) of the rounds with a winner\n", skill, all.firstWins,
               Percent(all.firstWins, decided), against, decided - all.firstWins, Percent(decided - all.firstWins, decided));
  fmt::print("ended by capture {}, by time {}\n", all.captured, total - all.captured);
  fmt::print("round length: median {:.0f} s, quartiles {:.0f} s and {:.0f} s, shortest {:.0f} s, longest {:.0f} s\n",
             all.Quantile(0.5), all.Quantile(0.25), all.Quantile(0.75), all.lengths.front(), all.lengths.back());
  // With a single map this table would only repeat the totals, so the condition skips it. Rounds
  // are matched by position in the list, so a map listed twice gets two lines.
  for (size_t i = 0; maps.size() > 1 && i < maps.size(); ++i) {
    std::vector<Round> on;
    std::copy_if(played.begin(), played.end(), std::back_inserter(on), [i](const Round& r) { return r.map == i; });
    // A short run may stop before a map has had its turn, and Quantile must not be called without
    // rounds.
    if (on.empty()) continue;
    const Tally t(on, first);
    fmt::print("  {}: {}; by capture {} of {}; median {:.0f} s\n", maps[i], t.Teams(), t.captured, on.size(), t.Quantile(0.5));
  }
  return 0;
}
