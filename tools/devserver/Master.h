// The master server: sign-in, profile, money, inventory, purchases, names, server list, rating,
// the play queues with their lobbies, rcon, and the crediting of match results.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "tools/devserver/Accounts.h"
#include "tools/devserver/MatchMaker.h"
#include "tools/devserver/Peer.h"

namespace devserver {

class GameServer;

class Master {
 public:
  struct Options {
    bool bots = true;
    double queueWait = 20.0;  // seconds before a queue is filled up with bots
    double signInSeconds = 10.0;  // seconds a connection has to sign in
    std::set<int32_t> admins;
  };

  Master(Accounts& accounts, Options opt);

  /// The game servers it hands matches to and lists.
  void SetGameServers(std::vector<GameServer*> servers) { servers_ = std::move(servers); }

  void OnConnect(int id, Peer* peer, double now);
  void OnMessage(int id, std::span<const uint8_t> msg, double now);
  void OnClose(int id);
  void Tick(double now);

  /// The signed-in account GID when KEY is the game key of its current session.
  std::optional<Account> CheckGameKey(int32_t gid, std::string_view key);
  /// Keys that vouch for an account's inventory and upgrades as the master last sent them.
  std::string InventoryKey(const Account& a) const;
  std::string UpgradesKey(const Account& a) const;
  /// Credits match results and tells the players who are online.
  void Credit(const std::vector<MatchCredit>& credits);

  int Online() const;

 private:
  struct Session {
    Peer* peer = nullptr;
    int32_t gid = 0;        // 0 until signed in
    bool googleDone = false;
    std::string gameKey;
    int lobby = 0;          // lobby id while in one
    double chatSince = 0;
    int chatCount = 0;
    std::vector<Bytes> early;  // requests that came during the sign-in
    double since = 0;          // when the connection came
    double ignoredSince = -1;  // when the last "before signing in" line was written
    int ignoredUnlogged = 0;   // messages ignored since then without a line of their own
  };
  struct Lobby {
    std::vector<mastermsg::LobbyRow> rows;
    std::vector<int32_t> gids;
    double until = 0;
  };

  void Drop(int id, std::string_view why);
  void SendProfile(Session& s, const Account& a);
  void SendMoney(Session& s, const Account& a);
  void SendInv(Session& s, const Account& a);
  void SendUpgrades(Session& s, const Account& a);
  void SendStats(Session& s, const Account& a);
  void SendStatus(Session& s);
  void QueueChanged(int qid);
  Session* ByGid(int32_t gid);

  /// MSG as M, or none after dropping the client ID that sent something else.
  template <class M>
  std::optional<M> Read(int id, std::span<const uint8_t> msg);
  void OnAuthGoogle(int id, Session& s, const mastermsg::SendAuthGoogle2& m);
  void OnAuth(int id, Session& s, const mastermsg::SendAuth& m, double now);
  void OnBuy(Session& s, const mastermsg::SendBuy& m);
  void OnName(Session& s, const mastermsg::SendName& m);
  void OnList(Session& s);
  void OnRank(Session& s, const mastermsg::SendRank& m);
  void OnPlay(int id, Session& s, const mastermsg::SendPlay& m, double now);
  void OnChat(Session& s, const mastermsg::SendChat& m, double now);
  void OnRcon(Session& s, const mastermsg::SendRcon& m);
  void FormMatches(double now);

  Accounts& accounts_;
  Options opt_;
  std::string secret_;
  std::vector<GameServer*> servers_;
  std::map<int, Session> sessions_;
  MatchMaker mm_;
  std::map<int, Lobby> lobbies_;
  int nextLobby_ = 1;
  double lastStatus_ = 0;
  std::array<int, 4> sentStatus_{-1, -1, -1, -1};
};

}  // namespace devserver
