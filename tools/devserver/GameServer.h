// One game server: its TCP clients, their authentication against the master, and the match it
// runs (Match). Also takes the master's reservations for queue matches.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/devserver/Match.h"
#include "tools/devserver/MatchMaker.h"
#include "tools/devserver/Peer.h"

namespace devserver {

class Master;

class GameServer : public Match::Host {
 public:
  GameServer(int index, int port, MatchConfig cfg, MapInfo map, Master& master);

  int index() const { return index_; }
  int port() const { return port_; }
  void SetPort(int port) { port_ = port; }
  /// Seconds a connection has to authenticate before it is closed (10 unless set).
  void SetAuthTimeout(double s) { authTimeout_ = s; }
  const std::string& mapname() const { return match_->map().name; }
  int Players() const { return match_->Humans(); }
  /// No humans and no reservation: a queue match may take it.
  bool Free(double now) const;
  /// Holds the server for a queue match of MEMBERS for a while; CAPACITY players in all.
  void Reserve(const std::vector<MatchMaker::Member>& members, int capacity, double now);

  /// The team of account GID when it plays in this server's running match or holds a place in
  /// the queue match it is reserved for.
  std::optional<int> TeamOf(int32_t gid, double now) const;

  void OnConnect(int id, Peer* peer, double now);
  void OnMessage(int id, std::span<const uint8_t> msg, double now);
  void OnClose(int id, double now);
  void Tick(double now);

  const Match& match() const { return *match_; }

  // Match::Host
  void Send(int slot, const Bytes& msg) override;
  /// Closed after the current match call returns, so the match never loses a seat mid-handler.
  void Drop(int slot, std::string_view why) override;
  void Ended(const std::vector<MatchCredit>& credits) override;

 private:
  struct Client {
    Peer* peer = nullptr;
    int slot = -1;  // -1 until authenticated
    double since = 0;
  };
  void OnAuth(int id, Client& c, std::span<const uint8_t> msg, double now);
  void Close(int id, std::string_view why, double now);
  void FlushDrops(double now);

  int index_;
  int port_;
  double authTimeout_ = 10.0;
  MatchConfig base_;
  Master& master_;
  std::unique_ptr<Match> match_;
  std::vector<std::pair<int, std::string>> drops_;  // slots to close once the match call returns
  std::map<int, Client> clients_;
  std::map<int, int> bySlot_;  // slot -> client id
  std::map<int32_t, int> reserved_;  // gid -> team
  double reservedUntil_ = 0;
  double now_ = 0;
  int joining_ = -1;  // the client whose Join is running
};

}  // namespace devserver
