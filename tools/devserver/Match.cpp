#include "tools/devserver/Match.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <limits>
#include <glm/geometric.hpp>

#include "engine/core/Log.h"
#include "tools/devserver/Rules.h"

namespace devserver {
namespace gm = gamemsg;
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kRunSpeed = 5.5f;         // metres per second at speed 100
constexpr int kMaxViolations = 20;        // implausible messages tolerated before the client is dropped
constexpr double kRegenDelay = 5.0;       // seconds without damage before regeneration starts
constexpr double kChatWindow = 5.0;       // at most kChatLines lines per window
constexpr int kChatLines = 5;
constexpr size_t kChatMax = 128;          // bytes of one chat line
constexpr float kHeadBand = 1.35f;        // a head hit must be this far above the feet (client tests 1.5)
constexpr float kHeadFactor = 2.0f;
constexpr float kAttackLead = 1.5f;        // how far an attack's origin may lie from the last reported place
constexpr double kFireWindow = 2.0;       // seconds over which the fire rate is judged
// A client aims at the others as it last drew them, a little behind the server's latest view: a
// hit may be judged against any place the victim held this many seconds back, and no further.
constexpr double kLagWindow = 0.5;
constexpr size_t kTrailMax = 64;          // places kept per player however fast its reports come
// Movement: the client's body (gravity, jump, capsule) and the room left for the network.
constexpr float kGravity = 50.0f;
constexpr float kJumpRise = 1.0f;         // a jump's height: 10 m/s against kGravity
constexpr float kRiseMargin = 0.3f;       // a fixed step's overshoot, rounding, a capsule on an edge
constexpr float kSpeedMargin = 1.1f;      // of the run speed
constexpr float kMoveBank = 1.0f;         // seconds of running banked for reports that come late
constexpr float kMoveSlack = 0.5f;        // metres on top of the bank (a capsule slid off an edge)
constexpr double kAirGrace = 1.0;         // off the ground this long before it must fall: a jump and jitter
constexpr float kFootRadius = 0.5f;       // the client's capsule stands on what lies this near its feet
constexpr double kPlacedGrace = 2.0;      // refusals that do not count after a spawn

// Kinds of thrown objects on the wire, by the special weapon that throws them.
int KindOf(int wid) {
  // The results are the kind numbers that Throw, Detonate and UpdateEntities branch on, so they
  // have to stay in step. The -1 tells OnSpecialDrop that the weapon cannot be thrown.
  switch (wid) {
    case 5: return 0;   // grenade
    case 6: return 1;   // mine
    case 7: return 2;   // throwing axe
    case 8: return 3;   // contact charge
    case 20: return 4;  // shield
    default: return -1;
  }
}

// PlaceHit compares this by pointer, not by text, so JudgeHit has to return this very constant for
// a hit that is away from the victim.
constexpr const char* kAway = "hit away from the victim";

// An ordered comparison with a NaN is false, so a test such as "distance > limit" would let one
// pass. Handlers call this before their range tests for that reason.
bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Height is left out so that a fall or a jump does not count as running speed in OnPos.
float Horizontal(const glm::vec3& a, const glm::vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

float YawTo(const glm::vec3& from, const glm::vec3& to) {
  return std::atan2(to.x - from.x, to.z - from.z) * 180.0f / kPi;  // 0 faces +z, 90 faces +x
}

// AddBot indexes this by slot, so it needs at least kSlots entries. One name per slot also means
// that two bots in a match cannot share a name.
constexpr std::array<std::string_view, 10> kBotNames = {"BOT Ivan", "BOT Olga", "BOT Petr", "BOT Anna", "BOT Oleg",
                                                        "BOT Vera", "BOT Igor", "BOT Nina", "BOT Yuri", "BOT Lena"};

}  // namespace

// What a bot remembers from one tick to the next. The times are absolute, and a time of 0 means
// the action is due at once.
struct Match::BotBrain {
  std::vector<glm::vec3> path;
  // Index of the waypoint being walked to. At or beyond the end of path the bot has arrived or has
  // no way to go.
  size_t next = 0;
  double repathAt = 0, thinkAt = 0, nextShot = 0, grenadeAt = 0;
  // A slot number, or -1 for nobody. The seat can empty or its player die between two looks, so
  // ThinkBot checks it again before use.
  int target = -1;
  glm::vec3 goal{0.0f};
};

struct Match::Seat_ {
  Profile prof;
  bool bot = false;
  int team = 0;
  int cls = 0;
  bool chosen = false;   // the client has picked a class
  int pendingCls = -1;   // class for the next spawn
  bool alive = false;
  double respawnAt = 0;
  glm::vec3 pos{0.0f};
  float rx = 0, ry = 0;
  int mask = 0;
  double posTime = 0;   // when the last report was taken (or the body placed)
  // What the movement check knows of the body: metres of running banked against reports that
  // come late and then together, the height it last stood at, since when it is off the ground
  // (below 0: it is not).
  float moveCredit = 0;
  float groundY = 0;
  double airSince = -1, placedAt = 0;
  std::deque<Place> trail;  // where the others saw it lately, oldest first
  int health = 0, armor = 0, maxHealth = 100, maxArmor = 0, speed = 100;
  double lastHurt = 0;
  float regenAcc = 0;
  int wslot = 0;
  std::deque<double> shots;  // times of the shots in the last kFireWindow seconds
  double lastFire = -100, lastEntShot = -100, skillReady = 0, specialReady = 0;
  int sentUlt = -1;        // the skill charge last sent, in percent
  double ultSentAt = -100;
  int score = 0, frags = 0, deaths = 0, damage = 0;
  int violations = 0;
  double chatSince = 0;
  int chatCount = 0;
  std::unique_ptr<BotBrain> brain;
};

// A thrown object in the world, named by uid in the messages. The owner can become -1 when its
// player leaves, but the team stays, so a blast still spares the thrower's side. Objects are
// marked dead first and erased at the end of UpdateEntities, so lookups have to skip dead ones.
struct Match::Entity {
  int32_t uid = 0;
  int owner = -1, team = 0, kind = 0, wid = 0;
  // Until the object has come to rest, pos is the place it was thrown from; afterwards it is where
  // it lies.
  glm::vec3 pos{0.0f}, vel{0.0f};
  double born = 0, fuseAt = 0;
  // rested means that the final place is known, either reported by the owner or set directly for a
  // bot's grenade.
  bool rested = false, dead = false;
  // Used for shields alone; other kinds leave both at 0.
  int hp = 0, maxhp = 0;
  float ry = 0;
};

Match::Match(MatchConfig cfg, MapInfo map, Host& host)
    : cfg_(std::move(cfg)), map_(std::move(map)), host_(host), rng_(cfg_.seed) {
  cfg_.capacity = std::clamp(cfg_.capacity, 2, kSlots);
  cfg_.roundsToWin = 2;  // the client decides the match at two round wins
  nav_ = std::make_unique<NavGrid>(map_);
  for (size_t i = 0; i < map_.Solids(); ++i) topFloor_ = std::max(topFloor_, map_.SolidBox(i).max.y);
  seats_.resize(kSlots);
}

// Defined here because Seat_ is a complete type at this point, which the unique_ptr needs in order
// to delete it.
Match::~Match() = default;

// --- seats -------------------------------------------------------------------------------------

int Match::Humans() const {
  int n = 0;
  for (const auto& s : seats_)
    if (s && !s->bot) ++n;
  return n;
}

int Match::Bots() const {
  int n = 0;
  for (const auto& s : seats_)
    if (s && s->bot) ++n;
  return n;
}

// Bots are skipped because their gid stands for no account. The result is -1 when the player has
// no seat here.
int Match::SlotOf(int32_t gid) const {
  for (int i = 0; i < kSlots; ++i)
    if (seats_[static_cast<size_t>(i)] && !seats_[static_cast<size_t>(i)]->bot &&
        seats_[static_cast<size_t>(i)]->prof.gid == gid)
      return i;
  return -1;
}

// Hands out a copy, so the caller's view does not follow later changes. A bad slot and a free one
// both give nullopt.
std::optional<Match::SeatView> Match::Seat(int slot) const {
  if (slot < 0 || slot >= kSlots || !seats_[static_cast<size_t>(slot)]) return std::nullopt;
  const Seat_& s = *seats_[static_cast<size_t>(slot)];
  return SeatView{true, s.bot, s.alive, s.team, s.cls, s.health, s.armor, s.frags, s.deaths, s.score, s.pos};
}

int Match::FreeSlot() const {
  for (int i = 0; i < kSlots; ++i)
    if (!seats_[static_cast<size_t>(i)]) return i;
  return -1;
}

int Match::TeamCount(int team, bool humansOnly) const {
  int n = 0;
  for (const auto& s : seats_)
    if (s && s->team == team && (!humansOnly || !s->bot)) ++n;
  return n;
}

// Seats a human and returns the slot, or -1 when the match is over, humans already fill the
// capacity, or no bot can make room. The player is not spawned yet: that waits for the choice of a
// class. The team is settled first because the choice of the bot to remove depends on it.
int Match::Join(const Profile& p, int team, double now) {
  if (phase_ == Phase::Ended) return -1;
  if (Humans() >= cfg_.capacity) return -1;
  // Any value other than 0 or 1 asks for a choice. Fewer humans decide first: with 2 against 1 the
  // newcomer joins team 1. On a tie the whole teams count: 3 against 2 with bots also gives team
  // 1.
  if (team != 0 && team != 1) {
    int h0 = TeamCount(0, true), h1 = TeamCount(1, true);
    team = h0 != h1 ? (h0 < h1 ? 0 : 1) : (TeamCount(0, false) <= TeamCount(1, false) ? 0 : 1);
  }
  // A bot makes room: one of the joining team's, else any.
  if (FreeSlot() < 0 || TeamCount(0, false) + TeamCount(1, false) >= cfg_.capacity) {
    int victim = -1;
    for (int i = 0; i < kSlots; ++i) {
      const auto& s = seats_[static_cast<size_t>(i)];
      // The first bot found is the fallback, and any later bot of the joining team replaces it.
      // With bots in slot 2 (team 0) and slots 4 and 5 (team 1), a player joining team 1 takes the
      // place of slot 5.
      if (s && s->bot && (victim < 0 || s->team == team)) victim = i;
    }
    if (victim < 0) return -1;
    RemoveSeat(victim, now);
  }
  int slot = FreeSlot();
  if (slot < 0) return -1;
  auto seat = std::make_unique<Seat_>();
  seat->prof = p;
  seat->team = team;
  seat->lastHurt = now;
  seats_[static_cast<size_t>(slot)] = std::move(seat);
  // Has to run before Introduce, which sends the health limit and speed worked out here.
  ApplyClass(slot);
  // The seat must already be filled at this point, because To sends to occupied human seats and
  // nowhere else.
  To(slot, wire::Encode(gm::RecvAuth{slot, map_.gamemode, map_.name}));
  Introduce(slot);
  // The first human wakes the match; StartMatch adds the bots and announces the round itself. A
  // later one joins the round in progress and has to be told its state separately.
  if (phase_ == Phase::Waiting) StartMatch(now);
  else {
    BalanceBots(now);
    SendRoundState(slot, now);
  }
  engine::Log("GameServer {} - join slot {} team {} gid {}", map_.name, slot, team, p.gid);
  return slot;
}

// Tells one player how much preparation and total time is left. With 4.2 s of preparation to go
// and a round of 180 s it sends 5 and 185; outside preparation the first number is 0.
void Match::SendRoundState(int slot, double now) {
  if (phase_ == Phase::Prep)
    To(slot, wire::Encode(gm::RecvStartRound{static_cast<int32_t>(std::ceil(phaseEnd_ - now)), TimeLeft(now)}));
  else
    To(slot, wire::Encode(gm::RecvStartRound{0, TimeLeft(now)}));
  // A holder of 2 means nobody, which also stands in while no holder has been sent yet.
  To(slot, wire::Encode(gm::RecvCapture{static_cast<int>(progress_[0]), static_cast<int>(progress_[1]),
                                        sentCapture_[2] < 0 ? 2 : sentCapture_[2]}));
}

void Match::Rejoin(int slot, double now) {
  if (slot < 0 || slot >= kSlots || !seats_[static_cast<size_t>(slot)] || seats_[static_cast<size_t>(slot)]->bot) return;
  Seat_& s = *seats_[static_cast<size_t>(slot)];
  To(slot, wire::Encode(gm::RecvAuth{slot, map_.gamemode, map_.name}));
  Introduce(slot);
  if (Running()) SendRoundState(slot, now);
  if (s.alive) {
    Placed(s, now);
    To(slot, wire::Encode(gm::RecvSpawn{slot, s.pos.x, s.pos.y, s.pos.z, s.ry, TimeLeft(now)}));
    To(slot, wire::Encode(gm::RecvHealth{slot, s.health, s.armor}));
    To(slot, wire::Encode(gm::RecvSetSpeed{slot, std::min(255, s.speed)}));
  }
  s.sentUlt = -1;  // the new client has not heard the charge
  engine::Log("GameServer {} - slot {} rejoined", map_.name, slot);
}

// The seat must be filled and its class applied before this is called. For a bot the loop sends
// nothing, since To skips bots, and just the broadcasts at the end have an effect.
void Match::Introduce(int slot) {
  const Seat_& me = *seats_[static_cast<size_t>(slot)];
  // The newcomer learns everybody; everybody learns the newcomer.
  for (int i = 0; i < kSlots; ++i) {
    const auto& s = seats_[static_cast<size_t>(i)];
    // The newcomer's own data is left out here because the broadcasts below reach it too.
    if (!s || i == slot) continue;
    To(slot, wire::Encode(gm::RecvPlayerInfo{i, s->prof.name, s->prof.level}));
    To(slot, wire::Encode(UpdateFields(i)));
    To(slot, wire::Encode(gm::RecvPlayerScore{i, s->score, s->frags, s->deaths, s->damage}));
    // A player who is down needs no spawn message now; its next Spawn is broadcast to everybody.
    if (s->alive) {
      To(slot, wire::Encode(gm::RecvSpawn{i, s->pos.x, s->pos.y, s->pos.z, s->ry, TimeLeft(lastTick_)}));
      To(slot, wire::Encode(gm::RecvHealth{i, s->health, s->armor}));
    }
  }
  ToAll(wire::Encode(gm::RecvPlayerInfo{slot, me.prof.name, me.prof.level}));
  ToAll(wire::Encode(UpdateFields(slot)));
  ToAll(wire::Encode(gm::RecvPlayerScore{slot, me.score, me.frags, me.deaths, me.damage}));
}

// Seats a bot with the default weapons for all four classes, or returns -1 when no seat is free.
// It does not look at the capacity; that is the job of BalanceBots.
int Match::AddBot(int team, double now) {
  int slot = FreeSlot();
  if (slot < 0) return -1;
  auto seat = std::make_unique<Seat_>();
  seat->bot = true;
  seat->team = team;
  seat->prof.bot = true;
  seat->prof.name = std::string(kBotNames[static_cast<size_t>(slot)]);
  seat->prof.level = 1 + static_cast<int>(rng_() % 10);
  seat->cls = static_cast<int>(rng_() % 4);
  for (int c = 0; c < 4; ++c)
    for (int s = 0; s < 4; ++s) seat->prof.loadouts[static_cast<size_t>(c)].weapons[static_cast<size_t>(s)] = rules::DefaultWeapon(c, s);
  // Lets StartRound and Tick spawn the bot without the class message a client would send.
  seat->chosen = true;
  seat->brain = std::make_unique<BotBrain>();
  // The first grenade comes 15 to 34 seconds after the bot joins.
  seat->brain->grenadeAt = now + 15.0 + static_cast<double>(rng_() % 20);
  seat->wslot = map_.gamemode == 1 ? 3 : 0;
  seats_[static_cast<size_t>(slot)] = std::move(seat);
  ApplyClass(slot);
  Introduce(slot);
  // Comes after Introduce, so clients know the seat before they hear of its spawn. In Waiting and
  // Break the bot stays down until StartRound spawns it, which is why StartMatch can add bots
  // first.
  if (phase_ == Phase::Prep || phase_ == Phase::Live) Spawn(slot, now);
  return slot;
}

// Empties a seat without judging whether the match goes on; Leave and Join decide that. An empty
// seat is ignored.
void Match::RemoveSeat(int slot, double now) {
  (void)now;
  if (!seats_[static_cast<size_t>(slot)]) return;
  seats_[static_cast<size_t>(slot)].reset();
  // The slot may be filled again at once, and without this the next player in it would own the
  // objects and earn their damage.
  for (Entity& e : entities_)
    if (e.owner == slot) e.owner = -1;  // its objects stay, credited to nobody
  ToAll(wire::Encode(gm::RecvDisconnect{slot}));
}

void Match::BalanceBots(double now) {
  if (!cfg_.bots || (Humans() == 0 && !botsOnly_) || phase_ == Phase::Ended) return;
  // The smaller team gets the next bot; of two the same size, the one with more humans, so that
  // an odd seat goes to the side of a lone human rather than against it.
  while (TeamCount(0, false) + TeamCount(1, false) < cfg_.capacity && FreeSlot() >= 0) {
    const int n0 = TeamCount(0, false), n1 = TeamCount(1, false);
    const int team = n0 != n1 ? (n0 < n1 ? 0 : 1) : TeamCount(1, true) > TeamCount(0, true) ? 1 : 0;
    if (AddBot(team, now) < 0) break;
  }
}

void Match::Leave(int slot, double now) {
  if (slot < 0 || slot >= kSlots || !seats_[static_cast<size_t>(slot)] || seats_[static_cast<size_t>(slot)]->bot) return;
  engine::Log("GameServer {} - leave slot {}", map_.name, slot);
  RemoveSeat(slot, now);
  // With the last human gone the whole match is thrown away, bots included, and the next Join
  // starts from round one.
  if (Humans() == 0) {
    Reset();
    return;
  }
  BalanceBots(now);
}

void Match::Reset() {
  for (auto& s : seats_) s.reset();
  entities_.clear();
  wins_ = {0, 0};
  progress_ = {0, 0};
  sentCapture_[0] = sentCapture_[1] = sentCapture_[2] = -1;
  round_ = 0;
  phase_ = Phase::Waiting;
  ending_ = false;
  botsOnly_ = false;
}

bool Match::StartBotsOnly(double now) {
  if (phase_ != Phase::Waiting || !cfg_.bots) return false;
  botsOnly_ = true;
  StartMatch(now);
  return true;
}

// --- sending -----------------------------------------------------------------------------------

void Match::To(int slot, const Bytes& m) {
  // Bots have no connection, so messages for them end here and callers may address any slot
  // without checking.
  if (slot >= 0 && slot < kSlots && seats_[static_cast<size_t>(slot)] && !seats_[static_cast<size_t>(slot)]->bot)
    host_.Send(slot, m);
}

// Handlers pass the sender as the exception when they relay its own action to the others.
void Match::ToAll(const Bytes& m, int except) {
  for (int i = 0; i < kSlots; ++i)
    if (i != except) To(i, m);
}

void Match::ToTeam(int team, const Bytes& m) {
  for (int i = 0; i < kSlots; ++i)
    if (seats_[static_cast<size_t>(i)] && seats_[static_cast<size_t>(i)]->team == team) To(i, m);
}

// The seat must exist. Weapons and skins are those of the current class, so a class change has to
// reach ApplyClass before this is sent.
gm::RecvPlayerUpdate Match::UpdateFields(int slot) const {
  const Seat_& s = *seats_[static_cast<size_t>(slot)];
  const Loadout& l = s.prof.loadouts[static_cast<size_t>(s.cls)];
  return {slot, s.team, s.cls, std::min(255, s.maxHealth), std::min(255, s.speed), l.weapons, l.skins};
}

// --- rounds ------------------------------------------------------------------------------------

int Match::TimeLeft(double now) const {
  if (phase_ == Phase::Waiting || phase_ == Phase::Ended) return 0;
  // Rounded up, so 0.2 s left still reads as 1. During preparation the rest of that time is
  // included, because roundEnd_ is counted from its end.
  return std::max(0, static_cast<int>(std::ceil(roundEnd_ - now)));
}

// Clears wins and scores, then adds the bots before the round starts so that they spawn together
// with the humans.
void Match::StartMatch(double now) {
  wins_ = {0, 0};
  round_ = 0;
  for (auto& s : seats_)
    if (s) s->score = s->frags = s->deaths = s->damage = 0;
  BalanceBots(now);
  StartRound(now);
}

void Match::StartRound(double now) {
  ++round_;
  phase_ = Phase::Prep;
  phaseEnd_ = now + cfg_.prepSeconds;
  // A round started at time 100 with 5 s of preparation and 180 s of play goes live at 105 and
  // ends at 285.
  roundEnd_ = phaseEnd_ + cfg_.roundSeconds;
  progress_ = {0, 0};
  // Objects of the last round go; shields are told to fold away (the clients clear the rest).
  for (Entity& e : entities_)
    if (!e.dead && e.kind == 4) ToAll(wire::Encode(gm::RecvDetonate{e.uid, e.pos.x, e.pos.y, e.pos.z}));
  // Has to follow the loop above, which still needs the uid and place of the standing shields.
  entities_.clear();
  ToAll(wire::Encode(gm::RecvStartRound{static_cast<int32_t>(cfg_.prepSeconds), static_cast<int32_t>(cfg_.prepSeconds + cfg_.roundSeconds)}));
  // The -1 differs from any real progress, so the first UpdateCapture of the live round sends the
  // state again.
  sentCapture_[0] = sentCapture_[1] = -1;
  sentCapture_[2] = 2;
  ToAll(wire::Encode(gm::RecvCapture{0, 0, 2}));
  for (int i = 0; i < kSlots; ++i) {
    auto& s = seats_[static_cast<size_t>(i)];
    if (!s) continue;
    // Players who are still alive are spawned as well, so all who have chosen a class begin at a
    // spawn point with full health.
    if (s->chosen) Spawn(i, now);
    else s->alive = false;
  }
  engine::Log("GameServer {} - round {} starts ({} humans, {} bots)", map_.name, round_, Humans(), Bots());
}

// winner is 0 or 1, or 2 for a draw. A draw uses up a round but adds no win, which is why
// maxRounds is needed to bring a match to its end.
void Match::EndRound(int winner, double now) {
  if (winner == 0 || winner == 1) ++wins_[static_cast<size_t>(winner)];
  ToAll(wire::Encode(gm::RecvScore{wins_[0], wins_[1], winner}));
  engine::Log("GameServer {} - round {} won by {} ({}:{})", map_.name, round_, winner, wins_[0], wins_[1]);
  if (wins_[0] >= cfg_.roundsToWin || wins_[1] >= cfg_.roundsToWin) {
    EndMatch(wins_[0] > wins_[1] ? 0 : 1, now);
  } else if (round_ >= cfg_.maxRounds) {
    // When the rounds run out, more wins decide. One win each and a draw in three rounds give the
    // result 2.
    EndMatch(wins_[0] == wins_[1] ? 2 : (wins_[0] > wins_[1] ? 0 : 1), now);
  } else {
    phase_ = Phase::Break;
    phaseEnd_ = now + cfg_.breakSeconds;
  }
}

// Works out the rewards and hands them to the host. The seats stay until Tick has let endSeconds
// pass, so clients can show the result before they are dropped.
void Match::EndMatch(int result, double now) {
  phase_ = Phase::Ended;
  phaseEnd_ = now + cfg_.endSeconds;
  std::vector<MatchCredit> credits;
  for (int i = 0; i < kSlots; ++i) {
    auto& s = seats_[static_cast<size_t>(i)];
    if (!s || s->bot) continue;
    const bool won = s->team == result;
    // A win adds 100 to the score, a draw 60, a loss 30. With 7 frags and 850 damage the score is
    // 155, so a winner gets 255 experience and 2550 gold.
    const int exp = std::clamp(s->score + (won ? 100 : result == 2 ? 60 : 30), 0, 65535);
    const int gold = std::clamp(exp * 10, 0, 65535);
    To(i, wire::Encode(gm::RecvGameEnd{exp, gold, result}));
    // A player whose gid is not positive sees the result but earns no credit.
    if (s->prof.gid > 0) credits.push_back({s->prof.gid, exp, gold, s->frags, s->deaths, won});
  }
  engine::Log("GameServer {} - match over, result {}", map_.name, result);
  host_.Ended(credits);
}

void Match::UpdateCapture(double dt, double now) {
  std::array<int, 2> in{0, 0};
  for (const auto& s : seats_)
    if (s && s->alive && map_.capture.Contains(s->pos + glm::vec3(0, 0.1f, 0))) ++in[static_cast<size_t>(s->team)];
  int holder = 2;
  if (in[0] > 0 && in[1] == 0) holder = 0;
  if (in[1] > 0 && in[0] == 0) holder = 1;
  if (holder != 2) {
    float& p = progress_[static_cast<size_t>(holder)];
    const float players = 1.0f + 0.5f * static_cast<float>(std::min(in[static_cast<size_t>(holder)], 3) - 1);
    p = std::min(100.0f, p + cfg_.captureRate * static_cast<float>(dt) * players);
  }
  int p0 = static_cast<int>(progress_[0]), p1 = static_cast<int>(progress_[1]);
  // At most four times a second, but a zone just taken is told at once: the clients' bars show
  // the full one before they hear who won the round.
  const bool taken = p0 >= 100 || p1 >= 100;
  if ((p0 != sentCapture_[0] || p1 != sentCapture_[1] || holder != sentCapture_[2]) &&
      (now - lastCaptureSend_ >= 0.25 || taken)) {
    sentCapture_[0] = p0;
    sentCapture_[1] = p1;
    sentCapture_[2] = holder;
    lastCaptureSend_ = now;
    ToAll(wire::Encode(gm::RecvCapture{p0, p1, holder}));
  }
  if (progress_[0] >= 100.0f) EndRound(0, now);
  else if (progress_[1] >= 100.0f) EndRound(1, now);
}

void Match::Tick(double now) {
  const double dt = lastTick_ < 0 ? 0.0 : std::clamp(now - lastTick_, 0.0, 0.25);
  lastTick_ = now;
  switch (phase_) {
    case Phase::Waiting:
      return;
    case Phase::Ended:
      if (now >= phaseEnd_) {
        for (int i = 0; i < kSlots; ++i)
          if (seats_[static_cast<size_t>(i)] && !seats_[static_cast<size_t>(i)]->bot) host_.Drop(i, "match over");
        Reset();
      }
      return;
    case Phase::Break:
      if (now >= phaseEnd_) StartRound(now);
      return;
    case Phase::Prep:
      // The clients hold their "waiting for the start" banner and frozen clock until they hear
      // that no preparation time is left.
      if (now >= phaseEnd_) {
        phase_ = Phase::Live;
        ToAll(wire::Encode(gm::RecvStartRound{0, TimeLeft(now)}));
      }
      break;
    case Phase::Live:
      break;
  }
  for (int i = 0; i < kSlots; ++i) {
    auto& s = seats_[static_cast<size_t>(i)];
    if (s && !s->alive && s->chosen && s->respawnAt > 0 && now >= s->respawnAt) Spawn(i, now);
  }
  Regenerate(dt, now);
  SendUltimates(now);
  UpdateEntities(now);
  for (int i = 0; i < kSlots; ++i)
    if (seats_[static_cast<size_t>(i)] && seats_[static_cast<size_t>(i)]->bot) ThinkBot(i, dt, now);
  if (now - lastBotPos_ >= 0.1) {
    lastBotPos_ = now;
    for (int i = 0; i < kSlots; ++i) {
      const auto& s = seats_[static_cast<size_t>(i)];
      if (s && s->bot && s->alive) {
        ToAll(wire::Encode(gm::RecvPos{i, s->pos.x, s->pos.y, s->pos.z, s->rx, s->ry, s->mask}));
        Remember(*s, now);
      }
    }
  }
  if (cfg_.tracePlaces) TracePlaces();
  if (phase_ == Phase::Live) {
    UpdateCapture(dt, now);
    if (phase_ == Phase::Live && now >= roundEnd_) {
      int winner = progress_[0] > progress_[1] ? 0 : progress_[1] > progress_[0] ? 1 : 2;
      EndRound(winner, now);
    }
  }
}

// --- life and death ----------------------------------------------------------------------------

void Match::ApplyClass(int slot) {
  // Takes over a waiting class and works out the limits that follow from it. Current health and
  // armour are left alone; Spawn fills them up.
  Seat_& s = *seats_[static_cast<size_t>(slot)];
  if (s.pendingCls >= 0) {
    s.cls = s.pendingCls;
    s.pendingCls = -1;
  }
  // The kind given to PerkBonus is the position in this list: 0 health, 1 regeneration, 2 armour,
  // 3 skill cooldown, 4 special cooldown.
  const auto& perks = s.prof.perks[static_cast<size_t>(s.cls)];
  s.maxHealth = rules::ClassHealth(s.cls) + rules::PerkBonus(0, perks[0]);
  s.maxArmor = rules::ClassArmor(s.cls) + rules::PerkBonus(2, perks[2]);
  if (s.bot) {
    // botHealth is a percentage: 100 health at 50 becomes 50. Health keeps a minimum of 1 so that
    // a bot can live at all, while armour may reach 0.
    s.maxHealth = std::max(1, s.maxHealth * cfg_.botHealth / 100);
    s.maxArmor = s.maxArmor * cfg_.botHealth / 100;
  }
  s.speed = rules::ClassSpeed(s.cls);
}

void Match::Spawn(int slot, double now) {
  Seat_& s = *seats_[static_cast<size_t>(slot)];
  ApplyClass(slot);
  const auto& spawns = map_.spawns[static_cast<size_t>(s.team)];
  glm::vec3 pos = spawns.empty() ? map_.bounds.Center() : spawns[rng_() % spawns.size()].pos;
  float yaw = spawns.empty() ? 0.0f : spawns[0].yaw;
  if (!spawns.empty()) {
    // The spawn point farthest from every living enemy, a free one before one somebody still
    // stands on (a team spawning at once spreads over its points).
    float best = -1e9f;
    for (const auto& c : spawns) {
      float nearest = 1e4f;
      bool taken = false;
      for (const auto& o : seats_) {
        if (!o || !o->alive || o.get() == &s) continue;
        if (o->team != s.team) nearest = std::min(nearest, glm::distance(o->pos, c.pos));
        taken |= glm::distance(o->pos, c.pos) < 1.0f;
      }
      nearest += static_cast<float>(rng_() % 100) * 0.01f;  // ties broken at random
      if (taken) nearest -= 2e4f;
      if (nearest > best) {
        best = nearest;
        pos = c.pos;
        yaw = c.yaw;
      }
    }
  }
  s.alive = true;
  s.respawnAt = 0;
  s.pos = pos;
  s.ry = yaw;
  s.rx = 0;
  Placed(s, now);
  // The places of its last life stay for the window: a hit there was fired before the shooter
  // heard of the respawn, at the body the victim left.
  for (Place& p : s.trail) p.lastLife = true;
  Remember(s, now);
  s.health = s.maxHealth;
  s.armor = s.maxArmor;
  s.lastHurt = now;
  s.wslot = map_.gamemode == 1 ? 3 : 0;
  if (s.brain) s.brain->path.clear();
  ToAll(wire::Encode(UpdateFields(slot)));
  ToAll(wire::Encode(gm::RecvSpawn{slot, pos.x, pos.y, pos.z, yaw, TimeLeft(now)}));
  ToAll(wire::Encode(gm::RecvHealth{slot, s.health, s.armor}));
  // The run speed of the class in percent, which the player's weapon sway follows.
  To(slot, wire::Encode(gm::RecvSetSpeed{slot, std::min(255, s.speed)}));
}

// Percent of the skill's recharge. With a cooldown of 60 s and 15 s to go it gives 75. Values
// below ready stop at 99, so 100 means that the skill can be used.
int Match::UltimateCharge(int slot, double now) const {
  const Seat_& s = *seats_[static_cast<size_t>(slot)];
  if (now >= s.skillReady) return 100;
  const double cooldown = std::max(1, kSkillCooldownBase - rules::PerkBonus(3, s.prof.perks[static_cast<size_t>(s.cls)][3]));
  return std::clamp(static_cast<int>((1.0 - (s.skillReady - now) / cooldown) * 100.0), 0, 99);
}

void Match::SendUltimates(double now) {
  // The charge climbs as the skill recharges: sent when its percent changes, at most twice a
  // second on the way up, at once when it empties or is full again.
  for (int i = 0; i < kSlots; ++i) {
    auto& s = seats_[static_cast<size_t>(i)];
    // A dead player hears nothing; sentUlt keeps the last value, so a changed charge goes out
    // after the respawn.
    if (!s || s->bot || !s->alive) continue;
    const int pct = UltimateCharge(i, now);
    if (pct == s->sentUlt || (now - s->ultSentAt < 0.5 && pct != 0 && pct != 100)) continue;
    s->sentUlt = pct;
    s->ultSentAt = now;
    To(i, wire::Encode(gm::RecvUltimate{pct}));
  }
}

void Match::SendScore(int slot) {
  const Seat_& s = *seats_[static_cast<size_t>(slot)];
  // The caps apply to the numbers sent; the counters in the seat keep growing.
  ToAll(wire::Encode(gm::RecvPlayerScore{slot, std::min(s.score, 32767), std::min(s.frags, 32767), std::min(s.deaths, 32767), std::min(s.damage, 32767)}));
}

// The common gate for harm from shots, blasts, axes and bots. The attacker may be -1 or an empty
// seat, in which case the damage counts but nobody is credited. An attacker who is also the victim
// is let through, without credit.
void Match::Damage(int attacker, int victim, int amount, int hitbox, int wid, double now) {
  if (victim < 0 || victim >= kSlots || !seats_[static_cast<size_t>(victim)] || amount <= 0) return;
  Seat_& v = *seats_[static_cast<size_t>(victim)];
  // Outside the live phase a hit does nothing, so shots fired in preparation are shown but
  // harmless.
  if (!v.alive || phase_ != Phase::Live) return;
  Seat_* a = attacker >= 0 && attacker < kSlots ? seats_[static_cast<size_t>(attacker)].get() : nullptr;
  if (a && attacker != victim && a->team == v.team) return;  // no friendly fire
  // Armour takes half of every hit while it lasts.
  const int absorbed = std::min(v.armor, amount / 2);
  v.armor -= absorbed;
  // Limited to the health left, so overkill does not add to the attacker's damage.
  const int taken = std::min(v.health, amount - absorbed);
  v.health -= taken;
  v.lastHurt = now;
  ToAll(wire::Encode(gm::RecvHealth{victim, std::max(0, v.health), v.armor}));
  if (a && attacker != victim) {
    a->damage += taken + absorbed;
    // Worked out from the totals each time, so small hits are not lost to rounding: ten hits of 5
    // give 5 points.
    a->score = a->frags * 10 + a->damage / 10;
    To(attacker, wire::Encode(gm::RecvDamageInfo{0, hitbox, amount}));
  }
  // Kill sends the scores itself, so the attacker's score is sent here when the victim survives.
  if (v.health <= 0) Kill(attacker, victim, hitbox, wid, now);
  else if (a && attacker != victim) SendScore(attacker);
}

// Expects a living victim in a filled seat and does not check it. A killer of -1 or the victim
// itself brings no frag.
void Match::Kill(int killer, int victim, int hitbox, int wid, double now) {
  Seat_& v = *seats_[static_cast<size_t>(victim)];
  v.alive = false;
  v.health = 0;
  // Tick carries out the respawn. If the round ends first, StartRound spawns the player instead.
  v.respawnAt = now + cfg_.respawnSeconds;
  ++v.deaths;
  // A death without a killer is announced with the victim in both places.
  ToAll(wire::Encode(gm::RecvKill{killer >= 0 ? killer : victim, victim, hitbox, wid}));
  if (killer >= 0 && killer != victim && seats_[static_cast<size_t>(killer)]) {
    Seat_& k = *seats_[static_cast<size_t>(killer)];
    ++k.frags;
    k.score = k.frags * 10 + k.damage / 10;
    SendScore(killer);
  }
  SendScore(victim);
  // The bot moves on to the next class at each death, from 3 back to 0. It is applied at once, so
  // the clients hear of it before the respawn.
  if (v.bot && cfg_.botReclass) {
    v.pendingCls = (v.cls + 1) % 4;
    ApplyClass(victim);
    ToAll(wire::Encode(UpdateFields(victim)));
  }
}

// Heals players who have the regeneration perk and have gone long enough without damage.
void Match::Regenerate(double dt, double now) {
  for (auto& s : seats_) {
    if (!s || !s->alive || s->health >= s->maxHealth || now - s->lastHurt < kRegenDelay) continue;
    const int per = rules::PerkBonus(1, s->prof.perks[static_cast<size_t>(s->cls)][1]);
    if (per <= 0) continue;
    // At 3 points a second and ticks of 0.05 s, 0.15 is added each time. The seventh tick reaches
    // 1.05: one point is healed and 0.05 carried over.
    s->regenAcc += static_cast<float>(per * dt);
    if (s->regenAcc >= 1.0f) {
      int add = static_cast<int>(s->regenAcc);
      s->regenAcc -= static_cast<float>(add);
      s->health = std::min(s->maxHealth, s->health + add);
      for (int i = 0; i < kSlots; ++i)
        if (seats_[static_cast<size_t>(i)].get() == s.get()) ToAll(wire::Encode(gm::RecvHealth{i, s->health, s->armor}));
    }
  }
}

int Match::CurrentWeapon(int slot) const {
  const Seat_& s = *seats_[static_cast<size_t>(slot)];
  return s.prof.loadouts[static_cast<size_t>(s.cls)].weapons[static_cast<size_t>(s.wslot)];
}

// Judges one hit at one assumed place of the victim and returns nullptr when it is plausible, else
// the reason. It works on its arguments alone, so PlaceHit can repeat it for earlier places.
const char* Match::JudgeHit(const glm::vec3& shooter, const glm::vec3& victim, const glm::vec3& hp, int wid,
                           const std::function<bool(const glm::vec3&, const glm::vec3&)>& sight) {
  // The hit point must lie on the victim as the server knows it, within reach, in sight.
  if (Horizontal(hp, victim) > 2.0f || hp.y < victim.y - 0.5f || hp.y > victim.y + 2.4f) return kAway;
  if (glm::distance(hp, shooter + glm::vec3(0, kEye, 0)) > rules::Reach(wid) + 1.5f) return "hit out of reach";
  // The end of the sight line is pulled 0.1 m towards the shooter so that a surface right at the
  // hit point does not block it. The tiny offset keeps normalize from dividing by zero when the
  // hit lies exactly at the eye.
  glm::vec3 toward = hp + glm::normalize(shooter + glm::vec3(0, kEye, 0) - hp + glm::vec3(1e-4f)) * 0.1f;
  // One clear line is enough, from the eye or from 1 m above the feet, which allows for a shooter
  // whose view is lower than kEye.
  if (!sight(shooter + glm::vec3(0, kEye, 0), toward) && !sight(shooter + glm::vec3(0, 1.0f, 0), toward))
    return "hit through a wall";
  return nullptr;
}

// Adds the current place to the trail. An entry holds from its own time until that of the next
// one. At time 10.0 the window begins at 9.5: of entries at 9.2, 9.4 and 9.6 the first goes, and
// 9.4 stays because the victim was still there at 9.5.
void Match::Remember(Seat_& s, double now) {
  s.trail.push_back({now, s.pos, false});
  // The place it held when the window began stays; the ones before it go.
  while (s.trail.size() > kTrailMax || (s.trail.size() > 1 && s.trail[1].at <= now - kLagWindow)) s.trail.pop_front();
}

std::optional<Match::Place> Match::PlaceHit(const glm::vec3& from, const Seat_& v, const glm::vec3& hp, int wid, double now,
                                           int shooter) {
  auto sight = [this](const glm::vec3& a, const glm::vec3& b) { return SightClear(a, b); };
  // The latest place first, then back through the window, newest first. A refusal names what
  // was wrong with the hit at a place it was on (out of reach, through a wall) before "away".
  const char* why = JudgeHit(from, v.pos, hp, wid, sight);
  if (!why) {
    if (cfg_.tracePlaces) engine::Log("GameServer {} ~ hit by {} taken", map_.name, shooter);
    return Place{now, v.pos, false};
  }
  for (size_t i = v.trail.size(); i-- > 0;) {
    const double until = i + 1 < v.trail.size() ? v.trail[i + 1].at : now;
    if (until < now - kLagWindow) break;  // it had left this place before the window began
    const char* there = JudgeHit(from, v.trail[i].pos, hp, wid, sight);
    if (!there) {
      if (cfg_.tracePlaces) engine::Log("GameServer {} ~ hit by {} taken back {:.3f} s", map_.name, shooter, now - v.trail[i].at);
      return v.trail[i];
    }
    if (why == kAway) why = there;
  }
  if (cfg_.tracePlaces) engine::Log("GameServer {} ~ hit by {} refused: {}", map_.name, shooter, why);
  Violation(shooter, why);
  return std::nullopt;
}

// Shields that have come to rest block sight for both teams. The box is 1.2 m wide and 1.8 m high
// and does not turn with the shield's yaw.
bool Match::SightClear(const glm::vec3& a, const glm::vec3& b) const {
  if (!map_.LineOfSight(a, b)) return false;
  for (const Entity& e : entities_) {
    if (e.dead || e.kind != 4 || !e.rested) continue;
    Box shield{e.pos + glm::vec3(-0.6f, 0.0f, -0.6f), e.pos + glm::vec3(0.6f, 1.8f, 0.6f)};
    if (SegmentHitsBox(a, b, shield)) return false;
  }
  return true;
}

// --- client messages ---------------------------------------------------------------------------

void Match::Violation(int slot, std::string_view what) {
  // Counts an implausible message and logs the 1st, 10th and 20th. Ignoring the message is left to
  // the caller, which has to return on its own.
  Seat_& s = *seats_[static_cast<size_t>(slot)];
  if (++s.violations == 1 || s.violations % 10 == 0)
    engine::Log("GameServer {} - slot {} implausible {} ({} so far)", map_.name, slot, what, s.violations);
  if (s.violations > kMaxViolations) host_.Drop(slot, "too many implausible messages");
}

// An empty result means the client has already been dropped, so callers simply do nothing.
template <class M>
std::optional<M> Match::Read(int slot, std::span<const uint8_t> msg) {
  auto m = wire::DecodeExact<M>(msg);
  if (!m) host_.Drop(slot, fmt::format("malformed {}", gm::NameOf(M::kId)));
  return m;
}

void Match::Receive(int slot, std::span<const uint8_t> msg, double now) {
  if (slot < 0 || slot >= kSlots || !seats_[static_cast<size_t>(slot)] || seats_[static_cast<size_t>(slot)]->bot) return;
  // Has to come before msg[1] is read as the message number below.
  if (!wire::FrameOk(msg)) {
    host_.Drop(slot, "malformed frame");
    return;
  }
  // Every message must be exactly its layout (the client's own); anything else drops the client.
  using Out = gm::Out;
  switch (static_cast<Out>(msg[1])) {
    case Out::pos:
      if (auto m = Read<gm::SendPos>(slot, msg)) OnPos(slot, *m, now);
      break;
    case Out::attack:
      if (auto m = Read<gm::SendAttack>(slot, msg)) OnAttack(slot, *m, now);
      break;
    case Out::reload:
      // The seat holds no ammunition count, so a reload is merely passed on for the others to see.
      if (Read<gm::SendReload>(slot, msg) && seats_[static_cast<size_t>(slot)]->alive)
        ToAll(wire::Encode(gm::RecvReload{slot}), slot);
      break;
    case Out::special:
      if (Read<gm::SendSpecial>(slot, msg)) OnSpecial(slot, now);
      break;
    case Out::specialdrop:
      if (auto m = Read<gm::SendSpecialDrop>(slot, msg)) OnSpecialDrop(slot, *m, now);
      break;
    case Out::entpos:
      if (auto m = Read<gm::SendEntPos>(slot, msg)) OnEntPos(slot, *m, now);
      break;
    case Out::entdamage:
      if (auto m = Read<gm::SendEntDamage>(slot, msg)) OnEntDamage(slot, *m, now);
      break;
    case Out::entattack:
      if (auto m = Read<gm::SendEntAttack>(slot, msg)) OnEntAttack(slot, *m, now);
      break;
    case Out::changeweapon:
      if (auto m = Read<gm::SendChangeWeapon>(slot, msg)) OnChangeWeapon(slot, *m);
      break;
    case Out::chat:
      if (auto m = Read<gm::SendChat>(slot, msg)) OnChat(slot, *m, now);
      break;
    case Out::changeclass:
      if (auto m = Read<gm::SendChangeClass>(slot, msg)) OnChangeClass(slot, *m, now);
      break;
    case Out::reloadend:
      // Decoded just to hold the message to its layout; nothing follows from it.
      Read<gm::SendReloadEnd>(slot, msg);
      break;
    case Out::bolt:
      if (auto m = Read<gm::SendBolt>(slot, msg)) OnBolt(slot, *m);
      break;
    case Out::command:
      if (auto m = Read<gm::SendCommand>(slot, msg)) {
        // "kill": the player takes its own life (and respawns as after any death); nothing else
        // is a command here.
        if (m->cmd == "kill") {
          Seat_& s = *seats_[static_cast<size_t>(slot)];
          // Goes straight to Kill, so armour plays no part. Killer and victim are the same, which
          // adds a death but no frag.
          if (s.alive && phase_ == Phase::Live) Kill(slot, slot, 0, CurrentWeapon(slot), now);
        } else {
          engine::Log("GameServer {} - slot {} command ignored ({} bytes)", map_.name, slot, m->cmd.size());
        }
      }
      break;
    case Out::auth: host_.Drop(slot, "second authentication"); break;
    default: host_.Drop(slot, "unknown message " + std::to_string(msg[1])); break;
  }
}

void Match::OnPos(int slot, const gm::SendPos& m, double now) {
  Seat_& s = *seats_[static_cast<size_t>(slot)];
  const glm::vec3 p{m.rx, m.ry, m.rz};
  const float lx = m.lx, ly = m.ly;
  const int mask = m.bitmask;
  if (!Finite(p) || !std::isfinite(lx) || !std::isfinite(ly)) {
    host_.Drop(slot, "position not a number");
    return;
  }
  if (!s.alive) return;  // late updates of a dead body
  if (const char* why = JudgeMove(s, p, now)) {
    // Reports the client sent before it heard of its new place are late, not false.
    if (now - s.placedAt >= kPlacedGrace) Violation(slot, why);
    return;
  }
  s.pos = p;
  s.rx = lx;
  s.ry = ly;
  s.mask = mask & 0x3F;
  Remember(s, now);
  ToAll(wire::Encode(gm::RecvPos{slot, p.x, p.y, p.z, lx, ly, s.mask}), slot);
}

// --- movement ----------------------------------------------------------------------------------
// A report is judged against the body the client simulates: its class's run speed on the ground
// and in the air, a jump of 10 m/s against 50 m/s² of gravity (1 m up, 0.4 s in the air), steps
// of half a metre. Time is the server's: reports held back by jitter or a stall arrive late and
// then together, so running is banked for a while, and the air time has room for the same.

void Match::Placed(Seat_& s, double now) {
  s.posTime = s.placedAt = now;
  s.groundY = s.pos.y;
  s.airSince = -1;
  s.moveCredit = std::numeric_limits<float>::max();  // a full bank (capped when it is used)
}

const char* Match::JudgeMove(Seat_& s, const glm::vec3& p, double now) {
  const Box& area = map_.bounds;
  const float reach = kJumpRise + kRiseMargin;
  if (p.x < area.min.x || p.x > area.max.x || p.z < area.min.z || p.z > area.max.z || p.y < area.min.y ||
      p.y > topFloor_ + reach)
    return "position outside the map";
  const glm::vec3 foot(0.0f, 0.25f, 0.0f);
  for (const Box& b : map_.blocks)
    if (b.Contains(p + foot)) return "position inside a solid";
  // The distance allowed grows with the time since the last report taken, up to a bank.
  const float speed = kRunSpeed * static_cast<float>(s.speed) / 100.0f * kSpeedMargin;
  const float bank = speed * kMoveBank + kMoveSlack;
  const float credit = std::min(bank, s.moveCredit + speed * static_cast<float>(std::max(0.0, now - s.posTime)));
  const float run = Horizontal(p, s.pos);
  if (run > credit) return "movement speed";
  // The client's capsule keeps the line 0.6 m above its feet clear of every solid, so a step
  // whose line at that height crosses one went through a wall (ramps are left out: their
  // description is the bounds of a tilted slab).
  const glm::vec3 knee(0.0f, 0.6f, 0.0f);
  for (const Box& b : map_.blocks)
    if (SegmentHitsBox(s.pos + knee, p + knee, b)) return "movement through a wall";
  // Up: never higher than a jump over where it last stood; off the ground longer than a jump
  // lasts, it falls. (A body standing still sends nothing, so its time in the air starts with
  // the first report off the ground.)
  if (p.y > s.groundY + reach) return "climb higher than a jump";
  const bool stands = map_.Supports(p, kFootRadius);
  if (!stands && s.airSince >= 0) {
    const float fall = static_cast<float>(std::max(0.0, now - s.airSince - kAirGrace));
    if (p.y > s.groundY + reach - 0.5f * kGravity * fall * fall) return "hovering";
  }
  s.moveCredit = credit - run;
  s.posTime = now;
  if (stands) {
    s.groundY = p.y;
    s.airSince = -1;
  } else if (s.airSince < 0) {
    s.airSince = now;
  }
  return nullptr;
}

void Match::TracePlaces() const {
  std::string line;
  for (int i = 0; i < kSlots; ++i) {
    const auto& s = seats_[static_cast<size_t>(i)];
    if (s && s->alive) line += fmt::format("{}{} {:.3f} {:.3f} {:.3f}", line.empty() ? "" : ", ", i, s->pos.x, s->pos.y, s->pos.z);
  }
  const double clock = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  if (!line.empty()) engine::Log("GameServer {} ~ places {:.3f} {}", map_.name, clock, line);
}

// Handles one shot with the hits the client claims for it. The rate and the number of hits are
// tested first, then each hit is judged by itself, so one refused hit does not void the others.
void Match::OnAttack(int slot, const gm::SendAttack& m, double now) {
  Seat_& s = *seats_[static_cast<size_t>(slot)];
  const int wid = CurrentWeapon(slot);
  const int wslot = rules::WeaponSlot(wid);
  if (!s.alive || (phase_ != Phase::Live && phase_ != Phase::Prep)) return;
  // Slot 2 holds the special weapon, which is thrown through OnSpecialDrop instead.
  if (wslot == 2 || (map_.gamemode == 1 && wslot != 3)) {
    Violation(slot, "attack with a weapon that does not fire");
    return;
  }
  // Shots may arrive bunched by the network, so the rate is judged over a window: no more
  // than the weapon's rate allows in two seconds, with a quarter and two shots to spare.
  while (!s.shots.empty() && now - s.shots.front() > kFireWindow) s.shots.pop_front();
  // An interval of 0.1 s allows 20 * 1.25 + 2 = 27 shots in the window. The lower bound of 0.05 s
  // also keeps the division away from zero.
  const double allowed = kFireWindow / std::max(0.05f, rules::FireInterval(wid)) * 1.25 + 2.0;
  // Refused shots are not stored, so the window empties again and the player can fire on.
  if (static_cast<double>(s.shots.size()) >= allowed) {
    Violation(slot, "fire interval");
    return;
  }
  s.shots.push_back(now);
  s.lastFire = now;
  const int count = static_cast<int>(m.hits.size());
  if (count > rules::Pellets(wid)) {
    Violation(slot, "too many hits in one shot");
    return;
  }
  // Two lists: shown holds the claimed hits for the other clients to draw, hits holds those that
  // passed the judgement. Damage waits until the loop is done, so a malformed hit further on
  // leaves nobody hurt.
  std::vector<gm::AttackPair> shown;
  std::vector<std::array<int, 3>> hits;  // victim, head, damage
  if (count > 0) {
    // m.time is the client's clock; the server judges by its own.
    if (!Finite(m.pos)) {
      host_.Drop(slot, "attack origin not a number");
      return;
    }
    // The shot left from where the attack says the shooter stood, when that is no farther from
    // its last reported place than a run between two position reports; else from that place.
    const glm::vec3 from = glm::distance(m.pos, s.pos) <= kAttackLead ? m.pos : s.pos;
    // Each weapon has three upgrade entries; this code reads the first for ammunition and the
    // third for damage. Weapon 5 thus finds its damage upgrade at index 17.
    const int dmg = rules::Damage(wid, s.prof.upgrades[static_cast<size_t>(wid * 3 + 2)]);
    for (const gm::AttackHit& h : m.hits) {
      const int vid = h.vid, head = h.hitbox;
      const glm::vec3 hp = h.hitpos;
      // Must come before vid is used as an index into the seats.
      if (vid >= kSlots || head > 1 || !Finite(hp)) {
        host_.Drop(slot, "attack hit out of range");
        return;
      }
      shown.push_back({vid, head});
      const auto& v = seats_[static_cast<size_t>(vid)];
      // Skipped without a violation, since the victim may have died or left while the message was
      // under way.
      if (!v || !v->alive || vid == slot || v->team == s.team) continue;
      std::optional<Place> place = PlaceHit(from, *v, hp, wid, now, slot);
      if (!place || place->lastLife) continue;  // refused, or on the body of a life that has ended
      // The claim of a head hit is not enough: the point must also be high enough above the feet
      // at the place that was judged. Otherwise it counts as a body hit.
      const bool isHead = head == 1 && hp.y >= place->pos.y + kHeadBand;
      hits.push_back({vid, isHead ? 1 : 0, static_cast<int>(std::lround(dmg * (isHead ? kHeadFactor : 1.0f)))});
    }
  }
  // Sent before the damage, so the others see the shot before its effect on health or a kill.
  ToAll(wire::Encode(gm::RecvAttack{slot, shown}), slot);
  for (auto [vid, head, amount] : hits) Damage(slot, vid, amount, head, wid, now);
}

// Uses the class skill. What happens depends on the current class, and the sender learns the
// result through RecvSpecial.
void Match::OnSpecial(int slot, double now) {
  Seat_& s = *seats_[static_cast<size_t>(slot)];
  if (!s.alive || phase_ != Phase::Live) return;
  // A use up to one second early is let through, which leaves room for network delay.
  if (now < s.skillReady - 1.0) {
    Violation(slot, "skill before its cooldown");
    return;
  }
  const int ult = s.prof.perks[static_cast<size_t>(s.cls)][3];
  // UltimateCharge derives its percentage from the same difference, so the two have to change
  // together.
  s.skillReady = now + kSkillCooldownBase - rules::PerkBonus(3, ult);
  const int kind = s.cls;
  switch (kind) {
    case 0: {  // assault: the reserve of the primary weapon refilled
      const int wid = s.prof.loadouts[static_cast<size_t>(s.cls)].weapons[0];
      const int ammo = std::min(255, rules::Ammo(wid, s.prof.upgrades[static_cast<size_t>(wid * 3)]));
      To(slot, wire::Encode(gm::RecvSpecial{slot, 0, ammo, ammo}));
      break;
    }
    case 1:  // scout: the enemies are shown to the scout's team
      ToTeam(s.team, wire::Encode(gm::RecvSpecial{slot, 1, 0, 0}));
      break;
    case 2: {  // heavy: health and armour restored, armour raised by 50
      s.health = s.maxHealth;
      // May lie above maxArmor. Nothing refills the extra, and the next Spawn sets armour back to
      // the normal limit.
      s.armor = std::min(255, s.maxArmor + 50);
      To(slot, wire::Encode(gm::RecvSpecial{slot, 2, 50, 0}));
      ToAll(wire::Encode(gm::RecvHealth{slot, s.health, s.armor}));
      break;
    }
    default:  // the sniper has no class skill
      To(slot, wire::Encode(gm::RecvSpecial{slot, kind, 0, 0}));
      break;
  }
  ToAll(wire::Encode(gm::RecvEffect{slot, kind}), slot);
}

// Creates the object for players and bots alike without checking anything; callers do that first.
// The uid it returns is the way to find the object again.
int32_t Match::Throw(int slot, int kind, int wid, const glm::vec3& pos, const glm::vec3& force, float ry, double now) {
  const Seat_& s = *seats_[static_cast<size_t>(slot)];
  Entity e;
  e.uid = nextUid_++;
  e.owner = slot;
  e.team = s.team;
  e.kind = kind;
  e.wid = wid;
  e.pos = pos;
  e.vel = force;
  e.ry = ry;
  e.born = now;
  switch (kind) {
    case 0: e.fuseAt = now + 2.0; break;   // the owner reports the grenade at 1.25 s; detonated then or here
    case 1: e.fuseAt = now + 60.0; break;  // a mine waits for an enemy
    case 2: e.fuseAt = now + 5.0; break;   // an axe that hit nobody is gone
    case 3: e.fuseAt = now + 4.0; break;
    case 4:
      e.fuseAt = now + 30.0;
      // A shield's strength comes from the damage rule of weapon 20, with its upgrade at index 62.
      // Shots wear it down in OnEntDamage.
      e.maxhp = std::max(1, rules::Damage(20, s.prof.upgrades[20 * 3 + 2]));
      e.hp = e.maxhp;
      break;
    default: break;
  }
  entities_.push_back(e);
  // The thrower gets this too, as it needs the uid to report later where the object lies.
  ToAll(wire::Encode(gm::RecvSpecialDrop{slot, e.uid, kind, pos.x, pos.y, pos.z, force.x, force.y, force.z, ry}));
  return e.uid;
}

// Checks a client's throw before passing it to Throw. The kind is taken from the loadout the
// server holds, so the client supplies just the place, force and direction.
void Match::OnSpecialDrop(int slot, const gm::SendSpecialDrop& m, double now) {
  Seat_& s = *seats_[static_cast<size_t>(slot)];
  const glm::vec3 pos = m.pos, force = m.force;
  const float ry = m.ry;
  if (!Finite(pos) || !Finite(force) || !std::isfinite(ry)) {
    host_.Drop(slot, "throw not a number");
    return;
  }
  if (!s.alive || phase_ != Phase::Live || map_.gamemode == 1) return;
  const int wid = s.prof.loadouts[static_cast<size_t>(s.cls)].weapons[2];
  const int kind = KindOf(wid);
  if (kind < 0) {
    Violation(slot, "throw without a special weapon");
    return;
  }
  if (now < s.specialReady - 1.0) {
    Violation(slot, "throw before its cooldown");
    return;
  }
  if (glm::distance(pos, s.pos + glm::vec3(0, kEye, 0)) > 3.0f || glm::length(force) > 200.0f) {
    Violation(slot, "throw origin");
    return;
  }
  const int perk = s.prof.perks[static_cast<size_t>(s.cls)][4];
  // A cooldown of 20 s with a bonus of 5 gives 15 s; the perk cannot push it below one second.
  s.specialReady = now + std::max(1.0f, rules::SpecialCooldown(wid) - static_cast<float>(rules::PerkBonus(4, perk)));
  Throw(slot, kind, wid, pos, force, ry, now);
}

// The owner's client works out the flight and reports where the object is. This stores the place
// and may shorten the fuse; the explosion itself follows in UpdateEntities.
void Match::OnEntPos(int slot, const gm::SendEntPos& m, double now) {
  const int32_t uid = m.uid;
  const glm::vec3 pos = m.pos;
  if (!Finite(pos)) {
    host_.Drop(slot, "object position not a number");
    return;
  }
  auto it = std::find_if(entities_.begin(), entities_.end(), [&](const Entity& e) { return e.uid == uid && !e.dead; });
  if (it == entities_.end()) return;  // already gone (detonated, or the round ended)
  if (it->owner != slot) {
    Violation(slot, "position of another player's object");
    return;
  }
  if (glm::distance(pos, it->pos) > 80.0f || !Box{map_.bounds.min - glm::vec3(2.0f), map_.bounds.max + glm::vec3(2.0f)}.Contains(pos)) {
    Violation(slot, "object position");
    return;
  }
  // A mine, charge or shield stays at the first place reported, while a grenade may be reported
  // again until it goes off.
  if (it->rested && it->kind != 0) return;  // reported once per object
  it->pos = pos;
  it->rested = true;
  // min can only bring the fuse forward. A grenade thrown at 10.0 and reported at 11.25 goes off
  // with the next update instead of at 12.0.
  if (it->kind == 0) it->fuseAt = std::min(it->fuseAt, now);         // the grenade goes off where it is
  if (it->kind == 3) it->fuseAt = std::min(it->fuseAt, now + 0.5);  // the charge sticks, then goes off
}

// Handles a shot at an object. Shields lose strength and enemy mines go off; hits on other kinds
// have no effect.
void Match::OnEntDamage(int slot, const gm::SendEntDamage& m, double now) {
  const int32_t uid = m.uid;  // m.id is always 0
  const glm::vec3 hit = m.pos;
  if (!Finite(hit)) {
    host_.Drop(slot, "object hit not a number");
    return;
  }
  Seat_& s = *seats_[static_cast<size_t>(slot)];
  if (!s.alive) return;
  auto it = std::find_if(entities_.begin(), entities_.end(), [&](const Entity& e) { return e.uid == uid && !e.dead; });
  if (it == entities_.end()) return;
  const int wid = CurrentWeapon(slot);
  // An interval of 0.2 s needs 0.09 s between hits, leaving room for messages that arrive close
  // together. This timer is separate from the list of shots in OnAttack.
  if (now - s.lastEntShot < rules::FireInterval(wid) * 0.7 - 0.05) {
    Violation(slot, "object fire interval");
    return;
  }
  // Set before the distance test, so a misplaced hit uses up the interval as well.
  s.lastEntShot = now;
  if (glm::distance(hit, it->pos) > 3.0f || glm::distance(hit, s.pos) > rules::Reach(wid) + 2.0f) {
    Violation(slot, "object hit away from the object");
    return;
  }
  if (it->kind == 4) {
    it->hp -= rules::Damage(wid, s.prof.upgrades[static_cast<size_t>(wid * 3 + 2)]);
    // A shield with 70 of 200 left is sent as 35. The clamp hides values below zero after the last
    // hit.
    const int pct = std::clamp(it->hp * 100 / std::max(1, it->maxhp), 0, 100);
    ToAll(wire::Encode(gm::RecvEntHealth{it->uid, pct}));
    if (it->hp <= 0) {
      it->dead = true;
      ToAll(wire::Encode(gm::RecvDetonate{it->uid, it->pos.x, it->pos.y, it->pos.z}));
    }
  } else if (it->kind == 1 && it->team != s.team) {
    Detonate(*it, it->pos, now);  // an enemy mine shot goes off
  }
}

void Match::OnEntAttack(int slot, const gm::SendEntAttack& m, double now) {
  const int32_t uid = m.uid;
  const int vid = m.id;
  if (vid >= kSlots) {
    host_.Drop(slot, "object victim out of range");
    return;
  }
  auto it = std::find_if(entities_.begin(), entities_.end(), [&](const Entity& e) { return e.uid == uid && !e.dead; });
  // Only a throwing axe reports its victim this way; the harm of grenades, charges and mines is
  // worked out in Detonate.
  if (it == entities_.end() || it->kind != 2) return;
  if (it->owner != slot) {
    Violation(slot, "hit with another player's axe");
    return;
  }
  // Spent before the victim is checked, so one axe can hit once at most, even if that hit is
  // refused.
  it->dead = true;
  const auto& v = seats_[static_cast<size_t>(vid)];
  if (!v || !v->alive) return;
  // Unless the owner has reported a place, pos is still where the axe was thrown from, so this
  // limits the length of the flight.
  if (glm::distance(v->pos, it->pos) > 60.0f || now - it->born > 5.0) {
    Violation(slot, "axe hit out of reach");
    return;
  }
  Damage(slot, vid, rules::Damage(it->wid, seats_[static_cast<size_t>(slot)]->prof.upgrades[static_cast<size_t>(it->wid * 3 + 2)]), 0,
         it->wid, now);
}

void Match::OnChangeWeapon(int slot, const gm::SendChangeWeapon& m) {
  const int val = m.val;
  // CurrentWeapon uses the slot as an index without a test, so nothing above 3 may be stored.
  if (val > 3) {
    host_.Drop(slot, "weapon slot out of range");
    return;
  }
  Seat_& s = *seats_[static_cast<size_t>(slot)];
  if (map_.gamemode == 1 && val != 3) {
    Violation(slot, "weapon other than the knife");
    return;
  }
  s.wslot = val;
  ToAll(wire::Encode(gm::RecvChangeWeapon{slot, val}), slot);
}

void Match::OnChat(int slot, const gm::SendChat& m, double now) {
  const int team = m.teamchat;
  std::string msg = m.msg;
  if (team > 1) {
    host_.Drop(slot, "chat channel out of range");
    return;
  }
  Seat_& s = *seats_[static_cast<size_t>(slot)];
  // The window opens with the first line after the last one expired. Five lines may follow each
  // other freely, and a sixth within the same 5 s is a violation.
  if (now - s.chatSince > kChatWindow) {
    s.chatSince = now;
    s.chatCount = 0;
  }
  if (++s.chatCount > kChatLines) {
    Violation(slot, "chat flood");
    return;
  }
  // The clients draw chat with colour markup: the tag brackets never pass.
  std::erase_if(msg, [](char c) { return c == '<' || c == '>'; });
  if (msg.size() > kChatMax) msg.resize(kChatMax);
  while (!msg.empty() && (static_cast<unsigned char>(msg.back()) & 0xC0) == 0x80) msg.pop_back();  // no cut character
  if (!msg.empty() && static_cast<unsigned char>(msg.back()) >= 0xC0) msg.pop_back();
  // A line of nothing but brackets ends here, though it has counted towards the limit.
  if (msg.empty()) return;
  if (team == 1) ToTeam(s.team, wire::Encode(gm::RecvChat{slot, 1, msg}));
  else ToAll(wire::Encode(gm::RecvChat{slot, 0, msg}));
}

void Match::OnChangeClass(int slot, const gm::SendChangeClass& m, double now) {
  const int cls = m.i;
  if (cls > 3) {
    host_.Drop(slot, "class out of range");
    return;
  }
  Seat_& s = *seats_[static_cast<size_t>(slot)];
  // If none of the cases below applies, the player is alive in a running round and the class waits
  // here for the next Spawn.
  s.pendingCls = cls;
  const bool first = !s.chosen;
  s.chosen = true;
  // A player's first choice during a live round brings it in at once; later choices do not, so
  // changing class is no way to refill health.
  if (phase_ == Phase::Prep || (first && !s.alive && phase_ == Phase::Live)) {
    Spawn(slot, now);  // a new class is put on at once while the round has not begun
  } else if (!s.alive && s.respawnAt == 0 && phase_ == Phase::Live) {
    Spawn(slot, now);
  } else if (!s.alive) {
    // Dead and waiting: the class is applied and shown now, while the respawn keeps its time.
    ApplyClass(slot);
    ToAll(wire::Encode(UpdateFields(slot)));
  }
}

void Match::OnBolt(int slot, const gm::SendBolt& m) {
  const glm::vec3 p = m.pos, rot = m.rot;  // m.id is always 0
  if (!Finite(p) || !Finite(rot)) {
    host_.Drop(slot, "bolt not a number");
    return;
  }
  // A bolt is just passed on for display and does no damage here; that comes through OnAttack.
  if (!seats_[static_cast<size_t>(slot)]->alive || CurrentWeapon(slot) != 23) return;
  ToAll(wire::Encode(gm::RecvBolt{0, p.x, p.y, p.z, rot.x, rot.y, rot.z}), slot);
}

// --- throwables --------------------------------------------------------------------------------

void Match::Detonate(Entity& e, const glm::vec3& at, double now) {
  // Several causes can set off the same object within one tick, and this lets the first one count
  // alone.
  if (e.dead) return;
  e.dead = true;
  ToAll(wire::Encode(gm::RecvDetonate{e.uid, at.x, at.y, at.z}));
  // Axes and shields just vanish, without a blast.
  if (e.kind == 2 || e.kind == 4) return;
  const float radius = e.kind == 1 ? 3.5f : e.kind == 3 ? 5.0f : 6.0f;
  const int owner = e.owner;
  // When the owner has left, the blast uses the plain damage, and Damage receives -1 and credits
  // nobody.
  const int upgrade = owner >= 0 && seats_[static_cast<size_t>(owner)]
                          ? seats_[static_cast<size_t>(owner)]->prof.upgrades[static_cast<size_t>(e.wid * 3 + 2)]
                          : 0;
  const int full = rules::Damage(e.wid, upgrade);
  for (int i = 0; i < kSlots; ++i) {
    const auto& v = seats_[static_cast<size_t>(i)];
    // Compares with the team at the time of the throw, which also spares the thrower.
    if (!v || !v->alive || v->team == e.team) continue;
    const glm::vec3 chest = v->pos + glm::vec3(0, 1.0f, 0);
    const float d = glm::distance(chest, at);
    // Starts 0.3 m up so that the ground does not block the line. This asks the map alone, so a
    // shield does not stop a blast.
    if (d > radius || !map_.LineOfSight(at + glm::vec3(0, 0.3f, 0), chest)) continue;
    // Full damage within 1 m, then a straight fall to a fifth at the edge. For a grenade with a
    // radius of 6 m, 3.5 m away gives 1 - 0.8 * 2.5 / 5 = 0.6.
    const float k = d <= 1.0f ? 1.0f : 1.0f - 0.8f * (d - 1.0f) / (radius - 1.0f);
    Damage(owner, i, static_cast<int>(std::lround(full * k)), 0, e.wid, now);
  }
}

void Match::UpdateEntities(double now) {
  for (size_t n = 0; n < entities_.size(); ++n) {
    Entity& e = entities_[n];
    if (e.dead) continue;
    // A mine becomes active one second after the throw and only once its place is known.
    if (e.kind == 1 && e.rested && now - e.born > 1.0) {
      for (const auto& v : seats_)
        if (v && v->alive && v->team != e.team && glm::distance(v->pos, e.pos) < 2.0f) {
          Detonate(e, e.pos, now);
          break;
        }
    }
    if (e.dead || now < e.fuseAt) continue;
    if (e.kind == 0 || e.kind == 3) {
      glm::vec3 at = e.pos;
      if (!e.rested) {
        // Nobody reported where it lies: a simple throw arc down to the ground.
        const float t = static_cast<float>(e.fuseAt - e.born);
        at = e.pos + e.vel * t + glm::vec3(0, -4.9f * t * t, 0);
        at.y = std::max(at.y, map_.FloorBelow(at.x, at.z, e.pos.y).value_or(map_.ground));
        at = glm::clamp(at, map_.bounds.min, map_.bounds.max);
      }
      Detonate(e, at, now);
    } else if (e.kind == 4) {
      e.dead = true;
      ToAll(wire::Encode(gm::RecvDetonate{e.uid, e.pos.x, e.pos.y, e.pos.z}));
    } else {
      // Mines and axes whose time is up go without a message.
      e.dead = true;
    }
  }
  // Left until after the loop, so that indices and references stay valid while it runs.
  std::erase_if(entities_, [](const Entity& e) { return e.dead; });
}

// --- bots --------------------------------------------------------------------------------------

namespace {

// What a bot's skill changes.
struct SkillTraits {
  float aim;         // its chance to hit, as a share of a normal bot's
  double reaction;   // seconds from noticing an enemy to its first shot at it (a quarter more or less at random)
  float sight;       // metres within which it notices an enemy (two thirds of that with knives only)
  float run, fight;  // share of its class's run speed on its way, and while it fights
  float zone;        // chance that each place it heads for lies in the capture zone rather than around it
};
constexpr std::array<SkillTraits, 3> kSkills = {{
    {0.9f, 0.6, 40.0f, 0.8f, 0.45f, 0.8f},   // easy
    {1.0f, 0.45, 45.0f, 0.85f, 0.5f, 0.9f},  // normal
    {1.15f, 0.3, 50.0f, 0.9f, 0.55f, 1.0f},  // hard
}};

const SkillTraits& Traits(BotSkill k) { return kSkills[static_cast<size_t>(k)]; }

}  // namespace

void Match::ThinkBot(int slot, double dt, double now) {
  Seat_& s = *seats_[static_cast<size_t>(slot)];
  BotBrain& b = *s.brain;
  if (!s.alive) return;
  if (cfg_.botStand > 0.0f) {
    StandBot(slot, dt, now);
    return;
  }
  const SkillTraits& k = Traits(cfg_.botSkill[static_cast<size_t>(s.team)]);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  const glm::vec3 eye = s.pos + glm::vec3(0, kEye, 0);
  const bool knife = map_.gamemode == 1;
  // Who to fight: the nearest enemy in sight, looked for a few times a second. A new one is
  // fired at only once the bot has had time to react.
  if (now >= b.thinkAt) {
    b.thinkAt = now + 0.3;
    const int before = b.target;
    b.target = -1;
    float best = knife ? k.sight * 2.0f / 3.0f : k.sight;
    for (int i = 0; i < kSlots; ++i) {
      const auto& o = seats_[static_cast<size_t>(i)];
      if (!o || !o->alive || o->team == s.team) continue;
      const float d = glm::distance(o->pos, s.pos);
      if (d < best && SightClear(eye, o->pos + glm::vec3(0, kEye, 0))) {
        best = d;
        b.target = i;
      }
    }
    if (b.target >= 0 && b.target != before)
      b.nextShot = std::max(b.nextShot, now + k.reaction * (0.75 + 0.5 * u(rng_)));
  }
  const Seat_* t = b.target >= 0 ? seats_[static_cast<size_t>(b.target)].get() : nullptr;
  if (t && !t->alive) t = nullptr;
  // Where to go once the round runs: a place in the capture zone, or now and then one around it
  // (the fewer the weaker the bot), a new one on arrival; the knife bot runs at its target.
  if (phase_ == Phase::Live && (b.path.empty() || b.next >= b.path.size() || now >= b.repathAt)) {
    glm::vec3 goal = b.goal;
    if (knife && t) goal = t->pos;
    else if (b.path.empty() || b.next >= b.path.size()) {
      Box area = map_.capture;
      if (u(rng_) < k.zone) {
        area.min += glm::vec3(0.5f, 0, 0.5f);
        area.max -= glm::vec3(0.5f, 0, 0.5f);
      } else {
        area.min -= glm::vec3(6.0f, 2.0f, 6.0f);
        area.max += glm::vec3(6.0f, 0.0f, 6.0f);
      }
      goal = nav_->FreePointIn(area, u(rng_), u(rng_)).value_or(map_.capture.Center());
    }
    b.goal = goal;
    b.path = nav_->Path(s.pos, goal);
    b.next = 0;
    b.repathAt = now + (knife ? 1.0 : 4.0 + u(rng_) * 3.0);
  }
  s.mask = 0;
  if (phase_ == Phase::Live)
    WalkBot(s, kRunSpeed * static_cast<float>(s.speed) / 100.0f * (t && !knife ? k.fight : k.run), dt);
  if (!t || phase_ != Phase::Live) return;
  s.ry = YawTo(s.pos, t->pos);
  const float dist = glm::distance(t->pos, s.pos);
  s.rx = -std::atan2(t->pos.y - s.pos.y, std::max(0.1f, Horizontal(t->pos, s.pos))) * 180.0f / kPi;
  if (now >= b.grenadeAt && !knife && dist > 8.0f && dist < 25.0f) {
    // Now and then a grenade at the target.
    b.grenadeAt = now + 20.0 + u(rng_) * 20.0;
    glm::vec3 dir = t->pos - s.pos;
    dir.y = 0;
    glm::vec3 force = glm::normalize(dir + glm::vec3(1e-4f)) * std::min(dist, 20.0f) * 0.8f + glm::vec3(0, 6.0f, 0);
    const int32_t uid = Throw(slot, 0, 5, eye, force, s.ry, now);
    for (Entity& e : entities_)
      if (e.uid == uid) {
        e.pos = t->pos + glm::vec3(u(rng_) * 3.0f - 1.5f, 0.0f, u(rng_) * 3.0f - 1.5f);
        e.rested = true;
        e.fuseAt = now + 1.6;
      }
    return;
  }
  const int wid = knife ? s.prof.loadouts[static_cast<size_t>(s.cls)].weapons[3] : CurrentWeapon(slot);
  if (now < b.nextShot) return;
  if (knife && dist > rules::Reach(wid)) return;
  BotShoot(slot, b.target, wid, dist, now);
}

// Moves a bot along its path and returns false when there is nothing left to walk, which StandBot
// takes as having arrived.
bool Match::WalkBot(Seat_& s, float speed, double dt) {
  BotBrain& b = *s.brain;
  if (b.next >= b.path.size()) return false;
  float step = speed * static_cast<float>(dt);
  // One step may pass several waypoints. With 0.5 m to go and a waypoint 0.2 m away, the bot
  // reaches it and spends the other 0.3 m towards the next.
  while (step > 0 && b.next < b.path.size()) {
    glm::vec3 w = b.path[b.next];
    w.y = s.pos.y;  // along the ground; the floor below sets the height
    const float d = glm::distance(w, s.pos);
    if (d <= step) {
      s.pos = w;
      step -= d;
      ++b.next;
    } else {
      s.pos += (w - s.pos) * (step / d);
      s.ry = YawTo(s.pos, w);
      step = 0;
    }
    // Done after every leg, so stairs and slopes are followed. Where no floor is found the height
    // stays as it was.
    s.pos.y = map_.FloorBelow(s.pos.x, s.pos.z, s.pos.y).value_or(s.pos.y);
  }
  s.mask = 4;  // moving forward
  return true;
}

void Match::BotShoot(int slot, int target, int wid, float dist, double now) {
  const Seat_& s = *seats_[static_cast<size_t>(slot)];
  BotBrain& b = *s.brain;
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  b.nextShot = now + std::max(0.12, static_cast<double>(rules::FireInterval(wid))) * (1.2 + u(rng_) * 0.8);
  // Bots miss: less often up close, more often far away (unless a test sets their aim).
  const bool knife = rules::WeaponSlot(wid) == 3;
  const float aim = Traits(cfg_.botSkill[static_cast<size_t>(s.team)]).aim;
  const float chance = cfg_.botAccuracy >= 0 ? static_cast<float>(cfg_.botAccuracy) / 100.0f
                       : knife             ? 0.6f * aim
                                           : std::clamp(0.55f - dist * 0.01f, 0.15f, 0.55f) * aim;
  std::vector<gm::AttackPair> hit;
  if (u(rng_) < chance) hit.push_back({target, u(rng_) < 0.1f ? 1 : 0});
  ToAll(wire::Encode(gm::RecvAttack{slot, hit}));
  if (!hit.empty()) {
    const int dmg = rules::Damage(wid, 0);
    Damage(slot, target, hit[0].vbox ? static_cast<int>(dmg * kHeadFactor) : dmg, hit[0].vbox, wid, now);
  }
}

// The behaviour when botStand is set: the bot walks to that distance in front of the nearest
// enemy, stops and fires. It ignores the capture zone and throws no grenades.
void Match::StandBot(int slot, double dt, double now) {
  Seat_& s = *seats_[static_cast<size_t>(slot)];
  BotBrain& b = *s.brain;
  s.mask = 0;
  // The enemy to face: the nearest living one, wherever it is.
  b.target = -1;
  float best = std::numeric_limits<float>::infinity();
  for (int i = 0; i < kSlots; ++i) {
    const auto& o = seats_[static_cast<size_t>(i)];
    if (!o || !o->alive || o->team == s.team) continue;
    if (const float d = glm::distance(o->pos, s.pos); d < best) {
      best = d;
      b.target = i;
    }
  }
  if (b.target < 0 || phase_ != Phase::Live) return;
  const Seat_& t = *seats_[static_cast<size_t>(b.target)];
  // Its place: straight ahead of the enemy's view, on the floor there.
  const float yaw = t.ry * kPi / 180.0f;
  glm::vec3 spot = t.pos + glm::vec3(std::sin(yaw), 0.0f, std::cos(yaw)) * cfg_.botStand;
  // The search starts a little above the enemy's feet, so a floor that is one step higher is found
  // too.
  spot.y = map_.FloorBelow(spot.x, spot.z, t.pos.y + MapInfo::kClimb).value_or(t.pos.y);
  // The way is planned anew when the wanted place has moved by more than half a metre, and
  // otherwise once a second.
  if (b.path.empty() || Horizontal(spot, b.goal) > 0.5f || now >= b.repathAt) {
    b.goal = spot;
    b.path = nav_->Path(s.pos, spot);
    if (nav_->Free(spot)) b.path.push_back(spot);  // the grid's cell centres are half a metre apart
    b.next = 0;
    b.repathAt = now + 1.0;
  }
  // While it is still on the way it neither turns to the enemy nor fires.
  if (WalkBot(s, kRunSpeed * static_cast<float>(s.speed) / 100.0f * 0.85f, dt)) return;
  // Standing: it faces the enemy and fires whenever it sees it.
  s.ry = YawTo(s.pos, t.pos);
  s.rx = -std::atan2(t.pos.y - s.pos.y, std::max(0.1f, Horizontal(t.pos, s.pos))) * 180.0f / kPi;
  const int wid = CurrentWeapon(slot);
  const float dist = glm::distance(t.pos, s.pos);
  if (now < b.nextShot || dist > rules::Reach(wid) || !SightClear(s.pos + glm::vec3(0, kEye, 0), t.pos + glm::vec3(0, kEye, 0)))
    return;
  BotShoot(slot, b.target, wid, dist, now);
}

}  // namespace devserver
