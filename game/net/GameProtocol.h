// The game-server protocol: every message id with its name, and one layout per message.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "game/net/MessageIO.h"

namespace gamemsg {

/// Ids of the messages from the game server (handled by Client::ProcessData).
enum class In : uint8_t {
  // The numbers are the ids on the wire, so an existing one must keep its value. The gaps at 16,
  // 18, 19, 26 and 28 are ids that exist only in Out. A new message needs an entry here, a row in
  // kMessages and a struct with its kId; nothing in this header checks that the three agree.
  auth = 0, pos = 1, playerinfo = 2, attack = 3, disconnect = 4, health = 5, kill = 6, spawn = 7,
  damageinfo = 8, reload = 9, special = 10, setspeed = 11, specialdrop = 12, capture = 13, score = 14,
  startround = 15, detonate = 17, ultimate = 20, effect = 21, changeweapon = 22, chat = 23,
  playerscore = 24, gameend = 25, playerupdate = 27, enthealth = 29, bolt = 30,
};

/// Ids of the messages to the game server.
enum class Out : uint8_t {
  // Where a number occurs in both enums it has the same name, but not the same layout: pos is 1 in
  // both, yet RecvPos starts with a player id and SendPos does not. Decoding bytes therefore needs
  // the direction as well as the id.
  auth = 0, pos = 1, attack = 3, reload = 9, special = 10, specialdrop = 12, entpos = 16, entdamage = 18,
  entattack = 19, changeweapon = 22, chat = 23, changeclass = 26, reloadend = 28, bolt = 30, command = 111,
};

// Half of the lookup key in kMessages: id 22 alone could be recv_changeweapon or
// send_changeweapon.
enum class Dir : uint8_t { In, Out };

// The id is held as a plain byte rather than as In or Out, so that one table can hold both
// directions.
struct MsgName {
  Dir dir;
  uint8_t id;
  std::string_view name;
};

/// Every message of the link with its name, in both directions (dispatcher, trace and tests).
inline constexpr MsgName kMessages[] = {
    {Dir::In, 0, "recv_auth"},          {Dir::In, 1, "recv_pos"},
    {Dir::In, 2, "recv_playerinfo"},    {Dir::In, 3, "recv_attack"},
    {Dir::In, 4, "recv_disconnect"},    {Dir::In, 5, "recv_health"},
    {Dir::In, 6, "recv_kill"},          {Dir::In, 7, "recv_spawn"},
    {Dir::In, 8, "recv_damageinfo"},    {Dir::In, 9, "recv_reload"},
    {Dir::In, 10, "recv_special"},      {Dir::In, 11, "recv_setspeed"},
    {Dir::In, 12, "recv_specialdrop"},  {Dir::In, 13, "recv_capture"},
    {Dir::In, 14, "recv_score"},        {Dir::In, 15, "recv_startround"},
    {Dir::In, 17, "recv_detonate"},     {Dir::In, 20, "recv_ultimate"},
    {Dir::In, 21, "recv_effect"},       {Dir::In, 22, "recv_changeweapon"},
    {Dir::In, 23, "recv_chat"},         {Dir::In, 24, "recv_playerscore"},
    {Dir::In, 25, "recv_gameend"},      {Dir::In, 27, "recv_playerupdate"},
    {Dir::In, 29, "recv_enthealth"},    {Dir::In, 30, "recv_bolt"},
    {Dir::Out, 0, "send_auth"},         {Dir::Out, 1, "send_pos"},
    {Dir::Out, 3, "send_attack"},       {Dir::Out, 9, "send_reload"},
    {Dir::Out, 10, "send_special"},     {Dir::Out, 12, "send_specialdrop"},
    {Dir::Out, 16, "send_entpos"},      {Dir::Out, 18, "send_entdamage"},
    {Dir::Out, 19, "send_entattack"},   {Dir::Out, 22, "send_changeweapon"},
    {Dir::Out, 23, "send_chat"},        {Dir::Out, 26, "send_changeclass"},
    {Dir::Out, 28, "send_reloadend"},   {Dir::Out, 30, "send_bolt"},
    {Dir::Out, 111, "send_command"},
};

/// The name of message ID in direction DIR, or empty when the link has no such message.
constexpr std::string_view NameOf(Dir dir, uint8_t id) {
  // A linear search by direction and id together. (Out, 22) gives "send_changeweapon", while (In,
  // 16) matches no row although 16 is a valid Out id. The returned view points at a string
  // literal, so it stays valid for the whole run.
  for (const MsgName& m : kMessages)
    if (m.dir == dir && m.id == id) return m.name;
  // An empty view rather than an error, so a caller can pass an id byte straight from the wire and
  // test the result with empty().
  return {};
}
// The enum type chooses the direction, so a caller holding a message type's kId cannot pair it
// with the wrong one. An In or Out made from an unlisted byte is still a valid value and yields
// the empty name.
constexpr std::string_view NameOf(In id) { return NameOf(Dir::In, static_cast<uint8_t>(id)); }
constexpr std::string_view NameOf(Out id) { return NameOf(Dir::Out, static_cast<uint8_t>(id)); }

// ---------------------------------------------------------------- from the server

struct RecvAuth {
  // Ties the struct to its wire id at compile time. Its type, In or Out, also states the
  // direction, which lets NameOf(T::kId) pick the right overload.
  static constexpr In kId = In::auth;
  int32_t localID = 0, gamemode = 0;
  std::string mapname;
  // One description of the fields serves whatever IO object is passed in, and M is deduced, so the
  // message may be const when it is only read from. The order of the calls is the order on the
  // wire: swapping two lines changes the protocol. The quoted names take no room in the message,
  // as the byte counts given for the attack and authentication messages show.
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Byte("localID", m.localID);
    io.Byte("gamemode", m.gamemode);
    io.String("mapname", m.mapname);
  }
};

