/*
 * Drives scripted clients through sign-in, queueing, joining and play from a single loop, and adds
 * up what happened in a Report. Each client is a small state machine: a pass polls its sockets,
 * takes the reply its step waits for, sends the next request and moves on. A failure ends that one
 * client and leaves a line in the errors, while the rest carry on. The timed play phase starts
 * once no client is still on its way into a match.
 */
#include "tools/devserver/Load.h"

#include <chrono>
#include <cmath>
#include <fmt/format.h>
#include <memory>
#include <thread>

#include "tools/devserver/ScriptClient.h"

namespace devserver::load {
namespace {

namespace gm = gamemsg;
namespace mm = mastermsg;

double Clock() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The order matters: Run compares steps with >= to tell whether the game connection exists, and
// prints the number of a step a client is stuck in.
enum class Step { SignIn, Auth, Profile, Lobby, Join, Play, Done };

struct Bot {
  int n = 0;
  std::string from;  // the loopback address of both its connections
  script::Client master, game;
  Step step = Step::SignIn;
  // since is set once, when the sign-in request goes out, so it times the whole way into the match
  // and not a single step.
  double since = 0, nextPos = 0, nextShot = 0;
  int32_t gid = 0;
  std::string key, name, invKey, upKey;
  int port = 0, slot = -1;
  float angle = 0;
  bool haveInv = false, haveUp = false, spawned = false;
  glm::vec3 base{0.0f};
};

}  // namespace

std::string SourceAddress(int n) { return fmt::format("127.1.{}.{}", n / 250, 1 + n % 250); }

Report Run(const Options& opt) {
  Report r;
  std::vector<std::unique_ptr<Bot>> bots;
  for (int i = 0; i < opt.clients; ++i) {
    auto b = std::make_unique<Bot>();
    b->n = i;
    b->from = SourceAddress(i);
    bots.push_back(std::move(b));
  }
  auto fail = [&](Bot& b, const std::string& what) {
    r.errors.push_back(fmt::format("client {}: {}", b.n, what));
    b.step = Step::Done;
  };
  auto send = [&](script::Client& c, const auto& m) {
    ++r.messagesOut;
    return c.Send(m);
  };
  double playUntil = 0;
  // Bounds the whole run: a minute for getting everyone into a match, on top of the play time.
  const double giveUp = Clock() + 60.0 + opt.seconds;
  while (Clock() < giveUp) {
    const double now = Clock();
    bool allPlaying = true;
    for (auto& bp : bots) {
      Bot& b = *bp;
      // Finished and failed clients are skipped before allPlaying is touched, so one that dropped
      // out does not hold up the play phase for the others.
      if (b.step == Step::Done) continue;
      if (b.step != Step::Play) allPlaying = false;
      b.master.Poll();
      if (b.step >= Step::Join) b.game.Poll();
      // Before SignIn has run there is no connection yet, so an end of stream means something only
      // in the later steps.
      if (b.step != Step::SignIn && b.master.eof()) {
        ++r.closedEarly;
        fail(b, "master closed the connection");
        continue;
      }
      if (b.step != Step::SignIn && now - b.since > 45.0 && b.step != Step::Play) {
        fail(b, fmt::format("stuck in step {}", static_cast<int>(b.step)));
        continue;
      }
      switch (b.step) {
        case Step::SignIn:
          if (!b.master.Connect(opt.masterPort, 2.0, b.from)) {
            fail(b, "no master connection");
            break;
          }
          send(b.master, mm::SendAuthGoogle2{fmt::format("load-client-{}", b.n), ""});
          b.step = Step::Auth;
          b.since = now;
          break;
        case Step::Auth:
          if (auto g = b.master.TakeAs<mm::RecvAuthGoogle>()) {
            send(b.master, mm::SendAuth{g->uid, g->ukey, 100, 0});
            b.step = Step::Profile;
          }
          break;
        case Step::Profile:
          if (auto a = b.master.TakeAs<mm::RecvAuth>()) {
            b.gid = a->gid;
            b.key = a->key;
            b.name = a->name;
          }
          if (auto inv = b.master.TakeAs<mm::RecvInv>()) {
            b.invKey = inv->key;
            b.haveInv = true;
          }
          if (auto up = b.master.TakeAs<mm::RecvUpgrades>()) {
            b.upKey = up->key;
            b.haveUp = true;
          }
          // The three replies may come in different passes, so each leaves its mark in the Bot and
          // the client goes on when the account and both keys are there.
          if (b.gid > 0 && b.haveInv && b.haveUp) {
            ++r.signedIn;
            send(b.master, mm::SendStats{});
            send(b.master, mm::SendPlay{1, opt.queue});
            b.step = Step::Lobby;
          }
          break;
        case Step::Lobby:
          if (auto play = b.master.TakeAs<mm::RecvPlay>()) {
            b.port = play->port;
            if (!b.game.Connect(b.port, 2.0, b.from)) {
              fail(b, "no game-server connection");
              break;
            }
            send(b.game, script::GameAuth(b.gid, b.key, b.name, b.invKey, b.upKey));
            b.step = Step::Join;
          }
          break;
        case Step::Join:
          // The reply is looked for before the end of the stream, so an answer followed at once by
          // a close still counts as joined.
          if (auto a = b.game.TakeAs<gm::RecvAuth>()) {
            b.slot = a->localID;
            send(b.game, gm::SendChangeClass{b.n % 4});
            ++r.inMatch;
            b.step = Step::Play;
          } else if (b.game.eof()) {
            fail(b, "game server refused the authentication");
          }
          break;
        case Step::Play:
          if (b.game.eof()) {
            // A finished match closes the connection: that is the normal end, not an error.
            b.step = Step::Done;
            break;
          }
          while (auto sp = b.game.TakeAs<gm::RecvSpawn>()) {
            if (sp->id != b.slot) continue;
            b.base = {sp->x, sp->y, sp->z};
            b.spawned = true;
          }
          if (b.spawned && now >= b.nextPos) {
            // Small circles around the spawn point: plausible steps, every 100 ms.
            b.nextPos = now + 0.1;
            b.angle += 0.05f;
            // The circle has radius 1 and passes through the spawn point at angle 0. A step of
            // 0.05 radians moves the client about 0.05 units; 57.3 turns radians into degrees.
            send(b.game, gm::SendPos{b.base.x + std::cos(b.angle) - 1.0f, b.base.y, b.base.z + std::sin(b.angle), 0.0f,
                                     b.angle * 57.3f, 4});
          }
          if (now >= b.nextShot) {
            b.nextShot = now + 0.5;
            send(b.game, gm::SendAttack{});  // a shot that hit nothing
          }
          break;
        case Step::Done:
          break;
      }
      // Everything received is counted and dropped, so nothing piles up.
      for (auto& m : b.master.Drain(0)) (void)m, ++r.messagesIn;
      // Before Play the game messages stay queued, because draining them in Join could throw away
      // the RecvAuth that step waits for.
      if (b.step == Step::Play) r.messagesIn += static_cast<long>(b.game.Drain(0).size());
    }
    // playUntil doubles as the flag for the play phase: 0 means not begun, which keeps the
    // callback to a single call.
    if (allPlaying && playUntil == 0) {
      if (opt.allPlaying) opt.allPlaying();
      playUntil = Clock() + opt.seconds;
    }
    if (playUntil > 0 && now >= playUntil) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (playUntil == 0) r.errors.push_back("not every client reached a match in time");
  return r;
}

}  // namespace devserver::load
