// Message layouts of both protocols: round trips of every message, the name tables, and the
// wire forms that peers rely on.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "game/net/GameProtocol.h"
#include "game/net/MasterProtocol.h"
#include "tests/support/NetPeer.h"

namespace {

using testpeer::Bytes;
using testpeer::Encode;

// Fills every field of a layout with varied values (a fourth walker of the same layouts).
struct MsgFiller {
  // The fixed seed makes the values repeatable. The round-trip test seeds it again for each round,
  // so a failing seed can be run again alone.
  std::mt19937 rng{7};
  // Both bounds are inclusive.
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  // The value stays within what one byte can carry. A larger one would come back changed and fail
  // the comparison of fields.
  void Byte(const char*, int32_t& v) { v = Int(0, 255); }
  void Short(const char*, int32_t& v) { v = Int(0, 65535); }
  void Long(const char*, int32_t& v) { v = Int(INT32_MIN, INT32_MAX); }
  // Whole eighths up to 12500 are exact in a float, so no rounding enters the comparison of values
  // before and after the trip.
  void Float(const char*, float& v) { v = static_cast<float>(Int(-100000, 100000)) / 8.0f; }
  // An angle travels as one byte in steps of 360 / 256 = 1.40625 degrees, so only multiples of
  // that step survive the trip. Step 128, for example, is 180 degrees.
  void Angle(const char*, float& v) { v = static_cast<float>(Int(0, 255)) * 360.0f * 0.00390625f; }
  // Joins 0 to 12 parts, so empty strings occur too. Some parts take two or three bytes in UTF-8,
  // which tells byte counts from character counts. No part holds a zero byte, since that would end
  // the string on the wire. The secrecy mark is ignored: secret fields are filled like the others.
  void String(const char*, std::string& v, Secret = Secret::No) {
    static const char* parts[] = {"a", "Z", "9", " ", "_", "Ж", "ё", "€", "<b>"};
    v.clear();
    for (int i = Int(0, 12); i > 0; --i) v += parts[Int(0, 8)];
  }
  void Vec3(const char* n, glm::vec3& v) {
    Float(n, v.x);
    Float(n, v.y);
    Float(n, v.z);
  }
  // The value is in host order here; the swap to network order belongs to the encoder and decoder.
  void PortBE(const char*, int32_t& v) { v = Int(0, 65535); }
  // Four parts from 0 to 255 without leading zeros, the same form that decoding gives back, so the
  // texts can be compared.
  void IPv4(const char*, std::string& v) {
    v = std::to_string(Int(0, 255)) + "." + std::to_string(Int(0, 255)) + "." + std::to_string(Int(0, 255)) + "." +
        std::to_string(Int(0, 255));
  }
  // The array's size is part of the type, so each element is filled and no length is chosen.
  // Inside this struct the name Bytes means this method, not the byte vector used elsewhere in the
  // file.
  template <size_t N>
  void Bytes(const char* n, std::array<int32_t, N>& a) {
    for (int32_t& v : a) Byte(n, v);
  }
  // Takes 1 to 6 rows, fewer if max is lower, so that the row function normally runs. That
  // function gets this walker as its second argument and fills the row's fields through the
  // methods above.
  template <class T, class F>
  void Rows(const char*, std::vector<T>& rows, F row, size_t max = SIZE_MAX) {
    rows.resize(std::min<size_t>(static_cast<size_t>(Int(1, 6)), max));
    for (T& r : rows) row(r, *this);
  }
  // No separate count has to be filled: the size of the vector is the count.
  template <class T, class F>
  void CountedRows(const char* n, std::vector<T>& rows, F row, size_t max = SIZE_MAX) {
    Rows(n, rows, row, max);
  }
  // Says yes whatever condition the layout passes, so the fields behind it are filled in each
  // round.
  bool Section(bool) { return true; }
};

// The type parameter is the message under test and must supply kId and a static Layout.
template <class M>
struct RoundTrip : ::testing::Test {};

using AllMessages = ::testing::Types<
    gamemsg::RecvAuth, gamemsg::RecvPos, gamemsg::RecvPlayerInfo, gamemsg::RecvAttack, gamemsg::RecvDisconnect,
    gamemsg::RecvHealth, gamemsg::RecvKill, gamemsg::RecvSpawn, gamemsg::RecvDamageInfo, gamemsg::RecvReload,
    gamemsg::RecvSpecial, gamemsg::RecvSetSpeed, gamemsg::RecvSpecialDrop, gamemsg::RecvCapture, gamemsg::RecvScore,
    gamemsg::RecvStartRound, gamemsg::RecvDetonate, gamemsg::RecvUltimate, gamemsg::RecvEffect,
    gamemsg::RecvChangeWeapon, gamemsg::RecvChat, gamemsg::RecvPlayerScore, gamemsg::RecvGameEnd,
    gamemsg::RecvPlayerUpdate, gamemsg::RecvEntHealth, gamemsg::RecvBolt, gamemsg::SendAuth, gamemsg::SendPos,
    gamemsg::SendAttack, gamemsg::SendReload, gamemsg::SendSpecial, gamemsg::SendSpecialDrop, gamemsg::SendEntPos,
    gamemsg::SendEntDamage, gamemsg::SendEntAttack, gamemsg::SendChangeWeapon, gamemsg::SendChat,
    gamemsg::SendChangeClass, gamemsg::SendReloadEnd, gamemsg::SendBolt, gamemsg::SendCommand, mastermsg::RecvAuth,
    mastermsg::RecvStatus, mastermsg::RecvPlay, mastermsg::RecvMmStatus, mastermsg::RecvLobbyPlayer,
    mastermsg::RecvReconnect, mastermsg::RecvChat, mastermsg::RecvMoney, mastermsg::RecvStats, mastermsg::RecvInv,
    mastermsg::RecvName, mastermsg::RecvList, mastermsg::RecvRank, mastermsg::RecvUpgrades, mastermsg::RecvRcon,
    mastermsg::RecvAuthGoogle, mastermsg::SendAuth, mastermsg::SendPlay, mastermsg::SendLobbyPlayer,
    mastermsg::SendChat, mastermsg::SendReload, mastermsg::SendStats, mastermsg::SendBuy, mastermsg::SendInv,
    mastermsg::SendName, mastermsg::SendList, mastermsg::SendRank, mastermsg::SendPing, mastermsg::SendRcon,
    mastermsg::SendAuthGoogle2>;
// Runs the test below once for each listed type. The list is kept by hand and is not tied to the
// kMessages tables, so a new message gets no round trip until it is added here.
TYPED_TEST_SUITE(RoundTrip, AllMessages);

// Encode, decode and encode again: the same bytes, the same fields, nothing left over or missing.
TYPED_TEST(RoundTrip, DecodesToWhatWasEncoded) {
  for (int seed = 0; seed < 20; ++seed) {
    TypeParam m{};
    MsgFiller f;
    f.rng.seed(static_cast<unsigned>(seed));
    TypeParam::Layout(m, f);
    Bytes once = Encode(m);
    ASSERT_EQ(once[1], static_cast<uint8_t>(TypeParam::kId));
    // Bytes 2 and 3 hold the length of the whole frame, header included.
    ASSERT_EQ(NET::DecodeShort(once, 2), static_cast<int32_t>(once.size()));
    TypeParam back = DecodeMessage<TypeParam>(once);
    // The error flag and the read position belong to the decode just made, so check them before
    // decoding anything else.
    EXPECT_FALSE(NET::READ_ERROR());
    EXPECT_EQ(NET::READ_POS(), static_cast<int32_t>(once.size())) << "every byte was read";
    EXPECT_EQ(Encode(back), once);
    // Equal bytes alone would miss a value that the encoder cuts short, since encoding the cut
    // value gives the same bytes again; comparing the fields shows it. Secrets are masked in this
    // text, so for them only the byte comparison counts.
    EXPECT_EQ(DescribeFields(back), DescribeFields(m));
  }
}

// An id may occur once in each direction, so the key is the pair of direction and id; both master
// RecvAuth and SendAuth use 0, for example. Names must be unique across the whole table, and their
// prefix must agree with the direction, where 0 means incoming.
template <class Table>
void ExpectUniqueNames(const Table& table) {
  std::set<std::pair<int, int>> ids;
  std::set<std::string_view> names;
  for (const auto& e : table) {
    EXPECT_TRUE(ids.insert({static_cast<int>(e.dir), e.id}).second) << e.name;
    EXPECT_TRUE(names.insert(e.name).second) << e.name;
    EXPECT_TRUE(e.name.starts_with(static_cast<int>(e.dir) == 0 ? "recv_" : "send_")) << e.name;
  }
}

TEST(MessageTables, EveryIdHasOneNameAndTheStructsAgree) {
  ExpectUniqueNames(gamemsg::kMessages);
  ExpectUniqueNames(mastermsg::kMessages);
  // Incoming plus outgoing messages. Adding a message to a table means raising the matching number
  // here.
  EXPECT_EQ(std::size(gamemsg::kMessages), 26u + 15u);
  EXPECT_EQ(std::size(mastermsg::kMessages), 16u + 14u);
  EXPECT_EQ(gamemsg::NameOf(gamemsg::RecvBolt::kId), "recv_bolt");
  EXPECT_EQ(gamemsg::NameOf(gamemsg::SendCommand::kId), "send_command");
  EXPECT_EQ(gamemsg::NameOf(gamemsg::Dir::In, 16), "") << "16 is client to server only";
  EXPECT_EQ(mastermsg::NameOf(mastermsg::RecvAuthGoogle::kId), "recv_auth_google");
  EXPECT_EQ(mastermsg::NameOf(mastermsg::SendAuthGoogle2::kId), "send_authgoogle2");
  EXPECT_EQ(static_cast<int>(mastermsg::SendPing::kId), 101);
}

TEST(GameWire, PositionMessage) {
  Bytes b = Encode(gamemsg::SendPos{1.0f, 2.0f, -0.5f, 90.0f, 0.0f, 0x81});
  // The header, five floats and one byte: 4 + 20 + 1 = 25, which is also the length byte below.
  ASSERT_EQ(b.size(), 4u + 5 * 4 + 1);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), (Bytes{245, 1, 25, 0}));
  // 1.0f is 0x3F800000, sent with its low byte first.
  EXPECT_EQ(Bytes(b.begin() + 4, b.begin() + 8), (Bytes{0, 0, 0x80, 0x3F}));
  EXPECT_EQ(b.back(), 0x81);
}

