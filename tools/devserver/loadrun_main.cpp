// voltrane-loadrun: starts the devserver (humans only, one game server for each full match, its
// connection cap and this process's descriptor limit raised to what the clients need) and runs
// many scripted clients against it for a while, then reports errors and the server's CPU time and
// memory. Run by hand, never in CI.
#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/CommandLine.h"
#include "tools/devserver/Load.h"
#include "tools/devserver/MatchMaker.h"
#include "tools/devserver/ScriptClient.h"

namespace {

// User plus system CPU seconds of PID so far.
double CpuSeconds(pid_t pid) {
  // The second field of this file is the program name in parentheses, which may itself hold spaces
  // or brackets. Parsing therefore starts after the last closing bracket, not at the first space.
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(f)), {});
  auto close = all.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream in(all.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  // The counter follows the kernel's own field numbers. The text after the bracket begins at field
  // 3, and fields 14 and 15 are user and system time in clock ticks. At 100 ticks a second, 250
  // ticks make 2.5 seconds.
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A number of kB of /proc/PID/status (VmRSS, VmHWM), or -1.
long StatusKiB(pid_t pid, const std::string& key) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(key + ":", 0) == 0) return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
  return -1;
}

// Raises this process's soft limit of open descriptors to at least NEED (the devserver it starts
// inherits it), up to the hard limit, which only a privileged user may raise; false with the
// reason in WHY when NEED cannot be had.
bool RaiseDescriptorLimit(rlim_t need, std::string* why) {
  rlimit l{};
  if (::getrlimit(RLIMIT_NOFILE, &l) != 0) return *why = std::strerror(errno), false;
  if (l.rlim_cur >= need) return true;
  rlimit want = l;
  want.rlim_cur = need;
  if (want.rlim_max != RLIM_INFINITY && want.rlim_max < need) want.rlim_max = need;
  if (::setrlimit(RLIMIT_NOFILE, &want) == 0) return true;
  *why = fmt::format("{} open descriptors are needed and the hard limit is {} ({}); raise it with ulimit -Hn", need,
                     l.rlim_max, std::strerror(errno));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  devserver::load::Options o;
  int servers = 0;
  std::string data = (std::filesystem::temp_directory_path() / ("vt-loadrun-" + std::to_string(::getpid()))).string();
  std::string binary = (std::filesystem::canonical("/proc/self/exe").parent_path() / "voltrane-devserver").string();
  CLI::App app{"voltrane-loadrun: scripted clients against a devserver on loopback"};
  engine::AddVersionFlag(app, "voltrane-loadrun");
  app.add_option("--clients", o.clients, "number of scripted clients, each from a loopback address of its own")
      ->capture_default_str()
      ->check(CLI::Range(1, devserver::load::kMaxClients));
  app.add_option("--seconds", o.seconds, "seconds of play once every client is in a match")
      ->capture_default_str()
      ->check(CLI::Range(0.0, 3600.0));
  app.add_option("--queue", o.queue, "play queue the clients join (0 5x5, 1 3x3, 2 1x1)")
      ->capture_default_str()
      ->check(CLI::Range(0, devserver::MatchMaker::kQueues - 1));
  app.add_option("--game-servers", servers, "game servers of the devserver (0: one for each match the clients fill)")
      ->capture_default_str()
      ->check(CLI::NonNegativeNumber);
  app.add_option("--devserver", binary, "the devserver binary")->capture_default_str();
  CLI11_PARSE(app, argc, argv);

  // Humans only, so every match is full: a match's seats for every client, one game server each.
  const int seats = devserver::MatchMaker::kMatchSize[static_cast<size_t>(o.queue)];
  if (servers == 0) servers = (o.clients + seats - 1) / seats;
  // Each client holds a master and a game connection, at both ends; some room for the listening
  // ports, the account store, the logs and the pipes.
  std::string why;
  if (!RaiseDescriptorLimit(static_cast<rlim_t>(2 * o.clients + servers + 256), &why)) {
    fmt::print(stderr, "voltrane-loadrun: {}\n", why);
    return 1;
  }
  devserver::script::Server server;
  if (!server.Start(binary, {"--data", data, "--game-servers", std::to_string(servers), "--bots", "0", "--max-connections",
                             std::to_string(o.clients + 16), "--maps", "map2", "--seconds",
                             std::to_string(static_cast<int>(o.seconds) + 180)})) {
    fmt::print(stderr, "voltrane-loadrun: the devserver did not start\n");
    return 1;
  }
  o.masterPort = server.master;
  const long idleKiB = StatusKiB(server.pid(), "VmRSS");
  const double cpu0 = CpuSeconds(server.pid());
  const auto t0 = std::chrono::steady_clock::now();
  double cpuPlay0 = 0;
  auto tPlay0 = t0;
  o.allPlaying = [&] {
    cpuPlay0 = CpuSeconds(server.pid());
    tPlay0 = std::chrono::steady_clock::now();
  };
  devserver::load::Report r = devserver::load::Run(o);
  const auto t1 = std::chrono::steady_clock::now();
  const double wall = std::chrono::duration<double>(t1 - t0).count();
  const double cpu = CpuSeconds(server.pid()) - cpu0;
  const double playWall = std::chrono::duration<double>(t1 - tPlay0).count();
  const double playCpu = cpuPlay0 > 0 ? CpuSeconds(server.pid()) - cpuPlay0 : 0;
  const long rssKiB = StatusKiB(server.pid(), "VmRSS"), hwmKiB = StatusKiB(server.pid(), "VmHWM");
  const std::string log = server.Log();
  server.Stop();
  std::filesystem::remove_all(data);
  fmt::print("clients {} over {} game servers  signed in {}  in a match {}  closed early {}\n", o.clients, servers,
             r.signedIn, r.inMatch, r.closedEarly);
  fmt::print("messages sent {}  received {}  over {:.1f} s\n", r.messagesOut, r.messagesIn, wall);
  fmt::print("devserver CPU {:.2f} s ({:.1f}% of one core) over the whole run\n", cpu, 100.0 * cpu / wall);
  if (cpuPlay0 > 0 && playWall > 0)
    fmt::print("devserver CPU while everyone plays {:.2f} s over {:.1f} s: {:.1f}% of one core, {:.3f}% per client\n",
               playCpu, playWall, 100.0 * playCpu / playWall, 100.0 * playCpu / playWall / o.clients);
  fmt::print("devserver memory: {} kB idle, {} kB now, {} kB peak: {:.1f} kB per client over idle\n", idleKiB, rssKiB,
             hwmKiB, static_cast<double>(hwmKiB - idleKiB) / o.clients);
  size_t drops = 0;
  for (size_t at = log.find("closing"); at != std::string::npos; at = log.find("closing", at + 1)) ++drops;
  fmt::print("connections the devserver closed: {}\n", drops);
  for (const auto& e : r.errors) fmt::print("error: {}\n", e);
  return r.errors.empty() ? 0 : 1;
}
