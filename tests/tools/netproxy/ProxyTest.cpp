// The bad network of the tests: a link schedule keeps a stream's order, its delay, jitter,
// bandwidth and stalls, and repeats itself from its seed; the proxy carries bytes both ways
// intact, each direction with its own delay, and closes what the other side closed.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/LoopbackPeer.h"
#include "tools/netproxy/Proxy.h"

using netproxy::LinkSchedule;
using netproxy::LinkShape;

TEST(LinkSchedule, KeepsOrderDelayBandwidthAndStallsAndRepeatsFromItsSeed) {
  struct Case {
    const char* name;
    LinkShape shape;
    double minGap, maxGap;  // of two chunks written 10 ms apart, at their arrival
    double stalledShare;    // of the chunks held back by a stall, about
  };
  const Case cases[] = {
      {"delay", {0.08}, 0.01, 0.01, 0},
      {"jitter", {0.08, 0.03}, 0.0, 0.07, 0},
      {"bandwidth", {0.0, 0, 1000}, 0.05, 0.05, 0},  // 50 bytes at 1000 a second
      {"stalls", {0.08, 0, 0, 0.02, 0.02, 0.2, 0.4}, 0.0, 10.0, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkSchedule a(c.shape, 5), b(c.shape, 5);
    double last = 0;
    int stalled = 0;
    const int n = 2000;
    for (int i = 0; i < n; ++i) {
      const double sent = 0.01 * i;
      const double at = a.Deliver(sent, 50);
      ASSERT_EQ(at, b.Deliver(sent, 50)) << "the same seed, the same schedule";
      ASSERT_GE(at, sent + c.shape.delay - c.shape.jitter - 1e-9) << "never before its delay";
      if (i > 0) {
        EXPECT_GE(at - last, c.minGap - 1e-9) << "in order, and no faster than the bandwidth";
      }
      if (i > 0 && c.shape.bytesPerSecond == 0) {
        EXPECT_LE(at - last, c.maxGap + 1e-9);
      }
      stalled += at > sent + c.shape.delay + c.shape.jitter + 1e-9 && c.shape.bytesPerSecond == 0 ? 1 : 0;
      last = at;
    }
    EXPECT_NEAR(static_cast<double>(stalled) / n, c.stalledShare, 0.1);
  }
}

TEST(NetProxy, CarriesBothWaysIntactEachWithItsDelayAndPassesTheClose) {
  testpeer::Listener server;
  netproxy::ProxyConfig cfg;
  cfg.targetPort = server.port();
  cfg.up.delay = 0.05;
  cfg.down.delay = 0.15;
  netproxy::Proxy proxy(cfg);
  ASSERT_GT(proxy.port(), 0);
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = testpeer::Loopback(proxy.port());
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  testpeer::Conn client(fd);
  testpeer::Conn far = server.Accept();
  ASSERT_TRUE(far.ok());
  testpeer::Bytes up(100000), down(3000);
  for (size_t i = 0; i < up.size(); ++i) up[i] = static_cast<uint8_t>(i * 7);
  for (size_t i = 0; i < down.size(); ++i) down[i] = static_cast<uint8_t>(i * 13);
  using Clock = std::chrono::steady_clock;
  auto t0 = Clock::now();
  ASSERT_TRUE(client.Send(up));
  EXPECT_EQ(far.Recv(up.size()), up);
  const double upTook = std::chrono::duration<double>(Clock::now() - t0).count();
  t0 = Clock::now();
  ASSERT_TRUE(far.Send(down));
  EXPECT_EQ(client.Recv(down.size()), down);
  const double downTook = std::chrono::duration<double>(Clock::now() - t0).count();
  EXPECT_GE(upTook, 0.05);
  EXPECT_GE(downTook, 0.15);
  far.Close();
  EXPECT_TRUE(client.SeesClose()) << "the server's close reaches the client";
}
