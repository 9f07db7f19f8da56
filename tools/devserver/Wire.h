// The messages the devserver sends, built with the project's codec (NET): one builder per
// message of the game-server and master-server protocols, each returning the finished frame.
#pragma once
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace devserver {

using Bytes = std::vector<uint8_t>;

/// Ids of the messages the devserver receives and sends, by protocol.
namespace gs {
enum In : int {
  kAuth = 0, kPos = 1, kAttack = 3, kReload = 9, kSpecial = 10, kSpecialDrop = 12, kEntPos = 16,
  kEntDamage = 18, kEntAttack = 19, kChangeWeapon = 22, kChat = 23, kChangeClass = 26, kReloadEnd = 28,
  kBolt = 30, kCommand = 111,
};
}  // namespace gs
namespace ms {
enum In : int {
  kAuth = 0, kPlay = 2, kLobbyPlayer = 4, kChat = 6, kReload = 7, kStats = 8, kBuy = 9, kInv = 11,
  kName = 12, kList = 13, kRank = 14, kPing = 101, kRcon = 111, kAuthGoogle2 = 202,
};
}  // namespace ms

namespace wire {

inline constexpr int kProto = 245;

// --- game server to client ---
Bytes GsAuth(int localID, int gamemode, std::string_view map);
Bytes GsPos(int id, const glm::vec3& p, float rx, float ry, int bitmask);
Bytes GsPlayerInfo(int id, std::string_view name, int level);
Bytes GsAttack(int id, std::span<const std::pair<int, int>> hits);  // (victim, head)
Bytes GsDisconnect(int id);
Bytes GsHealth(int id, int health, int armor);
Bytes GsKill(int killer, int victim, int hitbox, int wid);
Bytes GsSpawn(int id, const glm::vec3& p, float rotation, int timeleft);
Bytes GsDamageInfo(int type, int val);
Bytes GsReload(int id);
Bytes GsSpecial(int id, int kind, int val, int ammo);
Bytes GsSpecialDrop(int id, int32_t uid, int kind, const glm::vec3& p, const glm::vec3& force, float ry);
Bytes GsCapture(int p0, int p1, int pointsteam);
Bytes GsScore(int s0, int s1, int steam);
Bytes GsStartRound(int32_t timeleft, int32_t timeleft2);
Bytes GsDetonate(int32_t uid, const glm::vec3& p);
Bytes GsEffect(int id, int effid);
Bytes GsChangeWeapon(int id, int slot);
Bytes GsChat(int id, int teamchat, std::string_view msg);
Bytes GsPlayerScore(int id, int score, int frags, int deaths, int damage);
Bytes GsGameEnd(int exp, int gold, int result);
/// id, team, classid, maxhealth, defaultspeed, four weapon ids, four skin ids.
Bytes GsPlayerUpdate(const std::array<int, 13>& fields);
Bytes GsEntHealth(int32_t uid, int hp);
Bytes GsBolt(const glm::vec3& p, const glm::vec3& euler);

// --- master server to client ---
Bytes MsAuth(int32_t gid, std::string_view key, std::string_view name);
Bytes MsStatus(int32_t online, int q0, int q1, int q2);
Bytes MsPlay(int port, int team);
Bytes MsMmStatus(int qid, int count);
struct LobbyRow {
  int32_t gid;
  std::string name;
  int team;
  int weaponid;
};
Bytes MsLobbyPlayer(std::span<const LobbyRow> rows);
Bytes MsChat(int32_t gid, std::string_view msg);
Bytes MsMoney(int32_t crystal, int32_t coin);
Bytes MsStats(const std::array<int32_t, 8>& values);
Bytes MsInv(std::span<const uint8_t, 32> weapons, std::span<const uint8_t, 64> skins, std::string_view key);
Bytes MsName(std::string_view name, int error);
struct ServerRow {
  int index;
  int port;
  int players;
  std::string map;
};
Bytes MsList(std::span<const ServerRow> rows);
struct RankRow {
  int32_t pos;
  std::string name;
  int32_t exp, f, d, a, h;
  int level;
};
Bytes MsRank(int position, int percent, std::span<const RankRow> rows);
Bytes MsUpgrades(std::span<const uint8_t, 32> perks, std::span<const uint8_t, 96> upgrades, std::string_view key);
Bytes MsRcon(std::string_view text);
Bytes MsAuthGoogle(std::string_view uid, std::string_view ukey);

/// A port as the protocol carries it: the value whose little-endian bytes are the port in
/// network order.
constexpr int NetworkOrderPort(int port) { return ((port & 0xFF) << 8) | ((port >> 8) & 0xFF); }

}  // namespace wire
}  // namespace devserver
