/*
 * Carries messages between the game server and the rest of the game, in both directions. Incoming
 * messages wait in the Link's queue until EarlyUpdate takes the batch, and ProcessData picks a
 * handler for each by its id byte. Outgoing calls build a message struct, which Send encodes into
 * the shared NET buffer for cl_send to hand to the link. Active gates both the sends and the check
 * for a lost connection, so the steps that raise or lower it must keep their order.
 */
#include "game/net/Client.h"

#include <array>

#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "game/content/Map.h"
#include "game/core/Console.h"
#include "game/core/Main.h"
#include "game/economy/GUIChar.h"
#include "game/economy/GUIInv.h"
#include "game/economy/GUIInv2.h"
#include "game/economy/GUIWeapon.h"
#include "game/hud/HUD.h"
#include "game/net/Demo.h"
#include "game/net/Link.h"
#include "game/player/Controll.h"
#include "game/state/Match.h"
#include "game/world/GOP.h"
#include "game/world/PLC.h"

using engine::Log;
using namespace gamemsg;

namespace {

constexpr char kLink[] = "Client";

// The dispatch table: message id -> the handler of the subsystem whose state the message changes.
constexpr MessageRoute<In> kRoutes[] = {
    {In::auth, &HandleMessage<kLink, RecvAuth, &Map::recv_auth>},
    {In::pos, &HandleMessage<kLink, RecvPos, &PLC::recv_pos>},
    {In::playerinfo, &HandleMessage<kLink, RecvPlayerInfo, &PLC::recv_playerinfo>},
    {In::attack, &HandleMessage<kLink, RecvAttack, &PLC::recv_attack>},
    {In::disconnect, &HandleMessage<kLink, RecvDisconnect, &PLC::recv_disconnect>},
    {In::health, &HandleMessage<kLink, RecvHealth, &PLC::recv_health>},
    {In::kill, &HandleMessage<kLink, RecvKill, &PLC::recv_kill>},
    {In::spawn, &HandleMessage<kLink, RecvSpawn, &PLC::recv_spawn>},
    {In::damageinfo, &HandleMessage<kLink, RecvDamageInfo, &HUD::recv_damageinfo>},
    {In::reload, &HandleMessage<kLink, RecvReload, &PLC::recv_reload>},
    {In::special, &HandleMessage<kLink, RecvSpecial, &HUD::recv_special>},
    {In::setspeed, &HandleMessage<kLink, RecvSetSpeed, &PLC::recv_setspeed>},
    {In::specialdrop, &HandleMessage<kLink, RecvSpecialDrop, &GOP::recv_specialdrop>},
    {In::capture, &HandleMessage<kLink, RecvCapture, &HUD::recv_capture>},
    {In::score, &HandleMessage<kLink, RecvScore, &HUD::recv_score>},
    {In::startround, &HandleMessage<kLink, RecvStartRound, &HUD::recv_startround>},
    {In::detonate, &HandleMessage<kLink, RecvDetonate, &GOP::recv_detonate>},
    {In::ultimate, &HandleMessage<kLink, RecvUltimate, &Controll::recv_ultimate>},
    {In::effect, &HandleMessage<kLink, RecvEffect, &PLC::recv_effect>},
    {In::changeweapon, &HandleMessage<kLink, RecvChangeWeapon, &PLC::recv_changeweapon>},
    {In::chat, &HandleMessage<kLink, RecvChat, &HUD::recv_chat>},
    {In::playerscore, &HandleMessage<kLink, RecvPlayerScore, &PLC::recv_playerscore>},
    {In::gameend, &HandleMessage<kLink, RecvGameEnd, &HUD::recv_gameend>},
    {In::playerupdate, &HandleMessage<kLink, RecvPlayerUpdate, &PLC::recv_playerupdate>},
    {In::enthealth, &HandleMessage<kLink, RecvEntHealth, &HUD::recv_enthealth>},
    {In::bolt, &HandleMessage<kLink, RecvBolt, &GOP::recv_bolt>},
};

// One entry for each value of the id byte, so ProcessData can index it without a range check; a
// null entry there means an id without a handler.
constexpr std::array<MessageHandler, 256> kTable = MakeDispatchTable(kRoutes);

}  // namespace

Client::Client() {
  link_ = std::make_unique<Link>(Link::LoggedHooks("Client", "Client exception: ", false, &forcedisconnect), Rate);
}