TEST(GameWire, AttackWithoutHitsIsHeaderOnlyAndHitCountFollowsLength) {
  EXPECT_EQ(Encode(gamemsg::SendAttack{}), (Bytes{245, 3, 4, 0}));
  gamemsg::SendAttack a{{1, 2, 3}, 99, {{1, 0, {0, 0, 0}}, {2, 1, {4, 5, 6}}}};
  Bytes b = Encode(a);
  // No hit count is sent, so the reader works it out from the length. 20 bytes come before the
  // hits and each hit takes 14: two small fields of a byte each and three floats. Here that is (48
  // - 20) / 14 = 2.
  EXPECT_EQ((b.size() - 20) / 14, 2u);
  EXPECT_EQ(DecodeMessage<gamemsg::SendAttack>(b).hits, a.hits);
}

// recv_attack carries (length - 5) / 2 pairs; an odd trailing byte is ignored.
TEST(GameWire, AttackPairsByLength) {
  struct Case {
    Bytes payload;
    std::vector<gamemsg::AttackPair> pairs;
  };
  // The three lengths are 5, 8 and 9, which give 0, 3 / 2 = 1 and 2 pairs. In the second case the
  // 7 is left over.
  const Case cases[] = {
      {{3}, {}},
      {{3, 1, 2, 7}, {{1, 2}}},
      {{3, 1, 2, 4, 5}, {{1, 2}, {4, 5}}},
  };
  for (const Case& c : cases) {
    Bytes msg{245, 3, static_cast<uint8_t>(4 + c.payload.size()), 0};
    msg.insert(msg.end(), c.payload.begin(), c.payload.end());
    auto m = DecodeMessage<gamemsg::RecvAttack>(msg);
    EXPECT_EQ(m.id, 3);
    EXPECT_EQ(m.hits, c.pairs) << "length " << msg.size();
  }
}