// Fixed size: 4 bytes of header, the id, five floats of 4 bytes and the bitmask make 26 bytes.
struct RecvPos {
  static constexpr In kId = In::pos;
  int32_t id = 0;
  float x = 0, y = 0, z = 0, rx = 0, ry = 0;
  int32_t bitmask = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Byte("id", m.id);
    io.Float("x", m.x);
    io.Float("y", m.y);
    io.Float("z", m.z);
    io.Float("rx", m.rx);
    io.Float("ry", m.ry);
    io.Byte("bitmask", m.bitmask);
  }
};

struct RecvPlayerInfo {
  static constexpr In kId = In::playerinfo;
  int32_t id = 0;
  std::string name;
  int32_t level = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Byte("id", m.id);
    io.String("name", m.name);
    // The place of this byte depends on the name before it: with "Bob" the name fills bytes 5 to
    // 7, its terminating zero is byte 8 and the level is byte 9.
    io.Byte("level", m.level);
  }
};

/// The most damage pairs an attack carries: one per pellet of a shot, and the double-barrelled
/// shotgun fires twelve. An attack with more is refused whole.
inline constexpr size_t kMaxAttackPairs = 12;

/// One damage pair of an attack: victim and hit box.
struct AttackPair {
  int32_t vid = 0, vbox = 0;
  // Compares member by member, which also makes whole hits vectors comparable with ==.
  bool operator==(const AttackPair&) const = default;
};

/// An attack: the shooter, then pairs up to the end of the message (no count on the wire: a
/// message of length L carries (L - 5) / 2 pairs, an odd trailing byte is ignored).
struct RecvAttack {
  static constexpr In kId = In::attack;
  int32_t id = 0;
  std::vector<AttackPair> hits;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Byte("id", m.id);
    // The rows must stay the last field, because they run to the end of the message. A length of 9
    // gives two pairs, 10 gives the same two with one byte left over, and 29 gives the full
    // twelve; 31 would be thirteen and goes over the limit.
    io.Rows(
        "hits", m.hits,
        [](auto& h, auto& rio) {
          rio.Byte("vid", h.vid);
          rio.Byte("vbox", h.vbox);
        },
        kMaxAttackPairs);
  }
};

struct RecvDisconnect {
  static constexpr In kId = In::disconnect;
  int32_t id = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Byte("id", m.id);
  }
};

struct RecvHealth {
  static constexpr In kId = In::health;
  int32_t id = 0, val = 0, val2 = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Byte("id", m.id);
    io.Short("val", m.val);
    io.Byte("val2", m.val2);
  }
};

// Four single bytes in a row, so a swapped order would keep the length at 8 and show only as wrong
// values.
struct RecvKill {
  static constexpr In kId = In::kill;
  int32_t id = 0, vid = 0, hitbox = 0, wid = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Byte("id", m.id);
    io.Byte("vid", m.vid);
    io.Byte("hitbox", m.hitbox);
    io.Byte("wid", m.wid);
  }
};

