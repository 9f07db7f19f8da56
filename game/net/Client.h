// The game-server link: one TCP connection per match, its message handlers and its sends.
#pragma once
#include <atomic>
#include <functional>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "game/net/GameProtocol.h"

class Link;

/// The connection to one game server for one match. Connect() starts the connect, queues the
/// authentication and returns; the per-frame step finishes it or, when it is refused or has not
/// connected within 2000 ms, returns the player to the menu. The reader runs on the socket
/// completion thread and queues whole messages; the per-frame step dispatches them in arrival
/// order on the main thread, each to the handler of the subsystem it belongs to (the roster's,
/// the HUD's, the pool's, the map's: see the table in Client.cpp). Sends never wait.
class Client : public engine::Component {
 public:
  static constexpr int kConnectTimeoutMs = 2000;

  static inline Client* cs = nullptr;
  /// Bytes asked for by each socket read.
  static inline int32_t Rate = 30000;
  /// Game-server host and port to connect to (set from the settings game.host and game.port).
  static inline std::string IP = "127.0.0.1";
  static inline int32_t PORT = 25000;
  /// Points IP and PORT at the game server of the settings game.host and game.port.
  static void UseServerOfSettings();
  /// Protocol byte of every message.
  static constexpr uint8_t PP = 245;
  /// Raised by the reader when the server closed the stream; cleared by the per-frame step.
  static inline std::atomic<bool> forcedisconnect{false};

  /// Connected or connecting; messages may be sent (while connecting they go out once connected).
  bool Active = false;

  Client();
  ~Client() override;

  void Awake() override;
  /// The first step of a frame: finishes a connect in progress, dispatches the messages queued
  /// since the last frame, then notices a lost connection.
  void EarlyUpdate() override;
  void OnDestroy() override;

  /// Starts connecting to IP:PORT (an old connection goes first) and sends the authentication,
  /// which goes out once connected; a connect that fails or times out runs the console command
  /// "dropmenu".
  void Connect();
  /// A connect has been started and has not ended yet.
  bool Connecting() const;
  /// Sends the message the codec has just finished; false when it was not sent.
  bool cl_send();
  /// Sees every message the client means to send, connected or not (tests record with it).
  static inline std::function<void(std::span<const uint8_t>)> onSend;
  void AddMsg(const uint8_t* buf, int32_t n);
  /// Dispatches the whole message MSG (protocol byte, id, fields) by its id.
  static void ProcessData(std::span<const uint8_t> msg);
  /// Closes the connection, if any.
  void Disconnect();
  static bool isConnected();
  /// Messages waiting for the next dispatch (tests).
  size_t Pending() const;

  // Messages to the server.
  void send_auth();
  void send_pos(float rx, float ry, float rz, float lx, float ly, int bitmask);
  void send_attack(const glm::vec3& pos, int32_t time, const std::vector<gamemsg::AttackHit>& adlist);
  void send_reload(int r);
  void send_special();
  void send_specialdrop(const glm::vec3& pos, const glm::vec3& force, float ry);
  void send_entpos(int32_t uid, const glm::vec3& pos);
  void send_entdamage(int id, int32_t uid, const glm::vec3& pos);
  void send_entattack(int32_t uid, int id);
  void send_changeweapon(int val);
  void send_chat(int teamchat, const std::string& msg);
  void send_changeclass(int i);
  void send_reloadend();
  void send_bolt(int id, const glm::vec3& pos, const glm::vec3& rot);
  void send_command(const std::string& cmd);

  /// The authentication message of the current account, inventory and loadouts.
  static gamemsg::SendAuth MakeAuth();

  /// The server ended the match (its game-end message): the close that follows is expected.
  void EndMatch();

  static void ResetStatics();

 private:
  template <class M>
  void Send(const M& m);
  // Polls a connect in progress and takes its outcome.
  void FinishConnect();

  std::unique_ptr<Link> link_;
  // The server's game-end message arrived on this connection, so its close is expected.
  bool matchEnded_ = false;
};