// Defined here, where Link is a complete type: the header only declares it, and unique_ptr needs
// the full type to delete it.
Client::~Client() = default;

void Client::Awake() {
  cs = this;
  Active = false;
  forcedisconnect = false;
  link_->Take();  // an empty queue
}

void Client::OnDestroy() {
  Disconnect();
  if (cs == this) cs = nullptr;
}

void Client::Connect() {
  // A connect starts a new match: nothing of the last one is carried into it.
  Match::Begin();
  Active = false;
  link_->Close();  // an old connection still open goes first
  // Left true by an earlier EndMatch, this would keep EarlyUpdate from returning the player to the
  // menu when the new connection is lost.
  matchEnded_ = false;
  link_->BeginOpen(IP, PORT, kConnectTimeoutMs);
  // The authentication goes out first once the connect completes.
  Active = true;
  // Must follow both BeginOpen and the raised Active, because cl_send refuses a message while
  // Active is false or the link is not writable.
  send_auth();
}

bool Client::Connecting() const { return link_->Opening(); }

void Client::FinishConnect() {
  switch (link_->PollOpen(nullptr)) {
    case Link::OpenState::Idle:
    case Link::OpenState::Pending:
      return;
    case Link::OpenState::Failed:
      Log("client connection error (server is not active)");
      // With Active down, the lost-connection check later in the same EarlyUpdate is skipped, so
      // dropmenu is not issued twice.
      Active = false;
      Console::Command("dropmenu");
      return;
    case Link::OpenState::Connected:
      Log("client connected to server ok");
      return;
  }
}

bool Client::cl_send() {
  // Runs ahead of the connection test, so the hook also sees messages that cannot go out, but not
  // one that overflowed the buffer.
  if (onSend && !NET::writeerror) onSend(NET::Message());
  if (!Active || !link_->Writable()) return false;
  if (NET::writeerror) {
    Log("Client - cl_send message does not fit the send buffer");
    return false;
  }
  std::string error;
  if (!link_->Send(NET::Message(), &error)) {
    Log("Client - cl_send {}", error);
    return false;
  }
  return true;
}

void Client::AddMsg(const uint8_t* buf, int32_t n) { link_->AddMsg(buf, n); }

size_t Client::Pending() const { return link_->Pending(); }

void Client::Disconnect() {
  demo::Recorder::Stop("the link closed");
  Active = false;
  link_->Close();
}

bool Client::isConnected() { return cs && cs->link_->Connected(); }

void Client::UseServerOfSettings() {
  IP = engine::Settings::GetString("game.host");
  PORT = engine::Settings::GetInt("game.port");
}

void Client::EarlyUpdate() {
  FinishConnect();
  const Link::Batch& batch = link_->Take();
  for (std::span<const uint8_t> m : batch.messages) {
    // Recorded before the handler runs: if the handler ends in Disconnect, which stops the
    // recording, the message that led there is already in the file.
    demo::Recorder::OnReceived(m);
    ProcessData(m);
  }
  demo::Recorder::Tick();
  forcedisconnect = false;
  // The connection ended in the middle of a match (not after the game-end message): the server
  // closed it, a read failed (keep-alive found the server gone) or a write failed or timed out.
  // The match cannot go on, so the player goes back to the menu.
  if (batch.readerStopped && Active && !matchEnded_) {
    // Reached only after the whole batch was dispatched, so a game-end message that arrived
    // together with the close can still lead to EndMatch first. Lowering Active makes this branch
    // run once for a lost connection, not every frame.
    Active = false;
    Console::Log("connection to the game server lost");
    Console::Command("dropmenu");
  }
}

void Client::ProcessData(std::span<const uint8_t> msg) {
  if (msg.size() < 2 || msg[0] != PP) return;
  if (MessageHandler h = kTable[msg[1]]) {
    h(msg);
  } else if (NetTrace::enabled) {
    Log("Client < id {} ignored ({} bytes)", msg[1], msg.size());
  }
}

// ---------------------------------------------------------------- sends

template <class M>
void Client::Send(const M& m) {
  // cl_send reads this message back from the NET buffer, so nothing else may be encoded between
  // the two calls. The result only reaches the trace; callers of the send methods are not told of
  // a failure.
  EncodeMessage(m, PP);
  bool sent = cl_send();
  if (NetTrace::enabled) Log("Client > {}{}", TraceText(NameOf(M::kId), m), link_->SendNote(sent));
}

