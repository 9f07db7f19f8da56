// One authoritative match of a game server: up to ten players in two teams, capture rounds,
// plausibility-checked attacks turned into damage, throwables, class skills, bots, the end.
// It knows nothing of sockets: the game server feeds it messages and time, it answers through
// its Host.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/devserver/Accounts.h"
#include "tools/devserver/BotSkill.h"
#include "tools/devserver/MapInfo.h"
#include "tools/devserver/Wire.h"

namespace devserver {

inline constexpr int kSlots = 10;

/// One class's loadout: weapon and skin ids of the four slots (skin 255 = none).
struct Loadout {
  std::array<int, 4> weapons{0, 4, 5, 17};
  std::array<int, 4> skins{255, 255, 255, 255};
};

/// What a match needs to know of a player, already checked against the account.
struct Profile {
  int32_t gid = 0;  // 0 for bots
  std::string name;
  int level = 1;
  bool bot = false;
  std::array<Loadout, 4> loadouts;                    // per class
  std::array<std::array<uint8_t, 8>, 4> perks{};      // per class
  std::array<uint8_t, 96> upgrades{};                 // weapon * 3 + {ammo, clip, dmg}
};

struct MatchConfig {
  std::string map = "map2";
  int capacity = kSlots;     // players in all, bots included
  bool bots = true;
  // A round: time to look at the map before it starts, then three minutes of play.
  double prepSeconds = 20, roundSeconds = 180, respawnSeconds = 5, breakSeconds = 5, endSeconds = 8;
  int botHealth = 100;  // percent of their class's health and armour the bots have (tests)
  int botAccuracy = -1;  // percent of the bots' shots that hit (tests); -1: fewer the farther
  // Tests: above 0, the bots leave the capture be and each walks to this many metres in front of
  // the nearest living enemy, along its view, stands there facing it and only then fires (no
  // grenades), so a fight happens where the test looks.
  float botStand = 0.0f;
  // Tests: a bot that dies picks the next class at once and everybody is told before it respawns.
  bool botReclass = false;
  // Measuring: every body's place with the wall clock at each tick, and each hit judged, in the log.
  bool tracePlaces = false;
  int roundsToWin = 2, maxRounds = 5;
  // Percent of the zone a second for one player alone in it; a second and a third player add
  // half of that each, more count as three: 50 s alone and 25 s for a team at 2.
  float captureRate = 2.0f;
  std::array<BotSkill, 2> botSkill{BotSkill::Normal, BotSkill::Normal};  // of each team's bots
  uint32_t seed = 1;
};

class Match {
 public:
  class Host {
   public:
    virtual ~Host() = default;
    virtual void Send(int slot, const Bytes& msg) = 0;
    /// The client in SLOT broke the protocol; the host closes it (and calls Leave).
    virtual void Drop(int slot, std::string_view why) = 0;
    /// The match is over: credit these results.
    virtual void Ended(const std::vector<MatchCredit>& credits) = 0;
  };

  enum class Phase { Waiting, Prep, Live, Break, Ended };

  Match(MatchConfig cfg, MapInfo map, Host& host);
  ~Match();

  /// Seats a human on TEAM (-1: the smaller team); the slot, or -1 when the match is full or over.
  int Join(const Profile& p, int team, double now);
  /// The human in SLOT came back on a new connection: it is told the match as it stands, its
  /// own body included.
  void Rejoin(int slot, double now);
  /// Frees SLOT (its client left or was dropped).
  void Leave(int slot, double now);
  /// One whole message (header included) from the client in SLOT.
  void Receive(int slot, std::span<const uint8_t> msg, double now);
  /// Advances timers, rounds, capture, bots; call often (20 times a second).
  void Tick(double now);
  /// Back to an empty waiting match (no players, no bots).
  void Reset();
  /// Fills every seat with bots and starts a match nobody joins (to watch the bots play by
  /// hand); it runs to its result like any other. False when the match is not waiting.
  bool StartBotsOnly(double now);

  Phase phase() const { return phase_; }
  /// Rounds are being played (between the first round's start and the result).
  bool Running() const { return phase_ == Phase::Prep || phase_ == Phase::Live || phase_ == Phase::Break; }
  const MapInfo& map() const { return map_; }
  const MatchConfig& config() const { return cfg_; }
  int Humans() const;
  int Bots() const;
  int SlotOf(int32_t gid) const;
  std::array<int, 2> RoundWins() const { return wins_; }
  std::array<float, 2> CaptureProgress() const { return progress_; }

  /// Read-only view of a seat, for tests and the server list.
  struct SeatView {
    bool used, bot, alive;
    int team, cls, health, armor, frags, deaths, score;
    glm::vec3 pos;
  };
  std::optional<SeatView> Seat(int slot) const;

  /// Player height at which eyes sit, for sight lines: the client's camera over its feet.
  static constexpr float kEye = 1.6256f;

  /// Why the server refuses a hit at HP on a victim standing at VICTIM, reported with weapon WID
  /// by a shooter standing at SHOOTER, or null when it is plausible. SIGHT says whether nothing
  /// solid lies between two points.
  static const char* JudgeHit(const glm::vec3& shooter, const glm::vec3& victim, const glm::vec3& hp, int wid,
                              const std::function<bool(const glm::vec3&, const glm::vec3&)>& sight);

