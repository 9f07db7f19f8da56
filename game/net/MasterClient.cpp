#include "game/net/MasterClient.h"

#include <array>

#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "game/core/Console.h"
#include "game/core/Main.h"
#include "game/economy/GUIInv.h"
#include "game/economy/GUIWeapon.h"
#include "game/menus/GUIMain.h"
#include "game/menus/GUIName.h"
#include "game/menus/GUITop.h"
#include "game/menus/GUILobby.h"
#include "game/menus/GUIPlay.h"
#include "game/menus/GUIRank.h"
#include "game/menus/GUIServer.h"
#include "game/net/Client.h"
#include "game/net/GP.h"
#include "game/net/Link.h"
#include "game/player/Controll.h"
#include "game/state/Account.h"

using engine::Log;
using namespace mastermsg;

namespace {

// "[" + seconds since start-up + "]" as the link's log lines begin; usable on any thread.
std::string Stamp() { return fmt::format("[{:.3f}]", engine::Time::Now()); }

// A named array, because a string literal cannot be a template argument of HandleMessage.
constexpr char kLink[] = "MasterClient";

// The dispatch table: message id -> the handler of the subsystem whose state the message changes.
constexpr MessageRoute<In> kRoutes[] = {
    {In::auth, &HandleMessage<kLink, RecvAuth, &Main::recv_auth>},
    {In::status, &HandleMessage<kLink, RecvStatus, &GUIMain::recv_status>},
    {In::play, &HandleMessage<kLink, RecvPlay, &GUILobby::recv_play>},
    {In::mmstatus, &HandleMessage<kLink, RecvMmStatus, &GUIPlay::recv_mmstatus>},
    {In::lobbyplayer, &HandleMessage<kLink, RecvLobbyPlayer, &GUILobby::recv_lobbyplayer>},
    {In::reconnect, &HandleMessage<kLink, RecvReconnect, &GUIMain::recv_reconnect>},
    {In::chat, &HandleMessage<kLink, RecvChat, &GUILobby::recv_chat>},
    {In::money, &HandleMessage<kLink, RecvMoney, &GUITop::recv_money>},
    {In::stats, &HandleMessage<kLink, RecvStats, &GUIInv::recv_stats>},
    {In::inv, &HandleMessage<kLink, RecvInv, &GUIInv::recv_inv>},
    {In::name, &HandleMessage<kLink, RecvName, &GUIName::recv_name>},
    {In::list, &HandleMessage<kLink, RecvList, &GUIServer::recv_list>},
    {In::rank, &HandleMessage<kLink, RecvRank, &GUIRank::recv_rank>},
    {In::upgrades, &HandleMessage<kLink, RecvUpgrades, &GUIWeapon::recv_upgrades>},
    {In::rcon, &HandleMessage<kLink, RecvRcon, &Console::recv_rcon>},
    {In::auth_google, &HandleMessage<kLink, RecvAuthGoogle, &Main::recv_auth_google>},
};

// With 256 entries, any uint8_t id is a valid index. An id without a route gives a null handler,
// which ProcessData tests for.
constexpr std::array<MessageHandler, 256> kTable = MakeDispatchTable(kRoutes);

}  // namespace

MasterClient::MasterClient() {
  link_ = std::make_unique<Link>(
      Link::LoggedHooks("MasterClient", "MasterClient - CATCH ", true, &forcedisconnect), Rate);
}

// Defined here and not in the header, where Link is only declared: destroying the unique_ptr needs
// the complete type.
MasterClient::~MasterClient() = default;

void MasterClient::PostAwake() {
  cs = this;
  forcedisconnect = false;
  Active = false;
  // Called for its effect: it also clears the reader's stop flag, so an earlier end is not taken
  // for a loss.
  link_->Take();  // an empty queue
}

void MasterClient::OnDestroy() {
  CloseClient();
  // A newer instance may have registered itself since; its pointer must survive.
  if (cs == this) cs = nullptr;
}

void MasterClient::Connect() {
  if (link_->Connected() || link_->Opening()) return;
  StartOpen(true);
}

void MasterClient::StartOpen(bool asked) {
  // The sign-in starts the account's lifetime (a retry after a loss starts a new one).
  if (!Account::Current()) Account::Begin();
  asked_ = asked;
  link_->BeginOpen(MainConfig::IP, MainConfig::PORT, kConnectTimeoutMs);
  // The token goes out first once the connect completes. Where a hosting page signs in, the
  // token is empty and the account id and key it handed in follow at once: no answer comes.
  Active = true;
  send_authgoogle2();
  if (engine::Settings::GetInt("signin.host") != 0 && Main::uid != "0" && Main::ukey != "NOKEY") send_auth();
}

bool MasterClient::Connecting() const { return link_->Opening(); }

bool MasterClient::cl_send() {
  if (!Active) return false;
  // The connection stays open here: nothing of the oversized message has been written.
  if (NET::writeerror) {
    Log("MasterClient - cl_send message does not fit the send buffer");
    return false;
  }
  std::string error;
  if (!link_->Send(NET::Message(), &error)) {
    link_->Close();
    Active = false;
    Log("MasterClient - cl_send {}", error);
    // Active is already false, so EarlyUpdate's test of readerStopped would miss this loss; the
    // flag carries it there. Before the first sign-in a failed send schedules nothing.
    if (signedIn_) lostPending_ = true;
    return false;
  }
  return true;
}

void MasterClient::AddMsg(const uint8_t* buf, int32_t n) { link_->AddMsg(buf, n); }