SendAuth Client::MakeAuth() {
  SendAuth a;
  a.igid = Main::igid;
  a.key = Main::key;
  a.playername = Controll::playername;
  a.level = GUIInv::level;
  a.one = 1;
  // The array index is the weapon id. An id without an entry is sent as 0, just like a weapon that
  // is not bought.
  for (size_t i = 0; i < a.weapons.size(); ++i) {
    const WeaponInv* w = GUIInv::GetWeapon(static_cast<int>(i));
    a.weapons[i] = w && w->purch ? 1 : 0;
  }
  for (size_t i = 0; i < a.skins.size(); ++i) {
    const SkinInv* k = GUIInv::GetSkin(static_cast<int>(i));
    a.skins[i] = k && k->purch ? 1 : 0;
  }
  a.invkey = GUIInv::key;
  // The trees are laid end to end: with 5 places per tree, place 2 of tree 1 would land at 1 * 5 +
  // 2 = 7. The perks array must have room for every tree in perktree.
  for (size_t k = 0; k < GUIChar::perktree.size(); ++k)
    for (size_t l = 0; l < PerkDataTree::kPlaces; ++l)
      a.perks[k * PerkDataTree::kPlaces + l] = GUIChar::perktree[k].perklevel[l];
  // Three numbers per weapon in the fixed order ammo, clip, dmg; weapon 4 fills indexes 12, 13 and
  // 14.
  for (size_t i = 0; i < GUIWeapon::wp.size(); ++i) {
    a.upgrades[i * 3] = GUIWeapon::wp[i].ammo;
    a.upgrades[i * 3 + 1] = GUIWeapon::wp[i].clip;
    a.upgrades[i * 3 + 2] = GUIWeapon::wp[i].dmg;
  }
  a.upgkey = GUIChar::key;
  // Weapons and skins share one index, so the skin at a position belongs to the weapon at the same
  // position.
  for (size_t s = 0; s < GUIInv2::weaponset.size(); ++s)
    for (int slot = 0; slot < kSlotCount; ++slot) {
      a.setWeapons[s * kSlotCount + static_cast<size_t>(slot)] = GUIInv2::weaponset[s].WeaponId(slot);
      a.setSkins[s * kSlotCount + static_cast<size_t>(slot)] = GUIInv2::weaponset[s].SkinId(slot);
    }
  return a;
}

void Client::send_auth() { Send(MakeAuth()); }

void Client::send_pos(float rx, float ry, float rz, float lx, float ly, int bitmask) {
  Send(SendPos{rx, ry, rz, lx, ly, bitmask});
  // The NET buffer still holds the message Send has just encoded, so the recorder gets it even
  // when cl_send returned false.
  demo::Recorder::OnOwnPosition(NET::Message());
}

void Client::send_attack(const glm::vec3& pos, int32_t time, const std::vector<AttackHit>& adlist) {
  Send(SendAttack{pos, time, adlist});
}

void Client::send_reload(int r) { Send(SendReload{r}); }
void Client::send_special() { Send(SendSpecial{}); }
void Client::send_specialdrop(const glm::vec3& pos, const glm::vec3& force, float ry) {
  Send(SendSpecialDrop{pos, force, ry});
}
void Client::send_entpos(int32_t uid, const glm::vec3& pos) { Send(SendEntPos{uid, pos}); }
void Client::send_entdamage(int id, int32_t uid, const glm::vec3& pos) { Send(SendEntDamage{id, uid, pos}); }
void Client::send_entattack(int32_t uid, int id) { Send(SendEntAttack{uid, id}); }
void Client::send_changeweapon(int val) { Send(SendChangeWeapon{val}); }
void Client::send_chat(int teamchat, const std::string& msg) { Send(SendChat{teamchat, msg}); }
void Client::send_changeclass(int i) { Send(SendChangeClass{i}); }
void Client::send_reloadend() { Send(SendReloadEnd{}); }
void Client::send_bolt(int id, const glm::vec3& pos, const glm::vec3& rot) { Send(SendBolt{id, pos, rot}); }
void Client::send_command(const std::string& cmd) { Send(SendCommand{cmd}); }

void Client::EndMatch() {
  matchEnded_ = true;
  Disconnect();
}

// Repeats the initial values given in the header; a default changed there has to be changed here
// too.
void Client::ResetStatics() {
  cs = nullptr;
  onSend = nullptr;
  Rate = 30000;
  IP = "127.0.0.1";
  PORT = 25000;
  forcedisconnect = false;
}