TEST(GameWire, BoltAnglesAndShortFieldsReadUnsigned) {
  // After the id 9 come three floats, low byte first, and three angle bytes: 0x80 is 128 * 1.40625
  // = 180, 0x40 is 90 and 0xFF is 358.59375. A signed reading would make the first and last
  // negative.
  Bytes msg{245, 30, 20, 0, 9, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x80, 0xBF, 0x80, 0x40, 0xFF};
  auto m = DecodeMessage<gamemsg::RecvBolt>(msg);
  EXPECT_EQ(m.x, 1.0f);
  EXPECT_EQ(m.y, 2.0f);
  EXPECT_EQ(m.z, -1.0f);
  EXPECT_EQ(m.ax, 180.0f);
  EXPECT_EQ(m.ay, 90.0f);
  EXPECT_FLOAT_EQ(m.az, 358.59375f);
  auto h = DecodeMessage<gamemsg::RecvHealth>(Bytes{245, 5, 8, 0, 2, 0xFF, 0xFF, 1});
  EXPECT_EQ(h.val, 65535);
}

TEST(GameWire, ShortMessagesYieldZerosAndEmptyStrings) {
  // The payload is the single byte 3. It fills localID; the later fields lie past the end and read
  // as zero or empty, and the error flag tells the caller so.
  auto m = DecodeMessage<gamemsg::RecvAuth>(Bytes{245, 0, 5, 0, 3});
  EXPECT_EQ(m.localID, 3);
  EXPECT_EQ(m.gamemode, 0);
  EXPECT_EQ(m.mapname, "");
  EXPECT_TRUE(NET::READ_ERROR());
}