size_t MasterClient::Pending() const { return link_->Pending(); }

// Changes only Active and the menu; the socket is left as it is, which is why Lost closes it
// first.
void MasterClient::drop() {
  Active = false;
  GUIMain::auth = false;
  GUIMain::sAuth = "LOST CONNECTION";
  GUIMain::HideAll();
  Controll::DropMenu();
}

void MasterClient::CloseClient() {
  link_->Close();
  Active = false;
  retrying_ = false;
  asked_ = false;
}

void MasterClient::Lost() {
  link_->Close();
  Account::End();
  bool inMatch = Client::cs && Client::cs->Active;
  if (inMatch) {
    // The match goes on; the menu shows the loss when the player comes back to it.
    Active = false;
    GUIMain::auth = false;
    GUIMain::sAuth = "LOST CONNECTION";
  } else {
    drop();
  }
  Console::Log("masterserver connection lost, reconnecting.");
  ScheduleRetry();
}

// The due time uses the present delay, then the field moves on to the following one. Starting from
// 1 the waits are 1, 2, 4, 8, 16 and then 30, because 32 exceeds the cap.
void MasterClient::ScheduleRetry() {
  retrying_ = true;
  nextRetry_ = engine::Time::Now() + retryDelay_;
  Log("MasterClient - next connection attempt in {} s", retryDelay_);
  retryDelay_ = NextRetryDelay(retryDelay_);
}

void MasterClient::UpdateConnect() {
  std::string error;
  switch (link_->PollOpen(&error)) {
    case Link::OpenState::Pending:
      return;
    case Link::OpenState::Connected:
      if (!asked_) Log("MasterClient - reconnected");
      asked_ = false;
      retrying_ = false;
      return;
    case Link::OpenState::Failed:
      Active = false;
      if (asked_) {
        asked_ = false;
        Console::Log("masterserver offline, please try later.");
        // A master that is down (or not up yet) is tried again in the background, as after a
        // loss; an attempt asked for while retries run leaves their schedule as it is.
        if (!retrying_) ScheduleRetry();
      } else {
        ScheduleRetry();
      }
      return;
    case Link::OpenState::Idle:
      break;
  }
  if (retrying_ && engine::Time::Now() >= nextRetry_) StartOpen(false);
}

void MasterClient::EarlyUpdate() {
  const Link::Batch& batch = link_->Take();
  for (std::span<const uint8_t> m : batch.messages) {
    ProcessData(m);
  }
  forcedisconnect = false;

  // After a sign-in, a connection the reader saw end (or a send saw fail) is re-opened; before
  // one, a dead stream shows at the next send, as it always has.
  if (signedIn_ && (lostPending_ || (batch.readerStopped && Active))) {
    lostPending_ = false;
    Lost();
  }
  UpdateConnect();

  if (sendtimer == 0.0f || engine::Time::time > sendtimer) {
    sendtimer = engine::Time::time + kPingInterval;
    send_ping();
  }
}

void MasterClient::ProcessData(std::span<const uint8_t> msg) {
  if (msg.size() < 2 || msg[0] != PP) return;
  if (MessageHandler h = kTable[msg[1]]) {
    h(msg);
  } else if (NetTrace::enabled) {
    Log("MasterClient < id {} ignored ({} bytes)", msg[1], msg.size());
  }
}

// ---------------------------------------------------------------- sends

template <class M>
bool MasterClient::Send(const M& m) {
  EncodeMessage(m, PP);
  bool sent = cl_send();
  if (NetTrace::enabled) Log("MasterClient > {}{}", TraceText(NameOf(M::kId), m), link_->SendNote(sent));
  return sent;
}

bool MasterClient::send_auth() { return Send(SendAuth{Main::uid, Main::ukey, Main::version, 0}); }
bool MasterClient::send_play(int status, int qid) { return Send(SendPlay{status, qid}); }
bool MasterClient::send_lobbyplayer(int classid, int moduleid, int modifid, int weaponid) {
  Log("{} MasterClient - send_lobbyplayer classid {}", Stamp(), classid);
  return Send(SendLobbyPlayer{classid, moduleid, modifid, weaponid});
}
bool MasterClient::send_chat(const std::string& msg) { return Send(SendChat{msg}); }
bool MasterClient::send_reload() { return Send(SendReload{}); }
bool MasterClient::send_stats() { return Send(SendStats{}); }
bool MasterClient::send_buy(int c, int32_t iid, int m) { return Send(SendBuy{c, iid, m}); }
bool MasterClient::send_inv() { return Send(SendInv{}); }
bool MasterClient::send_name(const std::string& newname) { return Send(SendName{newname}); }
bool MasterClient::send_list() { return Send(SendList{0}); }
bool MasterClient::send_rank(int pageid) { return Send(SendRank{pageid}); }
bool MasterClient::send_ping() { return Send(SendPing{}); }
bool MasterClient::send_rcon(const std::string& cmd) { return Send(SendRcon{cmd}); }
bool MasterClient::send_authgoogle2() { return Send(SendAuthGoogle2{GP::p0, GP::p1}); }

void MasterClient::SignedIn() {
  signedIn_ = true;
  // Reset on an accepted sign-in and not on a mere connect, so a server that accepts connections
  // but drops them early still meets growing delays.
  retryDelay_ = kFirstRetryDelay;
  send_stats();
}

void MasterClient::ResetStatics() {
  cs = nullptr;
  Rate = 30000;
  forcedisconnect = false;
}