struct RecvSpawn {
  static constexpr In kId = In::spawn;
  int32_t id = 0;
  float x = 0, y = 0, z = 0, rotation = 0;
  int32_t timeleft = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Byte("id", m.id);
    io.Float("x", m.x);
    io.Float("y", m.y);
    io.Float("z", m.z);
    io.Float("rotation", m.rotation);
    // A Short here, while the timeleft of RecvStartRound is a Long; the equal name does not mean
    // an equal encoding.
    io.Short("timeleft", m.timeleft);
  }
};

struct RecvDamageInfo {
  static constexpr In kId = In::damageinfo;
  int32_t unused = 0, type = 0, val = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    // Has to stay in the layout even if no caller wants the value: without it type and val would
    // be taken from one byte too early.
    io.Byte("unused", m.unused);
    io.Byte("type", m.type);
    io.Short("val", m.val);
  }
};

struct RecvReload {
  static constexpr In kId = In::reload;
  int32_t id = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Byte("id", m.id);
  }
};

struct RecvSpecial {
  static constexpr In kId = In::special;
  int32_t id = 0, kind = 0, val = 0, ammo = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Byte("id", m.id);
    io.Byte("kind", m.kind);
    io.Byte("val", m.val);
    io.Byte("ammo", m.ammo);
  }
};

struct RecvSetSpeed {
  static constexpr In kId = In::setspeed;
  int32_t id = 0, speed = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Byte("id", m.id);
    io.Byte("speed", m.speed);
  }
};

// The id, uid and kind come ahead of seven floats, giving 4 + 1 + 4 + 1 + 28 = 38 bytes.
// SendSpecialDrop carries 28 bytes of floats and none of the three leading fields.
struct RecvSpecialDrop {
  static constexpr In kId = In::specialdrop;
  int32_t id = 0, uid = 0, kind = 0;
  float x = 0, y = 0, z = 0, fx = 0, fy = 0, fz = 0, ry = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Byte("id", m.id);
    io.Long("uid", m.uid);
    io.Byte("kind", m.kind);
    io.Float("x", m.x);
    io.Float("y", m.y);
    io.Float("z", m.z);
    io.Float("fx", m.fx);
    io.Float("fy", m.fy);
    io.Float("fz", m.fz);
    io.Float("ry", m.ry);
  }
};

struct RecvCapture {
  static constexpr In kId = In::capture;
  int32_t p0 = 0, p1 = 0, pointsteam = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Byte("p0", m.p0);
    io.Byte("p1", m.p1);
    io.Byte("pointsteam", m.pointsteam);
  }
};

struct RecvScore {
  static constexpr In kId = In::score;
  int32_t s0 = 0, s1 = 0, steam = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Byte("s0", m.s0);
    io.Byte("s1", m.s1);
    io.Byte("steam", m.steam);
  }
};

struct RecvStartRound {
  static constexpr In kId = In::startround;
  int32_t timeleft = 0, timeleft2 = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Long("timeleft", m.timeleft);
    io.Long("timeleft2", m.timeleft2);
  }
};

struct RecvDetonate {
  static constexpr In kId = In::detonate;
  int32_t uid = 0;
  float x = 0, y = 0, z = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    // A uid travels as a 4-byte Long in each message that has one, unlike the one-byte id, so the
    // two are not interchangeable.
    io.Long("uid", m.uid);
    io.Float("x", m.x);
    io.Float("y", m.y);
    io.Float("z", m.z);
  }
};

struct RecvUltimate {
  static constexpr In kId = In::ultimate;
  int32_t val = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Byte("val", m.val);
  }
};

struct RecvEffect {
  static constexpr In kId = In::effect;
  int32_t id = 0, effid = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Byte("id", m.id);
    io.Byte("effid", m.effid);
  }
};

struct RecvChangeWeapon {
  static constexpr In kId = In::changeweapon;
  int32_t id = 0, slot = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Byte("id", m.id);
    io.Byte("slot", m.slot);
  }
};

struct RecvChat {
  static constexpr In kId = In::chat;
  int32_t id = 0, teamchat = 0;
  std::string msg;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Byte("id", m.id);
    io.Byte("teamchat", m.teamchat);
    io.String("msg", m.msg);
  }
};

struct RecvPlayerScore {
  static constexpr In kId = In::playerscore;
  int32_t id = 0, score = 0, frags = 0, deaths = 0, damage = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Byte("id", m.id);
    io.Short("score", m.score);
    io.Short("frags", m.frags);
    io.Short("deaths", m.deaths);
    io.Short("damage", m.damage);
  }
};