// 266 bytes of fixed fields (header included) plus the four zero-terminated strings.
TEST(GameWire, AuthenticationLayout) {
  gamemsg::SendAuth a;
  a.igid = 0x01020304;
  a.key = "k1";
  a.playername = "Имя";
  a.level = 12;
  a.weapons[5] = 1;
  a.skins[63] = 1;
  a.invkey = "inv";
  a.perks[31] = 4;
  a.upgrades = {};
  a.upgrades[0] = 1;
  a.upgrades[1] = 2;
  a.upgrades[2] = 3;
  a.upgkey = "";
  a.setWeapons[15] = 28;
  // Filling all slots with 255 and then changing slot 0 lets the checks at the end tell the first
  // byte of this block from its last.
  a.setSkins.fill(255);
  a.setSkins[0] = 7;
  Bytes b = Encode(a);
  // Text length plus the closing zero for each string. The three Cyrillic letters of the name take
  // two bytes each, hence 6.
  size_t strings = (2 + 1) + (6 + 1) + (3 + 1) + (0 + 1);
  ASSERT_EQ(b.size(), 266u + strings);
  // p walks the frame from just past the header, in wire order. The fixed part adds up to 4 header
  // + 4 igid + 2 for level and constant + 32 weapons + 64 skins + 32 perks + 96 upgrades + 16 + 16
  // for the sets = 266.
  size_t p = 4;
  EXPECT_EQ(NET::DecodeInteger(b, p), 0x01020304);
  p += 4;
  EXPECT_EQ(std::string(b.begin() + p, b.begin() + p + 3), std::string("k1\0", 3));
  p += 3;
  // Steps over the name, 6 bytes and its zero.
  p += 7;
  EXPECT_EQ(b[p], 12);
  EXPECT_EQ(b[p + 1], 1) << "the constant 1";
  p += 2;
  EXPECT_EQ(b[p + 5], 1);
  p += 32;
  EXPECT_EQ(b[p + 63], 1);
  p += 64;
  EXPECT_EQ(std::string(b.begin() + p, b.begin() + p + 4), std::string("inv\0", 4));
  p += 4;
  EXPECT_EQ(b[p + 31], 4);
  p += 32;
  EXPECT_EQ(Bytes(b.begin() + p, b.begin() + p + 3), (Bytes{1, 2, 3}));
  p += 96;
  EXPECT_EQ(b[p], 0) << "empty upgrade key";
  p += 1;
  EXPECT_EQ(b[p + 15], 28);
  p += 16;
  EXPECT_EQ(b[p], 7);
  EXPECT_EQ(b[p + 15], 255);
  // The last block must end exactly at the end of the frame, so nothing follows it.
  EXPECT_EQ(p + 16, b.size());
}

