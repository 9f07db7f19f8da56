// The dial guard every test runs under (tests/support/DialGuard.cpp): it is in place, it refuses
// and notes a connect or a bind on each default port, and it sees the real client fall back to
// each of its defaults, so the suite's last test (no_default_port) can fail for a test that leans
// on one. Each case here notes into a file of its own, not the suite's record.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/e2e/ClientRun.h"
#include "tests/support/HttpPeer.h"

namespace {

struct DefaultPort : ::testing::Test {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("vt-dial-" + std::to_string(::getpid()) + "-" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::path record = dir / "dials.txt";

  void SetUp() override {
    ASSERT_NE(::dlsym(RTLD_DEFAULT, "voltrane_dial_guard"), nullptr)
        << "the dial guard is not preloaded: run the tests through ctest";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ::setenv("VOLTRANE_DIAL_RECORD", record.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("VOLTRANE_DIAL_RECORD");
    std::filesystem::remove_all(dir);
  }
  std::string Notes() const { return e2e::ReadFile(record); }
};

sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

}  // namespace

TEST_F(DefaultPort, EachIsRefusedAndNotedWithTheTestThatAsked) {
  for (int port : {8882, 25000, 8443, 8080}) {
    SCOPED_TRACE(port);
    sockaddr_in a = Loopback(port);
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    errno = 0;
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), -1);
    EXPECT_EQ(errno, ECONNREFUSED);
    ::close(fd);
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    errno = 0;
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), -1);
    EXPECT_EQ(errno, EADDRINUSE);
    ::close(fd);
    const std::string p = " port " + std::to_string(port) + " ";
    EXPECT_EQ(e2e::LinesWith(Notes(), "connect 127.0.0.1" + p).size(), 1u) << Notes();
    EXPECT_EQ(e2e::LinesWith(Notes(), "bind 127.0.0.1" + p).size(), 1u) << Notes();
  }
  EXPECT_EQ(e2e::LinesWith(Notes(), "EachIsRefusedAndNotedWithTheTestThatAsked").size(), 8u) << Notes();
}

TEST_F(DefaultPort, OtherPortsPassUntouched) {
  // A free port binds; a closed one refuses on its own, and neither is noted.
  sockaddr_in a = Loopback(0);
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::close(fd);
  a = Loopback(testing_support::ClosedPort());
  fd = ::socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), -1);
  ::close(fd);
  EXPECT_EQ(Notes(), "");
}

// The client with nothing set dials the master port at start; the console's dc and dc2 the game
// port; a start-up download the content host's HTTPS port. The guard hears each from the child.
TEST_F(DefaultPort, TheClientsFallbacksAreHeard) {
  const std::string closed = std::to_string(testing_support::ClosedPort());
  struct Case {
    std::string args, dial;
  } cases[] = {
      {"--seconds 2", "connect 127.0.0.1 port 8882 "},
      {"--seconds 2 --set master.port=" + closed + " --exec dc", "connect 127.0.0.1 port 25000 "},
      {"--seconds 2 --set master.port=" + closed + " --exec dc2", "connect 127.0.0.1 port 25000 "},
      {"--seconds 3 --set master.port=" + closed + " --set content.builtin=0", "connect 127.0.0.1 port 8443 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::filesystem::remove(record);
    const std::string cmd = "timeout 60 '" + std::string(VOLTRANE_BIN_DIR) + "/voltrane' --headless" +
                            " --set prefs.file='" + (dir / "prefs").string() + "' " + c.args + " >/dev/null 2>&1";
    std::system(cmd.c_str());
    const std::string notes = Notes();
    EXPECT_FALSE(e2e::LinesWith(notes, c.dial).empty()) << notes;
    EXPECT_FALSE(e2e::LinesWith(notes, "TheClientsFallbacksAreHeard").empty()) << notes;
  }
}