struct RecvGameEnd {
  static constexpr In kId = In::gameend;
  int32_t exp = 0, gold = 0, result = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Short("exp", m.exp);
    io.Short("gold", m.gold);
    io.Byte("result", m.result);
  }
};

struct RecvPlayerUpdate {
  static constexpr In kId = In::playerupdate;
  int32_t id = 0, team = 0, classid = 0, maxhealth = 0, defaultspeed = 0;
  // The array sizes are part of the protocol: no count is sent, so changing a 4 here changes the
  // length of the message, now 4 + 5 + 4 + 4 = 17 bytes.
  std::array<int32_t, 4> wid{}, sid{};
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Byte("id", m.id);
    io.Byte("team", m.team);
    io.Byte("classid", m.classid);
    // One byte, so it can tell only 256 values apart, whereas RecvHealth carries its val as a
    // Short.
    io.Byte("maxhealth", m.maxhealth);
    io.Byte("defaultspeed", m.defaultspeed);
    io.Bytes("wid", m.wid);
    io.Bytes("sid", m.sid);
  }
};

struct RecvEntHealth {
  static constexpr In kId = In::enthealth;
  int32_t uid = 0, hp = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Long("uid", m.uid);
    io.Byte("hp", m.hp);
  }
};

struct RecvBolt {
  static constexpr In kId = In::bolt;
  int32_t unused = 0;
  float x = 0, y = 0, z = 0, ax = 0, ay = 0, az = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Byte("unused", m.unused);
    io.Float("x", m.x);
    io.Float("y", m.y);
    io.Float("z", m.z);
    // The angles use the Angle encoding, while SendBolt sends its rot as a Vec3 of full floats.
    // The two bolt layouts cannot share code or be swapped.
    io.Angle("ax", m.ax);
    io.Angle("ay", m.ay);
    io.Angle("az", m.az);
  }
};

// ---------------------------------------------------------------- to the server

/// The authentication sent right after connecting: 266 bytes of fixed fields plus four
/// zero-terminated strings (key, name, inventory key, upgrade key).
struct SendAuth {
  // The 266 fixed bytes are the header (4), igid (4), level and one (2), weapons (32), skins (64),
  // perks (32), upgrades (96), setWeapons (16) and setSkins (16). Four empty strings still add
  // their terminating zeros, so the shortest message has 270 bytes.
  static constexpr Out kId = Out::auth;
  int32_t igid = 0;
  std::string key;
  std::string playername;
  int32_t level = 0;
  // Goes out as the byte between level and weapons, with the value 1 unless a caller changes it.
  int32_t one = 1;
  std::array<int32_t, 32> weapons{};    // 1: catalogue entry exists and is owned
  std::array<int32_t, 64> skins{};      // 1: catalogue entry exists and is owned
  std::string invkey;
  std::array<int32_t, 32> perks{};      // class k = 0..3, perk l = 0..7
  std::array<int32_t, 96> upgrades{};   // per weapon: ammo, clip, dmg
  std::string upgkey;
  std::array<int32_t, 16> setWeapons{};  // per loadout: primary, secondary, special, melee
  std::array<int32_t, 16> setSkins{};    // the same slots' skins, 255 for none
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Long("igid", m.igid);
    // The strings stand between the fixed fields, so each one moves everything behind it. The
    // three keys are passed with Secret::Yes; playername is an ordinary string.
    io.String("key", m.key, Secret::Yes);
    io.String("playername", m.playername);
    io.Byte("level", m.level);
    io.Byte("one", m.one);
    io.Bytes("weapons", m.weapons);
    io.Bytes("skins", m.skins);
    io.String("invkey", m.invkey, Secret::Yes);
    io.Bytes("perks", m.perks);
    io.Bytes("upgrades", m.upgrades);
    io.String("upgkey", m.upgkey, Secret::Yes);
    io.Bytes("setWeapons", m.setWeapons);
    io.Bytes("setSkins", m.setSkins);
  }
};

struct SendPos {
  static constexpr Out kId = Out::pos;
  // The names do not line up with RecvPos: rx is the first float here but the fourth there. Copy
  // between the two by meaning, not by name.
  float rx = 0, ry = 0, rz = 0, lx = 0, ly = 0;
  int32_t bitmask = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Float("rx", m.rx);
    io.Float("ry", m.ry);
    io.Float("rz", m.rz);
    io.Float("lx", m.lx);
    io.Float("ly", m.ly);
    io.Byte("bitmask", m.bitmask);
  }
};

