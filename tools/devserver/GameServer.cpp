/*
 * Ties network connections to seats in a match: a new connection must authenticate first, and
 * after that its messages go straight to Match, whose answers come back through Send. Two maps
 * carry this: clients_ gives each connection its seat, and bySlot_ leads from a seat to the
 * connection that now serves it. The match never closes a connection itself; Drop queues the seat,
 * and FlushDrops closes it once the match call has returned. A reservation limits who may join and
 * on which team until it runs out or all its members have arrived.
 */
#include "tools/devserver/GameServer.h"

#include "engine/core/Log.h"
#include "tools/devserver/Master.h"
#include "tools/devserver/Rules.h"

namespace devserver {
namespace {

constexpr double kReservation = 60.0;     // seconds a queue match waits for its players

}  // namespace

// base_ is declared before match_, so it copies cfg before cfg is moved from. The maps used by
// Send are declared after match_, so Match's constructor must not call back into its host.
GameServer::GameServer(int index, int port, MatchConfig cfg, MapInfo map, Master& master)
    : index_(index), port_(port), base_(cfg), master_(master), match_(std::make_unique<Match>(std::move(cfg), std::move(map), *this)) {}

// clients_ also counts connections that have not authenticated yet, which Humans cannot know
// about.
bool GameServer::Free(double now) const { return match_->Humans() == 0 && clients_.empty() && now >= reservedUntil_; }

// Call only while Free holds: the old match and its seats are discarded, but clients_ and bySlot_
// are not touched.
void GameServer::Reserve(const std::vector<MatchMaker::Member>& members, int capacity, double now) {
  reserved_.clear();
  for (const auto& m : members) reserved_[m.gid] = m.team;
  reservedUntil_ = now + kReservation;
  // The match is rebuilt for the queue's size; bots fill what the members leave.
  MatchConfig cfg = base_;
  cfg.capacity = capacity;
  match_ = std::make_unique<Match>(cfg, MapInfo(match_->map()), *this);
  engine::Log("GameServer {} - reserved for {} players of {}", port_, members.size(), capacity);
}

std::optional<int> GameServer::TeamOf(int32_t gid, double now) const {
  const int slot = match_->SlotOf(gid);
  if (slot >= 0 && match_->Running()) return match_->Seat(slot)->team;
  if (auto r = reserved_.find(gid); r != reserved_.end() && now < reservedUntil_) return r->second;
  return std::nullopt;
}

void GameServer::OnConnect(int id, Peer* peer, double now) { clients_[id] = Client{peer, -1, now}; }

// Both map entries go before Leave, so whatever the match sends while the seat empties finds no
// route to the closed client. An unknown id is ignored, so a second close of the same connection
// does no harm.
void GameServer::OnClose(int id, double now) {
  auto it = clients_.find(id);
  if (it == clients_.end()) return;
  const int slot = it->second.slot;
  clients_.erase(it);
  if (slot >= 0) {
    bySlot_.erase(slot);
    match_->Leave(slot, now);
  }
}

void GameServer::Close(int id, std::string_view why, double now) {
  auto it = clients_.find(id);
  if (it == clients_.end()) return;
  engine::Log("GameServer {} - closing {}: {}", port_, it->second.peer->Name(), why);
  it->second.peer->Close(why);
  OnClose(id, now);
}

void GameServer::OnMessage(int id, std::span<const uint8_t> msg, double now) {
  now_ = now;
  auto it = clients_.find(id);
  if (it == clients_.end()) return;
  Client& c = it->second;
  if (c.slot < 0) {
    // FrameOk has to come first, since it vets the message before its type byte is read.
    if (!wire::FrameOk(msg) || msg[1] != static_cast<uint8_t>(gamemsg::Out::auth)) {
      Close(id, "first message is not the authentication", now);
      return;
    }
    OnAuth(id, c, msg, now);
    return;
  }
  // FlushDrops may close this very client and erase its entry, so c must not be used after it.
  match_->Receive(c.slot, msg, now);
  FlushDrops(now);
}

void GameServer::FlushDrops(double now) {
  while (!drops_.empty()) {
    auto [slot, why] = drops_.back();
    // The entry is copied and popped before Close, because Close can reach Match::Leave, which may
    // queue further drops. A seat queued twice is closed once: the second time bySlot_ no longer
    // has it.
    drops_.pop_back();
    auto it = bySlot_.find(slot);
    if (it != bySlot_.end()) Close(it->second, why, now);
  }
}

void GameServer::OnAuth(int id, Client& c, std::span<const uint8_t> msg, double now) {
  auto auth = wire::DecodeExact<gamemsg::SendAuth>(msg);
  if (!auth) {
    Close(id, "malformed authentication", now);
    return;
  }
  // The level, owned flags, perks and upgrades the client sent are not trusted: the account's
  // own are used, and its name is shown rather than the one sent.
  const int32_t gid = auth->igid;
  const std::string& key = auth->key;
  const std::string& invKey = auth->invkey;
  const std::string& upKey = auth->upgkey;
  std::array<Loadout, 4> wanted;
  for (size_t l = 0; l < 4; ++l)
    for (size_t slot = 0; slot < 4; ++slot) {
      // The message holds four weapons per class in a row: class 2, slot 1 is entry 9.
      wanted[l].weapons[slot] = auth->setWeapons[l * 4 + slot];
      wanted[l].skins[slot] = auth->setSkins[l * 4 + slot];
    }
  auto acc = master_.CheckGameKey(gid, key);
  if (!acc) {
    Close(id, "authentication with a wrong game key", now);
    return;
  }
  if (invKey != master_.InventoryKey(*acc) || upKey != master_.UpgradesKey(*acc)) {
    Close(id, "authentication with stale inventory or upgrade keys", now);
    return;
  }
  // This comes before the reservation check, so an account that already holds a seat gets it back
  // either way.
  if (const int held = match_->SlotOf(gid); held >= 0) {
    // The account comes back with a new client (the old one was lost or restarted): the new
    // connection takes the seat over, and the old one is closed without freeing it.
    if (auto old = bySlot_.find(held); old != bySlot_.end() && old->second != id) {
      const int oldId = old->second;
      bySlot_.erase(old);
      // With its slot at -1, the old client passes through OnClose without reaching Match::Leave,
      // so the seat stays taken.
      if (auto oc = clients_.find(oldId); oc != clients_.end()) oc->second.slot = -1;
      Close(oldId, "the account joined again from another client", now);
    }
    c.slot = held;
    bySlot_[held] = id;
    engine::Log("GameServer {} - gid {} rejoins slot {}", port_, gid, held);
    match_->Rejoin(held, now);
    return;
  }
  int team = -1;
  if (!reserved_.empty()) {
    auto r = reserved_.find(gid);
    // Strangers are refused only while the reservation runs. A member who arrives late, before
    // Tick clears the list, still gets the reserved team; everyone else joins with team -1.
    if (r == reserved_.end() && now < reservedUntil_) {
      Close(id, "server reserved for a queue match", now);
      return;
    }
    if (r != reserved_.end()) team = r->second;
  }
  // The loadout the client asked for, each weapon and skin checked against the account.
  Profile p;
  p.gid = gid;
  p.name = acc->name;
  p.level = progress::Level(acc->exp);
  for (int cls = 0; cls < 4; ++cls) {
    Loadout& l = p.loadouts[static_cast<size_t>(cls)];
    for (int slot = 0; slot < 4; ++slot) {
      int w = wanted[static_cast<size_t>(cls)].weapons[static_cast<size_t>(slot)];
      // WeaponExists guards the index into the account's weapons, so it must stay first;
      // SkinExists does the same below.
      bool owned = rules::WeaponExists(w) && (acc->weapons[static_cast<size_t>(w)] || rules::Starter(w));
      if (!owned || rules::WeaponSlot(w) != slot) w = rules::DefaultWeapon(cls, slot);
      l.weapons[static_cast<size_t>(slot)] = w;
      int s = wanted[static_cast<size_t>(cls)].skins[static_cast<size_t>(slot)];
      // The skin is compared with the weapon finally given, so a skin for a refused weapon becomes
      // kNoSkin unless it also fits the default.
      bool skin = rules::SkinExists(s) && acc->skins[static_cast<size_t>(s)] && rules::SkinWeapon(s) == w;
      l.skins[static_cast<size_t>(slot)] = skin ? s : kNoSkin;
    }
    for (int k = 0; k < 8; ++k) p.perks[static_cast<size_t>(cls)][static_cast<size_t>(k)] = acc->Perk(cls, k);
  }
  p.upgrades = acc->upgrades;
  joining_ = id;  // the match's first messages to the new slot go to this client
  const int slot = match_->Join(p, team, now);
  joining_ = -1;
  if (slot < 0) {
    Close(id, "match full or over", now);
    return;
  }
  c.slot = slot;
  bySlot_[slot] = id;
  reserved_.erase(gid);
  // Once the last member is seated, the rest of the 60 seconds no longer keeps the server from
  // being free.
  if (reserved_.empty()) reservedUntil_ = 0;
}

void GameServer::Tick(double now) {
  now_ = now;
  // Ids are collected first because Close erases from clients_, which would break the loop over
  // it. With the default 10 seconds, a client connected at 100.0 survives a tick at 110.0 and is
  // closed at 110.1.
  std::vector<int> late;
  for (auto& [id, c] : clients_)
    if (c.slot < 0 && now - c.since > authTimeout_) late.push_back(id);
  for (int id : late) Close(id, "no authentication in time", now);
  if (!reserved_.empty() && now >= reservedUntil_) reserved_.clear();
  match_->Tick(now);
  FlushDrops(now);
}

void GameServer::Send(int slot, const Bytes& msg) {
  auto it = bySlot_.find(slot);
  // During Join the match already sends to a seat whose number OnAuth has not received yet. The
  // first such message binds the seat to the joining client.
  if (it == bySlot_.end() && joining_ >= 0 && clients_.count(joining_)) {
    clients_[joining_].slot = slot;
    it = bySlot_.emplace(slot, joining_).first;
  }
  if (it == bySlot_.end()) return;
  auto c = clients_.find(it->second);
  if (c != clients_.end()) c->second.peer->Send(msg);
}

// The reason is copied, since the view may not outlive the match call that passed it.
void GameServer::Drop(int slot, std::string_view why) { drops_.emplace_back(slot, std::string(why)); }

void GameServer::Ended(const std::vector<MatchCredit>& credits) { master_.Credit(credits); }

}  // namespace devserver
