// The link's queue between the reader and the main thread: many reads and takes, and the end of a
// connection by a write that could not go out.
#include "game/net/Link.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "tests/support/LoopbackPeer.h"

using testpeer::Bytes;

namespace {

Bytes Msg(uint8_t id, size_t payload) {
  Bytes m(4 + payload);
  m[0] = 245;
  m[1] = id;
  m[2] = static_cast<uint8_t>(m.size());
  m[3] = static_cast<uint8_t>(m.size() >> 8);
  for (size_t i = 0; i < payload; ++i) m[4 + i] = static_cast<uint8_t>(id * 7 + i);
  return m;
}

// Messages cut from reads of random sizes, with messages added directly between them and takes at
// random points, reach the main thread in arrival order, each exactly once and intact, however
// many reads a frame's batch holds and however often its room is recycled.
TEST(Link, ReadsAndTakesKeepArrivalOrderWithRecycledRoom) {
  std::mt19937 rng(7);
  for (int round = 0; round < 50; ++round) {
    Link link(Link::Hooks{}, StreamCutter::kDefaultRate);
    std::vector<Bytes> sent, got;
    Bytes stream;
    int count = std::uniform_int_distribution<int>(1, 600)(rng);
    for (int i = 0; i < count; ++i) {
      size_t payload = std::uniform_int_distribution<int>(0, 19)(rng) == 0 ? std::uniform_int_distribution<size_t>(0, 9000)(rng)
                                                                              : std::uniform_int_distribution<size_t>(0, 40)(rng);
      sent.push_back(Msg(static_cast<uint8_t>(i), payload));
    }
    // The order of arrival: the stream's messages, with every fifth one added directly instead
    // (between the reads that carry its neighbours).
    std::vector<Bytes> arrival;
    size_t off = 0;
    auto take = [&] {
      for (std::span<const uint8_t> m : link.Take().messages) got.emplace_back(m.begin(), m.end());
    };
    // The stream read on to its end in reads of random sizes, with takes now and then between them.
    auto readOn = [&] {
      while (off < stream.size()) {
        size_t n = std::min<size_t>(std::uniform_int_distribution<size_t>(1, 30000)(rng), stream.size() - off);
        std::memcpy(link.ReadTarget(), stream.data() + off, n);
        off += n;
        if (link.Deliver(static_cast<int32_t>(n)) != StreamCutter::Result::Ok) return false;
        if (std::uniform_int_distribution<int>(0, 3)(rng) == 0) take();
      }
      return true;
    };
    for (size_t i = 0; i < sent.size(); ++i) {
      if (i % 5 == 4) {
        // Everything before it must be read first.
        ASSERT_TRUE(readOn());
        link.AddMsg(sent[i].data(), static_cast<int32_t>(sent[i].size()));
      } else {
        stream.insert(stream.end(), sent[i].begin(), sent[i].end());
      }
      arrival.push_back(sent[i]);
    }
    ASSERT_TRUE(readOn());
    EXPECT_EQ(link.Pending(), arrival.size() - got.size());
    take();
    ASSERT_EQ(got.size(), arrival.size()) << "round " << round;
    ASSERT_EQ(got, arrival) << "round " << round;
    EXPECT_TRUE(link.Take().messages.empty()) << "a take empties the queue";
  }
}

// A write that finds no room before its time-out ends the connection as a close would: the next
// take reports the end, after the messages that arrived before it.
TEST(Link, TimedOutWriteEndsTheConnectionAfterTheQueuedMessages) {
  testpeer::Listener listener;
  Link link(Link::Hooks{}, StreamCutter::kDefaultRate);
  link.SetWriteTimeout(200);
  std::string err;
  ASSERT_TRUE(link.Open("127.0.0.1", listener.port(), 2000, &err)) << err;
  testpeer::Conn peer = listener.Accept();
  ASSERT_TRUE(peer.ok());
  EXPECT_FALSE(link.Take().readerStopped) << "an idle, open connection has not ended";
  Bytes hello = Msg(3, 2);
  ASSERT_TRUE(peer.Send(hello));
  for (int i = 0; i < 300 && link.Pending() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  ASSERT_TRUE(link.Send(Bytes(1u << 20, 1), &err)) << "room for a first megabyte: " << err;
  // The peer reads nothing: the buffers fill and a later write times out.
  bool failed = false;
  for (int i = 0; i < 200 && !failed; ++i) failed = !link.Send(Bytes(1u << 20, 2), &err);
  ASSERT_TRUE(failed);
  EXPECT_EQ(err, "write timed out");
  const Link::Batch& b = link.Take();
  EXPECT_TRUE(b.readerStopped);
  ASSERT_EQ(b.messages.size(), 1u) << "the message that came before the end is still there";
  EXPECT_EQ(Bytes(b.messages[0].begin(), b.messages[0].end()), hello);
  EXPECT_FALSE(link.Connected());
  link.Close();
}

}  // namespace
