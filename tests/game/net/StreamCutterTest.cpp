// Stream reassembly: whole messages in order however the bytes are split across reads.
#include "game/net/StreamCutter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "tests/support/QuadraticCutter.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a message with a correct header. The payload counts up from the id and wraps at 256, so
// neighbouring messages differ and a misplaced cut shows.
Bytes Msg(uint8_t id, size_t payload, uint8_t proto = 245) {
  // The length has only two bytes, so payload may be at most 65531.
  Bytes m(4 + payload);
  m[0] = proto;
  m[1] = id;
  m[2] = static_cast<uint8_t>(m.size());
  m[3] = static_cast<uint8_t>(m.size() >> 8);
  for (size_t i = 0; i < payload; ++i) m[4 + i] = static_cast<uint8_t>(id + i);
  return m;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Feeds STREAM in reads of the given sizes (the last read takes the rest) and collects the cuts.
struct Cuts {
  // Owned copies, so the messages can still be compared after the callback has returned.
  std::vector<Bytes> msgs;
  std::vector<size_t> afterRead;  // messages queued after each read
  StreamCutter::Result last = StreamCutter::Result::Ok;
};

// An empty list of reads offers the whole stream at once, limited by what the cutter accepts.
Cuts Feed(StreamCutter& c, const Bytes& stream, std::vector<size_t> reads) {
  Cuts out;
  size_t off = 0;
  // Goes on while bytes or listed reads remain; listed reads beyond the end of the stream become
  // reads of zero bytes.
  for (size_t i = 0; off < stream.size() || i < reads.size(); ++i) {
    size_t n = i < reads.size() ? reads[i] : stream.size() - off;
    // Capped by the rest of the stream and by the free room the cutter reports, as a socket read
    // would be.
    n = std::min({n, stream.size() - off, static_cast<size_t>(c.ReadSize())});
    // The bytes have to be in place before Feed is told how many arrived.
    std::memcpy(c.ReadTarget(), stream.data() + off, n);
    off += n;
    out.last = c.Feed(static_cast<int32_t>(n), [&](const uint8_t* m, int32_t len) { out.msgs.emplace_back(m, m + len); });
    out.afterRead.push_back(out.msgs.size());
    if (out.last != StreamCutter::Result::Ok) break;
    // Ends the loop even if the cutter stops offering room and no read makes progress.
    if (i > 100000) break;
  }
  return out;
}

TEST(StreamCutter, TwoMessagesInOneRead) {
  StreamCutter c;
  Bytes a = Msg(1, 5), b = Msg(2, 0);
  Cuts r = Feed(c, Concat({a, b}), {});
  EXPECT_EQ(r.msgs, (std::vector<Bytes>{a, b}));
  // Nothing is held over, because the second message ends exactly with the read.
  EXPECT_EQ(c.SplitRead, 0);
}

TEST(StreamCutter, MessageSplitAcrossThreeReadsIsCutOnceWhenComplete) {
  StreamCutter c;
  Bytes a = Msg(7, 20);
  // The 24 bytes are split inside the header and again inside the payload, so the first two reads
  // must cut nothing.
  Cuts r = Feed(c, a, {2, 10, 12});
  EXPECT_EQ(r.afterRead, (std::vector<size_t>{0, 0, 1}));
  ASSERT_EQ(r.msgs.size(), 1u);
  EXPECT_EQ(r.msgs[0], a);
}

TEST(StreamCutter, HeaderOnlyMessageAndThreeBytesThatNeverStartACut) {
  StreamCutter c;
  Bytes empty = Msg(101, 0);
  // Three bytes of a header: not cut, even though they already name a length of 4.
  Cuts r = Feed(c, Concat({empty, Bytes{245, 5, 4}}), {7});
  EXPECT_EQ(r.msgs, (std::vector<Bytes>{empty}));
  // The incomplete header is kept for the next read.
  EXPECT_EQ(c.SplitRead, 3);
  uint8_t last = 0;
  *c.ReadTarget() = last;
  int cut = 0;
  // The one byte completes the header as length 4, so the message is cut at once without waiting
  // for a payload.
  EXPECT_EQ(c.Feed(1, [&](const uint8_t* m, int32_t len) {
    ++cut;
    EXPECT_EQ(Bytes(m, m + len), (Bytes{245, 5, 4, 0}));
  }), StreamCutter::Result::Ok);
  EXPECT_EQ(cut, 1);
}

TEST(StreamCutter, WrongProtocolByteIsStillCut) {
  StreamCutter c;
  Bytes odd = Msg(3, 2, 7);
  Cuts r = Feed(c, odd, {});
  EXPECT_EQ(r.msgs, (std::vector<Bytes>{odd})) << "the dispatch, not the reader, drops it";
}

TEST(StreamCutter, LengthBelowFourStopsAfterTheGoodMessages) {
  // A length below four can't even cover the header, so accepting it would leave the cutter
  // without a valid next start.
  for (int bad : {0, 1, 3}) {
    StreamCutter c;
    Bytes good = Msg(1, 1);
    Bytes stream = Concat({good, Bytes{245, 9, static_cast<uint8_t>(bad), 0, 1, 2, 3}});
    Cuts r = Feed(c, stream, {});
    EXPECT_EQ(r.last, StreamCutter::Result::BadLength) << bad;
    EXPECT_EQ(r.msgs, (std::vector<Bytes>{good})) << bad;
    EXPECT_EQ(c.BadLengthValue(), bad);
  }
}

TEST(StreamCutter, LargestMessageFitsWithAFullReadAfterIt) {
  StreamCutter c;
  // 65535 in total, the largest value the two length bytes can express.
  Bytes big = Msg(9, 65535 - 4);
  Bytes small = Msg(10, 3);
  // One byte short of the big message, then a full read: the buffer must hold both.
  Cuts r = Feed(c, Concat({big, small, Bytes(30000, 0)}), {30000, 30000, 5534, 30000});
  // The zeros after the small message name a length of 0, which ends the feed, so only the first
  // two messages matter.
  ASSERT_GE(r.msgs.size(), 2u);
  EXPECT_EQ(r.msgs[0], big);
  EXPECT_EQ(r.msgs[1], small);
  // Whatever is held over, the next full read must still fit behind it.
  EXPECT_LE(c.SplitRead + c.ReadSize(), StreamCutter::kBufferSize);
}

// Bytes that came by another way (a WebSocket message's payload) are cut as reads are, however
// long: a piece of a message, then one payload of several reads' worth with the largest message
// in it, then a broken frame that stops the cut after the good messages.
TEST(StreamCutter, CopiedBytesAreCutAsReadsAre) {
  StreamCutter c;
  std::vector<Bytes> got;
  auto keep = [&](const uint8_t* m, int32_t len) { got.emplace_back(m, m + len); };
  const Bytes a = Msg(1, 10), big = Msg(2, 65535 - 4), b = Msg(3, 0);
  const Bytes stream = Concat({a, big, b});
  EXPECT_EQ(c.FeedCopy(stream.data(), 7, keep), StreamCutter::Result::Ok);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(c.FeedCopy(stream.data() + 7, stream.size() - 7, keep), StreamCutter::Result::Ok);
  EXPECT_EQ(got, (std::vector<Bytes>{a, big, b}));
  const Bytes broken = Concat({a, Bytes{245, 9, 2, 0}});
  EXPECT_EQ(c.FeedCopy(broken.data(), broken.size(), keep), StreamCutter::Result::BadLength);
  EXPECT_EQ(got.size(), 4u);
  EXPECT_EQ(got.back(), a);
}

// The linear cutter hands out exactly what the move-after-every-message reference does, for
// random message sizes and random read boundaries.
TEST(StreamCutter, SameQueueAsTheQuadraticReference) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 200; ++round) {
    Bytes stream;
    int count = std::uniform_int_distribution<int>(1, 400)(rng);
    for (int i = 0; i < count; ++i) {
      // About one message in ten may reach 5000 bytes while the rest stay short, so a single read
      // can hold many messages or only part of one.
      size_t payload = std::uniform_int_distribution<int>(0, 9)(rng) == 0
                           ? std::uniform_int_distribution<size_t>(0, 5000)(rng)
                           : std::uniform_int_distribution<size_t>(0, 30)(rng);
      // Every seventh message has another protocol byte, which must make no difference to the
      // cutting.
      Bytes m = Msg(static_cast<uint8_t>(i), payload, static_cast<uint8_t>(i % 7 ? 245 : 1));
      stream.insert(stream.end(), m.begin(), m.end());
    }
    StreamCutter linear;
    reference::QuadraticCutter quad;
    std::vector<Bytes> a, b;
    size_t off = 0;
    while (off < stream.size()) {
      size_t n = std::min<size_t>(std::uniform_int_distribution<size_t>(1, 30000)(rng), stream.size() - off);
      // Both cutters get the same bytes in the same portions, so any difference comes from the
      // cutting itself.
      std::memcpy(linear.ReadTarget(), stream.data() + off, n);
      std::memcpy(quad.ReadTarget(), stream.data() + off, n);
      off += n;
      ASSERT_EQ(linear.Feed(static_cast<int32_t>(n), [&](const uint8_t* m, int32_t l) { a.emplace_back(m, m + l); }),
                StreamCutter::Result::Ok);
      ASSERT_TRUE(quad.Feed(static_cast<int32_t>(n), [&](const uint8_t* m, int32_t l) { b.emplace_back(m, m + l); }));
      // Comparing after every read also catches a cutter that delivers a complete message one read
      // late, which the final comparison would miss.
      ASSERT_EQ(a.size(), b.size()) << "round " << round;
    }
    ASSERT_EQ(a, b) << "round " << round;
    // Guards against both cutters losing the same messages.
    ASSERT_EQ(a.size(), static_cast<size_t>(count));
  }
}

}  // namespace
