// The match view in the running client, drawn for real (SDL's offscreen driver, Mesa's software
// GL): the real client in a match of the real devserver (map4, no bots), with the overdraw view
// turned on from the console, counts the fragments its renderer shades for the match's scene and
// logs their mean once a second: about one per pixel, the sky and the walls included.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/e2e/ClientRun.h"
#include "tests/e2e/ScriptedPlayer.h"

namespace {

struct MatchView : e2e::DevserverTest {};

}  // namespace

TEST_F(MatchView, TheOverdrawViewCountsTheFragmentsOfTheMatchScene) {
  ASSERT_TRUE(server.Start(std::string(VOLTRANE_BIN_DIR) + "/voltrane-devserver",
                           {"--maps", "map4", "--bots", "0", "--data", (dir / "data").string(), "--seconds", "90"}));
  const std::string token = "e2e-token-overdraw-0123456789";
  e2e::Scripted first;
  first.SignIn(server.master, token);
  ASSERT_FALSE(HasFatalFailure());
  first.Join(server.games[0], 0);
  ASSERT_FALSE(HasFatalFailure());
  client.StartWindowed(server, token, 60,
                       {"--set", "game.host=127.0.0.1", "--set", "game.port=" + std::to_string(server.games[0]),
                        "--exec", "overdraw 1"});
  ASSERT_TRUE(client.WaitFor("HUD - shown", 30)) << client.Log() << server.Log();
  // The second figure logged after the match came up is one of the match's frames.
  const std::string said = "Renderer - overdraw ";
  std::string log;
  size_t at = std::string::npos;
  for (int wait = 0; wait < 100 && at == std::string::npos; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    log = client.Log();
    size_t once = log.find(said, log.find("HUD - shown"));
    if (once != std::string::npos) at = log.find(said, once + 1);
  }
  ASSERT_NE(at, std::string::npos) << log;
  double perPixel = 0;
  ASSERT_EQ(std::sscanf(log.c_str() + at + said.size(), "%lf fragments per pixel", &perPixel), 1) << log.substr(at, 80);
  EXPECT_GE(perPixel, 0.95) << "every pixel of the scene shaded at least once";
  EXPECT_LE(perPixel, 1.6) << "and about once";
}
