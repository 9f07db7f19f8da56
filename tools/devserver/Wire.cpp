/*
 * Builds the frames the devserver sends, one function per message: the Gs functions for the game
 * server and the Ms functions for the master server. Each starts a frame with its message id,
 * writes the fields in wire order and returns an owned copy through End. NET holds the frame in
 * progress between these calls, so one message must be finished before the next is begun. Order
 * and width of the writes are the protocol: changing either shifts what the client reads after it.
 */
#include "tools/devserver/Wire.h"

#include <cmath>
#include <stdexcept>

#include "game/net/NET.h"

namespace devserver::wire {
namespace {

void Begin(int id) { NET::BEGIN_WRITE(kProto, id); }

// Closes the frame and copies it out of NET's storage, so the result stays valid when the next
// message is written. The error flag is tested once here, after the last write, which is why the
// builders don't check each field.
Bytes End() {
  NET::END_WRITE();
  // Every message the devserver builds is far below the send buffer; a failed write is a bug.
  if (NET::writeerror) throw std::logic_error("devserver message does not fit the send buffer");
  auto m = NET::Message();
  return Bytes(m.begin(), m.end());
}

void Vec(const glm::vec3& v) {
  NET::WRITE_FLOAT(v.x);
  NET::WRITE_FLOAT(v.y);
  NET::WRITE_FLOAT(v.z);
}

// An angle in degrees as the one-byte form of 1.40625-degree steps.
int AngleByte(float deg) {
  // fmod keeps the sign of its input, so negative angles are lifted into the 0 to 360 range next:
  // -90 becomes 270, which is sent as 192.
  float d = std::fmod(deg, 360.0f);
  if (d < 0) d += 360.0f;
  // The mask handles rounding up to a full turn: 359.5 degrees is 255.6 steps, rounds to 256 and
  // wraps to 0, the same direction. 90 degrees gives 64.
  return static_cast<int>(std::lround(d / 360.0f * 256.0f)) & 0xFF;
}

}  // namespace

Bytes GsAuth(int localID, int gamemode, std::string_view map) {
  Begin(0);
  NET::WRITE_BYTE(localID);
  NET::WRITE_BYTE(gamemode);
  NET::WRITE_STRING(map);
  return End();
}
Bytes GsPos(int id, const glm::vec3& p, float rx, float ry, int bitmask) {
  Begin(1);
  NET::WRITE_BYTE(id);
  Vec(p);
  NET::WRITE_FLOAT(rx);
  NET::WRITE_FLOAT(ry);
  NET::WRITE_BYTE(bitmask);
  return End();
}
Bytes GsPlayerInfo(int id, std::string_view name, int level) {
  Begin(2);
  NET::WRITE_BYTE(id);
  NET::WRITE_STRING(name);
  NET::WRITE_BYTE(level);
  return End();
}
// The hits carry no count; the pairs simply run to the end of the frame, so the reader has to go
// by the frame's length. With no hits the message is just the id. Nothing can be added after the
// pairs without breaking that.
Bytes GsAttack(int id, std::span<const std::pair<int, int>> hits) {
  Begin(3);
  NET::WRITE_BYTE(id);
  for (auto [vid, head] : hits) {
    NET::WRITE_BYTE(vid);
    NET::WRITE_BYTE(head);
  }
  return End();
}
Bytes GsDisconnect(int id) {
  Begin(4);
  NET::WRITE_BYTE(id);
  return End();
}
// Health goes out as a short and armor as a byte, so only health can exceed 255 on the wire.
Bytes GsHealth(int id, int health, int armor) {
  Begin(5);
  NET::WRITE_BYTE(id);
  NET::WRITE_SHORT(health);
  NET::WRITE_BYTE(armor);
  return End();
}
Bytes GsKill(int killer, int victim, int hitbox, int wid) {
  Begin(6);
  NET::WRITE_BYTE(killer);
  NET::WRITE_BYTE(victim);
  NET::WRITE_BYTE(hitbox);
  NET::WRITE_BYTE(wid);
  return End();
}
Bytes GsSpawn(int id, const glm::vec3& p, float rotation, int timeleft) {
  Begin(7);
  NET::WRITE_BYTE(id);
  Vec(p);
  NET::WRITE_FLOAT(rotation);
  NET::WRITE_SHORT(timeleft);
  return End();
}
// A constant zero byte comes before the type. It has to stay, or the type and value would be read
// one byte early.
Bytes GsDamageInfo(int type, int val) {
  Begin(8);
  NET::WRITE_BYTE(0);
  NET::WRITE_BYTE(type);
  NET::WRITE_SHORT(val);
  return End();
}
Bytes GsReload(int id) {
  Begin(9);
  NET::WRITE_BYTE(id);
  return End();
}
Bytes GsSpecial(int id, int kind, int val, int ammo) {
  Begin(10);
  NET::WRITE_BYTE(id);
  NET::WRITE_BYTE(kind);
  NET::WRITE_BYTE(val);
  NET::WRITE_BYTE(ammo);
  return End();
}
// Two vectors follow each other here, position first and force second. Both have the same shape,
// so swapping them would give a frame of the right length with wrong contents.
Bytes GsSpecialDrop(int id, int32_t uid, int kind, const glm::vec3& p, const glm::vec3& force, float ry) {
  Begin(12);
  NET::WRITE_BYTE(id);
  NET::WRITE_LONG(uid);
  NET::WRITE_BYTE(kind);
  Vec(p);
  Vec(force);
  NET::WRITE_FLOAT(ry);
  return End();
}
Bytes GsCapture(int p0, int p1, int pointsteam) {
  Begin(13);
  NET::WRITE_BYTE(p0);
  NET::WRITE_BYTE(p1);
  NET::WRITE_BYTE(pointsteam);
  return End();
}
Bytes GsScore(int s0, int s1, int steam) {
  Begin(14);
  NET::WRITE_BYTE(s0);
  NET::WRITE_BYTE(s1);
  NET::WRITE_BYTE(steam);
  return End();
}
Bytes GsStartRound(int32_t timeleft, int32_t timeleft2) {
  Begin(15);
  NET::WRITE_LONG(timeleft);
  NET::WRITE_LONG(timeleft2);
  return End();
}
Bytes GsDetonate(int32_t uid, const glm::vec3& p) {
  Begin(17);
  NET::WRITE_LONG(uid);
  Vec(p);
  return End();
}
Bytes GsEffect(int id, int effid) {
  Begin(21);
  NET::WRITE_BYTE(id);
  NET::WRITE_BYTE(effid);
  return End();
}
Bytes GsChangeWeapon(int id, int slot) {
  Begin(22);
  NET::WRITE_BYTE(id);
  NET::WRITE_BYTE(slot);
  return End();
}
Bytes GsChat(int id, int teamchat, std::string_view msg) {
  Begin(23);
  NET::WRITE_BYTE(id);
  NET::WRITE_BYTE(teamchat);
  NET::WRITE_STRING(msg);
  return End();
}
// The four totals are shorts, unlike the experience figures in MsRank, which are longs.
Bytes GsPlayerScore(int id, int score, int frags, int deaths, int damage) {
  Begin(24);
  NET::WRITE_BYTE(id);
  NET::WRITE_SHORT(score);
  NET::WRITE_SHORT(frags);
  NET::WRITE_SHORT(deaths);
  NET::WRITE_SHORT(damage);
  return End();
}
Bytes GsGameEnd(int exp, int gold, int result) {
  Begin(25);
  NET::WRITE_SHORT(exp);
  NET::WRITE_SHORT(gold);
  NET::WRITE_BYTE(result);
  return End();
}
// The fields have no tags, so a value's index in the array is its position in the frame. Each must
// fit in one byte.
Bytes GsPlayerUpdate(const std::array<int, 13>& fields) {
  Begin(27);
  for (int v : fields) NET::WRITE_BYTE(v);
  return End();
}
Bytes GsEntHealth(int32_t uid, int hp) {
  Begin(29);
  NET::WRITE_LONG(uid);
  NET::WRITE_BYTE(hp);
  return End();
}
// Unlike GsPos, which sends its angles as floats, this packs each one into a byte: angles of 0, 90
// and -90 go out as 0, 64 and 192.
Bytes GsBolt(const glm::vec3& p, const glm::vec3& euler) {
  Begin(30);
  NET::WRITE_BYTE(0);
  Vec(p);
  NET::WRITE_BYTE(AngleByte(euler.x));
  NET::WRITE_BYTE(AngleByte(euler.y));
  NET::WRITE_BYTE(AngleByte(euler.z));
  return End();
}

// The constant zero byte before the account id is part of the layout and keeps the later fields in
// place.
Bytes MsAuth(int32_t gid, std::string_view key, std::string_view name) {
  Begin(0);
  NET::WRITE_BYTE(0);
  NET::WRITE_LONG(gid);
  NET::WRITE_STRING(key);
  NET::WRITE_STRING(name);
  return End();
}
Bytes MsStatus(int32_t online, int q0, int q1, int q2) {
  Begin(1);
  NET::WRITE_LONG(online);
  NET::WRITE_SHORT(q0);
  NET::WRITE_SHORT(q1);
  NET::WRITE_SHORT(q2);
  return End();
}
Bytes MsPlay(int port, int team) {
  Begin(2);
  NET::WRITE_LONG(0x0100007F);  // 127.0.0.1 in wire order; the client uses its master host anyway
  // The port goes through NetworkOrderPort just as in MsList, so both messages carry it in the
  // same form.
  NET::WRITE_SHORT(NetworkOrderPort(port));
  NET::WRITE_BYTE(team);
  return End();
}
Bytes MsMmStatus(int qid, int count) {
  Begin(3);
  NET::WRITE_BYTE(qid);
  NET::WRITE_BYTE(count);
  return End();
}
Bytes MsLobbyPlayer(std::span<const LobbyRow> rows) {
  Begin(4);
  // The count takes one byte while the loop below writes every row, so the caller must pass at
  // most 255 rows for the two to agree.
  NET::WRITE_BYTE(static_cast<int>(rows.size()));
  for (const LobbyRow& r : rows) {
    NET::WRITE_LONG(r.gid);
    NET::WRITE_STRING(r.name);
    NET::WRITE_BYTE(r.team);
    NET::WRITE_BYTE(r.weaponid);
  }
  return End();
}
Bytes MsChat(int32_t gid, std::string_view msg) {
  Begin(6);
  NET::WRITE_LONG(gid);
  NET::WRITE_STRING(msg);
  return End();
}
Bytes MsMoney(int32_t crystal, int32_t coin) {
  Begin(7);
  NET::WRITE_LONG(crystal);
  NET::WRITE_LONG(coin);
  return End();
}
Bytes MsStats(const std::array<int32_t, 8>& values) {
  Begin(8);
  for (int32_t v : values) NET::WRITE_LONG(v);
  return End();
}
// The spans have fixed sizes, so no counts are sent: 32 weapon bytes and 64 skin bytes put the key
// at offset 96 of the payload. Changing either size moves the key.
Bytes MsInv(std::span<const uint8_t, 32> weapons, std::span<const uint8_t, 64> skins, std::string_view key) {
  Begin(11);
  for (uint8_t b : weapons) NET::WRITE_BYTE(b);
  for (uint8_t b : skins) NET::WRITE_BYTE(b);
  NET::WRITE_STRING(key);
  return End();
}
Bytes MsName(std::string_view name, int error) {
  Begin(12);
  NET::WRITE_STRING(name);
  NET::WRITE_BYTE(error);
  return End();
}
Bytes MsList(std::span<const ServerRow> rows) {
  Begin(13);
  NET::WRITE_BYTE(1);  // replace the client's list
  // Rows past 256 are left out without an error; a one-byte row index has just that many values.
  // No row count is sent, so the list ends with the frame.
  for (size_t i = 0; i < rows.size() && i < 256; ++i) {
    const ServerRow& r = rows[i];
    NET::WRITE_BYTE(r.index);
    NET::WRITE_LONG(0x0100007F);
    NET::WRITE_SHORT(NetworkOrderPort(r.port));
    NET::WRITE_BYTE(r.players);
    NET::WRITE_STRING(r.map);
  }
  return End();
}
// After the caller's own position and percent comes a constant zero byte, then the rows without a
// count. An empty list leaves just those three fields.
Bytes MsRank(int position, int percent, std::span<const RankRow> rows) {
  Begin(14);
  NET::WRITE_SHORT(position);
  NET::WRITE_BYTE(percent);
  NET::WRITE_BYTE(0);
  for (const RankRow& r : rows) {
    NET::WRITE_LONG(r.pos);
    NET::WRITE_STRING(r.name);
    NET::WRITE_LONG(r.exp);
    NET::WRITE_LONG(r.f);
    NET::WRITE_LONG(r.d);
    NET::WRITE_LONG(r.a);
    NET::WRITE_LONG(r.h);
    NET::WRITE_BYTE(r.level);
  }
  return End();
}
// Laid out like MsInv: 32 perk bytes and 96 upgrade bytes without counts, then the key at payload
// offset 128.
Bytes MsUpgrades(std::span<const uint8_t, 32> perks, std::span<const uint8_t, 96> upgrades, std::string_view key) {
  Begin(15);
  for (uint8_t b : perks) NET::WRITE_BYTE(b);
  for (uint8_t b : upgrades) NET::WRITE_BYTE(b);
  NET::WRITE_STRING(key);
  return End();
}
Bytes MsRcon(std::string_view text) {
  Begin(111);
  NET::WRITE_STRING(text);
  return End();
}
// Two strings can stand side by side without lengths because each is terminated on the wire.
Bytes MsAuthGoogle(std::string_view uid, std::string_view ukey) {
  Begin(200);
  NET::WRITE_STRING(uid);
  NET::WRITE_STRING(ukey);
  return End();
}

}  // namespace devserver::wire