/// One hit of an attack: victim, hit box and hit point.
struct AttackHit {
  int32_t vid = 0, hitbox = 0;
  glm::vec3 hitpos{0.0f};
  // The hit points are compared as exact floats, without a tolerance.
  bool operator==(const AttackHit&) const = default;
};

/// An attack with the hits found; with no hits the message has no payload at all. The number of
/// hits is (length - 20) / 14.
struct SendAttack {
  static constexpr Out kId = Out::attack;
  glm::vec3 pos{0.0f};
  int32_t time = 0;
  std::vector<AttackHit> hits;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    // With no hits this returns before pos and time, so both are dropped and only the 4-byte
    // header remains. The hit count formula does not hold for that length and applies from 20
    // bytes up.
    if (!io.Section(!m.hits.empty())) return;
    io.Vec3("pos", m.pos);
    io.Long("time", m.time);
    // Each row is 1 + 1 + 12 = 14 bytes, so one hit makes a message of 34 bytes and three make 62.
    // Unlike RecvAttack, no row limit is passed here.
    io.Rows("hits", m.hits, [](auto& h, auto& rio) {
      rio.Byte("vid", h.vid);
      rio.Byte("hitbox", h.hitbox);
      rio.Vec3("hitpos", h.hitpos);
    });
  }
};

struct SendReload {
  static constexpr Out kId = Out::reload;
  int32_t r = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Byte("r", m.r);
  }
};

struct SendSpecial {
  static constexpr Out kId = Out::special;
  // No fields: the id in the header is the whole message. The parameters stay so that generic code
  // can call Layout as on every other type, and are unnamed because nothing uses them.
  template <class M, class IO>
  static void Layout(M&, IO&) {}
};

struct SendSpecialDrop {
  static constexpr Out kId = Out::specialdrop;
  glm::vec3 pos{0.0f}, force{0.0f};
  float ry = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Vec3("pos", m.pos);
    io.Vec3("force", m.force);
    io.Float("ry", m.ry);
  }
};

struct SendEntPos {
  static constexpr Out kId = Out::entpos;
  int32_t uid = 0;
  glm::vec3 pos{0.0f};
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Long("uid", m.uid);
    io.Vec3("pos", m.pos);
  }
};

// The id comes before the uid here, but after it in SendEntAttack. Since both orders give the same
// length, a mix-up would show only as wrong values.
struct SendEntDamage {
  static constexpr Out kId = Out::entdamage;
  int32_t id = 0, uid = 0;
  glm::vec3 pos{0.0f};
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Byte("id", m.id);
    io.Long("uid", m.uid);
    io.Vec3("pos", m.pos);
  }
};

struct SendEntAttack {
  static constexpr Out kId = Out::entattack;
  int32_t uid = 0, id = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Long("uid", m.uid);
    io.Byte("id", m.id);
  }
};

struct SendChangeWeapon {
  static constexpr Out kId = Out::changeweapon;
  int32_t val = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Byte("val", m.val);
  }
};

struct SendChat {
  static constexpr Out kId = Out::chat;
  // The payload starts with teamchat; the sender's id appears only in RecvChat, where it comes
  // first.
  int32_t teamchat = 0;
  std::string msg;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Byte("teamchat", m.teamchat);
    io.String("msg", m.msg);
  }
};

struct SendChangeClass {
  static constexpr Out kId = Out::changeclass;
  int32_t i = 0;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.Byte("i", m.i);
  }
};

struct SendReloadEnd {
  static constexpr Out kId = Out::reloadend;
  // Empty like SendSpecial: the message says everything by its id.
  template <class M, class IO>
  static void Layout(M&, IO&) {}
};

struct SendBolt {
  static constexpr Out kId = Out::bolt;
  int32_t id = 0;
  glm::vec3 pos{0.0f}, rot{0.0f};
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    // The id, then two vectors of 12 bytes each, for a length of 4 + 1 + 24 = 29 bytes.
    io.Byte("id", m.id);
    io.Vec3("pos", m.pos);
    io.Vec3("rot", m.rot);
  }
};

struct SendCommand {
  // The one id outside the run from 0 to 30; it still fits the single byte an id has.
  static constexpr Out kId = Out::command;
  std::string cmd;
  template <class M, class IO>
  static void Layout(M& m, IO& io) {
    io.String("cmd", m.cmd);
  }
};

}  // namespace gamemsg