 private:
  struct Seat_;
  struct Entity;
  /// Where a player was seen, and since when; LASTLIFE marks a place of the life before its
  /// latest spawn.
  struct Place {
    double at;
    glm::vec3 pos;
    bool lastLife;
  };
  struct BotBrain;

  // Seats and teams.
  int FreeSlot() const;
  int TeamCount(int team, bool humansOnly) const;
  int AddBot(int team, double now);
  void RemoveSeat(int slot, double now);
  void BalanceBots(double now);
  void Introduce(int slot);
  /// The round's clock and the capture state, for a client that comes in mid-match.
  void SendRoundState(int slot, double now);
  /// The class skill's charge in percent (100: ready).
  int UltimateCharge(int slot, double now) const;
  void SendUltimates(double now);

  // Sending.
  void ToAll(const Bytes& m, int except = -1);
  void ToTeam(int team, const Bytes& m);
  void To(int slot, const Bytes& m);
  gamemsg::RecvPlayerUpdate UpdateFields(int slot) const;

  // Rounds.
  void StartMatch(double now);
  void StartRound(double now);
  void EndRound(int winner, double now);
  void EndMatch(int result, double now);
  int TimeLeft(double now) const;
  void UpdateCapture(double dt, double now);

  // Life and death.
  void Spawn(int slot, double now);
  void ApplyClass(int slot);
  void Damage(int attacker, int victim, int amount, int hitbox, int wid, double now);
  void Kill(int killer, int victim, int hitbox, int wid, double now);
  void SendScore(int slot);
  void Regenerate(double dt, double now);

  // Client messages.
  /// MSG as M, or none after telling the host to drop SLOT for sending something else.
  template <class M>
  std::optional<M> Read(int slot, std::span<const uint8_t> msg);
  void OnPos(int slot, const gamemsg::SendPos& m, double now);
  void OnAttack(int slot, const gamemsg::SendAttack& m, double now);
  void OnSpecial(int slot, double now);
  void OnSpecialDrop(int slot, const gamemsg::SendSpecialDrop& m, double now);
  void OnEntPos(int slot, const gamemsg::SendEntPos& m, double now);
  void OnEntDamage(int slot, const gamemsg::SendEntDamage& m, double now);
  void OnEntAttack(int slot, const gamemsg::SendEntAttack& m, double now);
  void OnChangeWeapon(int slot, const gamemsg::SendChangeWeapon& m);
  void OnChat(int slot, const gamemsg::SendChat& m, double now);
  void OnChangeClass(int slot, const gamemsg::SendChangeClass& m, double now);
  void OnBolt(int slot, const gamemsg::SendBolt& m);
  void Violation(int slot, std::string_view what);
  /// Starts the movement check afresh at the body's place (spawned, or back on a new link).
  void Placed(Seat_& s, double now);
  /// Why a report of S at P now is refused (outside the map, too far, through a wall, too high,
  /// hovering), or null after taking it into the movement check's state.
  const char* JudgeMove(Seat_& s, const glm::vec3& p, double now);
  /// "GameServer MAP ~ places CLOCK slot x y z, ...": the living bodies at the wall clock.
  void TracePlaces() const;
  /// Adds the place of S now to its recent places.
  void Remember(Seat_& s, double now);
  /// The place of V a hit at HP from FROM with WID is judged plausible against (its latest, or
  /// one it held within the lag window, in this life or the last); none, counted against
  /// SHOOTER, when there is none.
  std::optional<Place> PlaceHit(const glm::vec3& from, const Seat_& v, const glm::vec3& hp, int wid, double now,
                                int shooter);

  // Throwables.
  int32_t Throw(int slot, int kind, int wid, const glm::vec3& pos, const glm::vec3& force, float ry, double now);
  void Detonate(Entity& e, const glm::vec3& at, double now);
  void UpdateEntities(double now);
  bool SightClear(const glm::vec3& a, const glm::vec3& b) const;

  // Bots.
  void ThinkBot(int slot, double dt, double now);
  void StandBot(int slot, double dt, double now);
  /// Moves a bot along its path at SPEED metres a second for DT seconds; false when it has
  /// nowhere left to go.
  bool WalkBot(Seat_& s, float speed, double dt);
  /// One shot of the bot in SLOT at TARGET with WID from DIST metres, hit or miss.
  void BotShoot(int slot, int target, int wid, float dist, double now);
  int CurrentWeapon(int slot) const;

  MatchConfig cfg_;
  MapInfo map_;
  std::unique_ptr<NavGrid> nav_;
  Host& host_;
  std::mt19937 rng_;
  Phase phase_ = Phase::Waiting;
  std::vector<std::unique_ptr<Seat_>> seats_;
  std::vector<Entity> entities_;
  int32_t nextUid_ = 1;
  std::array<int, 2> wins_{0, 0};
  std::array<float, 2> progress_{0, 0};
  int sentCapture_[3] = {-1, -1, -1};
  int round_ = 0;
  float topFloor_ = 0;  // the highest top of a solid: no report lies a jump above it
  double phaseEnd_ = 0, roundEnd_ = 0, lastTick_ = -1, lastCaptureSend_ = 0, lastBotPos_ = 0;
  bool ending_ = false;
  bool botsOnly_ = false;
};

}  // namespace devserver
