// The master-server link: the long-lived connection for sign-in, profile, match-making and chat.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/scene/Component.h"
#include "game/net/MasterProtocol.h"

class Link;

/// The one connection to the master server (MainConfig.IP:MainConfig.PORT), opened after the
/// platform sign-in. Same reader and per-frame dispatch as the game link, plus a ping every 60 s
/// of game time. Connects are started and finished by the per-frame step (2000 ms at most), so
/// the menus keep drawing while the master is slow or away; sends never wait.
///
/// A connection lost after a successful sign-in (the server closed it, a read or a send failed)
/// marks the player signed out in the menu and is re-opened in the background with a growing
/// delay (1, 2, 4 ... 30 s of real time); a match in progress goes on meanwhile. A master that
/// cannot be reached at the first sign-in is tried again with the same delays.
class MasterClient : public engine::Component {
 public:
  static constexpr int kConnectTimeoutMs = 2000;
  static constexpr float kPingInterval = 60.0f;
  static constexpr double kFirstRetryDelay = 1.0;
  static constexpr double kMaxRetryDelay = 30.0;

  /// The delay after D seconds: twice as long, at most kMaxRetryDelay.
  static constexpr double NextRetryDelay(double d) { return d * 2.0 < kMaxRetryDelay ? d * 2.0 : kMaxRetryDelay; }

  static inline MasterClient* cs = nullptr;
  static inline int32_t Rate = 30000;
  static constexpr uint8_t PP = 245;
  /// Raised by the reader when the server closed the stream; cleared by the per-frame step.
  static inline std::atomic<bool> forcedisconnect{false};

  /// Connected or connecting; messages may be sent (while connecting they go out once connected).
  bool Active = false;
  /// Game time at which the next ping is due; 0 before the first.
  float sendtimer = 0.0f;

  MasterClient();
  ~MasterClient() override;

  /// Boot's step: registers the link and empties its message queue; connects nothing.
  void PostAwake();
  /// Starts connecting unless a connection is open or being opened, and sends the sign-in token,
  /// which goes out first once connected. A connect that fails says "masterserver offline,
  /// please try later." and is tried again later.
  void Connect();
  /// A connect has been started and has not ended yet.
  bool Connecting() const;
  /// Sends the message the codec has just finished; false when it was not sent (the caller
  /// then does not go on).
  bool cl_send();
  void AddMsg(const uint8_t* buf, int32_t n);
  /// Dispatches the whole message MSG (protocol byte, id, fields) by its id.
  static void ProcessData(std::span<const uint8_t> msg);
  /// Marks the link lost and returns to the menu's sign-in state.
  void drop();
  /// Closes the connection, if any.
  void CloseClient();
  /// Messages waiting for the next dispatch (tests).
  size_t Pending() const;
  /// A reconnection after a loss following a sign-in is scheduled (the menu says the connection
  /// was lost).
  bool Reconnecting() const { return retrying_ && signedIn_; }
  /// Another connection attempt is scheduled: after a loss, or while the master has not been
  /// reached for the first sign-in.
  bool Retrying() const { return retrying_; }
  /// Seconds until the next reconnection attempt is due, as scheduled (tests).
  double RetryDelay() const { return retryDelay_; }

  /// The first step of a frame: dispatch, lost-connection handling, reconnection and the ping.
  void EarlyUpdate() override;
  void OnDestroy() override;

  // Messages to the server.
  bool send_auth();
  bool send_play(int status, int qid);
  bool send_lobbyplayer(int classid, int moduleid, int modifid, int weaponid);
  bool send_chat(const std::string& msg);
  bool send_reload();
  bool send_stats();
  bool send_buy(int c, int32_t iid, int m);
  bool send_inv();
  bool send_name(const std::string& newname);
  bool send_list();
  bool send_rank(int pageid);
  bool send_ping();
  bool send_rcon(const std::string& cmd);
  bool send_authgoogle2();

  /// The master server accepted the sign-in: a later loss is answered by reconnecting, and the
  /// statistics are asked for.
  void SignedIn();

  static void ResetStatics();

 private:
  template <class M>
  bool Send(const M& m);
  // The connection is gone after a sign-in: sign the menu out and schedule a reconnection.
  void Lost();
  void ScheduleRetry();
  // Starts a connect (ASKED: by Connect(), not a scheduled retry) and sends the token.
  void StartOpen(bool asked);
  // Polls a connect in progress and takes its outcome; starts a retry that is due.
  void UpdateConnect();

  std::unique_ptr<Link> link_;
  // A sign-in succeeded on this link, so a later loss is answered by reconnecting.
  bool signedIn_ = false;
  // The current connection is lost (seen by the reader or by a failed send).
  bool lostPending_ = false;
  bool retrying_ = false;
  // The connect in progress was asked for by Connect() (not a scheduled retry).
  bool asked_ = false;
  double retryDelay_ = kFirstRetryDelay;
  double nextRetry_ = 0.0;
};
