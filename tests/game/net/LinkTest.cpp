// The link's queue between the reader and the main thread: many reads and takes, the end of a
// connection by writes that could not go out, and connects that never hold the caller.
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

// Opens LINK to PORT, polling the connect as the frames do.
bool OpenPolled(Link& link, int port) {
  link.BeginOpen("127.0.0.1", port, 2000);
  std::string err;
  for (int i = 0; i < 3000; ++i) {
    switch (link.PollOpen(&err)) {
      case Link::OpenState::Connected:
        return true;
      case Link::OpenState::Failed:
      case Link::OpenState::Idle:
        ADD_FAILURE() << err;
        return false;
      case Link::OpenState::Pending:
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return false;
}

// Writes that the peer never reads pile up behind the system's buffers; when the queued bytes
// have found no room for the write time-out, the connection ends as a close would: the next take
// reports the end once, after the messages that arrived before it, and tells the owner why.
TEST(Link, StalledWritesEndTheConnectionAfterTheQueuedMessages) {
  testpeer::Listener listener;
  std::vector<std::string> errors;
  Link::Hooks hooks;
  hooks.writeError = [&](const std::string& e) { errors.push_back(e); };
  Link link(hooks, StreamCutter::kDefaultRate);
  link.SetWriteTimeout(200);
  ASSERT_TRUE(OpenPolled(link, listener.port()));
  testpeer::Conn peer = listener.Accept();
  ASSERT_TRUE(peer.ok());
  EXPECT_FALSE(link.Take().readerStopped) << "an idle, open connection has not ended";
  Bytes hello = Msg(3, 2);
  ASSERT_TRUE(peer.Send(hello));
  for (int i = 0; i < 300 && link.Pending() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  // The peer reads nothing: every send is taken at once, until the queue behind the system's
  // buffers holds some; then nothing moves.
  std::string err;
  for (int i = 0; i < 1024 && link.QueuedBytes() == 0; ++i) ASSERT_TRUE(link.Send(Bytes(64 * 1024, 2), &err)) << i << ": " << err;
  ASSERT_GT(link.QueuedBytes(), 0u);
  EXPECT_TRUE(errors.empty());
  const Link::Batch* b = nullptr;
  for (int i = 0; i < 400; ++i) {
    b = &link.Take();
    if (b->readerStopped || !b->messages.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The hello may be taken in the same batch as the end or just before it.
  bool sawHello = b->messages.size() == 1 && Bytes(b->messages[0].begin(), b->messages[0].end()) == hello;
  ASSERT_TRUE(sawHello);
  bool ended = b->readerStopped;
  for (int i = 0; i < 400 && !ended; ++i) {
    ended = link.Take().readerStopped;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(ended);
  EXPECT_EQ(errors, (std::vector<std::string>{"write timed out"}));
  EXPECT_FALSE(link.Take().readerStopped) << "the end is reported once";
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_FALSE(link.Connected());
  EXPECT_FALSE(link.Send(Bytes{1}, &err));
  link.Close();
}

// Closing a link whose connect the peer never completes neither waits for the time-out nor
// leaves the connect behind.
TEST(Link, CloseAbandonsAPendingConnectAtOnce) {
  testpeer::FullBacklog full;
  Link link(Link::Hooks{}, StreamCutter::kDefaultRate);
  link.BeginOpen("127.0.0.1", full.port(), 2000);
  EXPECT_TRUE(link.Opening());
  EXPECT_EQ(link.PollOpen(nullptr), Link::OpenState::Pending);
  auto t0 = std::chrono::steady_clock::now();
  link.Close();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
  EXPECT_FALSE(link.Opening());
  EXPECT_EQ(link.PollOpen(nullptr), Link::OpenState::Idle);
}

}  // namespace