TEST(MasterWire, PortsTravelInNetworkOrderAndAddressesAsWireBytes) {
  Bytes msg{245, 2, 11, 0, 192, 168, 1, 10, 0x61, 0xA8, 1};
  auto m = DecodeMessage<mastermsg::RecvPlay>(msg);
  EXPECT_EQ(m.port, 25000);
  EXPECT_EQ(m.ip, "192.168.1.10");
  EXPECT_EQ(m.team, 1);
  EXPECT_EQ(Encode(m), msg);
  // The first part of the address sits in the lowest byte: 192 is 0xC0, 168 is 0xA8, 1 is 0x01 and
  // 10 is 0x0A.
  EXPECT_EQ(IpWire("192.168.1.10"), 0x0A01A8C0u);
  // Malformed text gives 0: too few parts, a part above 255, or characters after the last part.
  EXPECT_EQ(IpWire("1.2.3"), 0u);
  EXPECT_EQ(IpWire("1.2.3.256"), 0u);
  EXPECT_EQ(IpWire("1.2.3.4x"), 0u);
}

TEST(MasterWire, ListRowsStopAtTheEndAndDropAPartialRow) {
  mastermsg::RecvList l{1, {{0, "10.0.0.1", 25000, 3, "map1"}, {1, "10.0.0.2", 25001, 10, "map6"}}};
  Bytes b = Encode(l);
  // Removes "p6" and the closing zero, which leaves "ma" as the map name. The other fields of the
  // row are complete, so the row is kept.
  Bytes cut(b.begin(), b.end() - 3);  // into the second row's map name
  cut[2] = static_cast<uint8_t>(cut.size());
  auto m = DecodeMessage<mastermsg::RecvList>(cut);
  ASSERT_EQ(m.rows.size(), 2u) << "a string cut short is returned whole";
  cut.erase(cut.end() - 8, cut.end());  // into the second row's address
  cut[2] = static_cast<uint8_t>(cut.size());
  m = DecodeMessage<mastermsg::RecvList>(cut);
  ASSERT_EQ(m.rows.size(), 1u);
  EXPECT_EQ(m.rows[0], l.rows[0]);
}

TEST(MasterWire, AListOfMoreThan256RowsIsRefused) {
  mastermsg::RecvList l;
  l.rows.resize(256, {1, "1.1.1.1", 1, 1, ""});
  // 256 rows are still accepted. With 300 the result is empty, not the first 256 rows, so an
  // oversized list is not shortened without notice.
  EXPECT_EQ(DecodeMessage<mastermsg::RecvList>(Encode(l)).rows.size(), 256u);
  l.rows.resize(300, l.rows[0]);
  // A reader passed in by the test can be examined after the decode; its over member names the
  // field that went past its limit.
  MsgReader r;
  EXPECT_TRUE(DecodeMessage<mastermsg::RecvList>(Encode(l), r).rows.empty());
  EXPECT_STREQ(r.over, "rows");
}

TEST(MasterWire, TokenPartsAreMaskedInTheTraceButSentInFull) {
  mastermsg::SendAuthGoogle2 t{std::string(1000, 'x'), "tail"};
  Bytes b = Encode(t);
  // The header, 1000 characters with their zero, and "tail" with its zero: 4 + 1001 + 5 = 1010.
  // Masking affects only the trace, not the encoded bytes.
  EXPECT_EQ(b.size(), 4u + 1001 + 5);
  std::string d = DescribeFields(t);
  EXPECT_EQ(d, "p0=<masked> p1=<masked>");
  EXPECT_EQ(DescribeFields(mastermsg::SendAuth{"42", "secret", 100, 0}), "uid=\"42\" ukey=<masked> version=100 zero=0");
  EXPECT_EQ(DescribeFields(mastermsg::RecvAuth{0, 5, "KEY", "Bob"}).find("KEY"), std::string::npos);
}

TEST(MasterWire, RankRowsAndTheTrace) {
  mastermsg::RecvRank r{9999, 42, 0, {{3, "A", 10, 5, 2, 1, 0, 7}}};
  EXPECT_EQ(DescribeFields(r),
            "position=9999 percent=42 unused=0 rows=[{pos=3 name=\"A\" exp=10 f=5 d=2 a=1 h=0 level=7}]");
  // Rows run to the end of the message without a count, so a leftover byte looks like the start of
  // another row. It cannot fill one and must be dropped.
  Bytes b = Encode(r);
  b.push_back(1);  // a stray byte after the last row is not a row
  b[2] = static_cast<uint8_t>(b.size());
  EXPECT_EQ(DecodeMessage<mastermsg::RecvRank>(b).rows.size(), 1u);
}

}  // namespace
