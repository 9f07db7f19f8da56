// voltrane-loadrun: starts the devserver and runs many scripted clients against it for a while,
// then reports errors and the server's CPU time and memory. Run by hand, never in CI.
#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/CommandLine.h"
#include "tools/devserver/Load.h"
#include "tools/devserver/ScriptClient.h"

namespace {

// User plus system CPU seconds of PID so far.
double CpuSeconds(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(f)), {});
  auto close = all.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream in(all.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string Status(pid_t pid, const std::string& key) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(key + ":", 0) == 0) return line.substr(key.size() + 1);
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  devserver::load::Options o;
  int servers = 6;
  std::string data = (std::filesystem::temp_directory_path() / ("vt-loadrun-" + std::to_string(::getpid()))).string();
  std::string binary = (std::filesystem::canonical("/proc/self/exe").parent_path() / "voltrane-devserver").string();
  CLI::App app{"voltrane-loadrun: scripted clients against a devserver on loopback"};
  engine::AddVersionFlag(app, "voltrane-loadrun");
  app.add_option("--clients", o.clients, "number of scripted clients")->capture_default_str();
  app.add_option("--seconds", o.seconds, "seconds of play once every client is in a match")->capture_default_str();
  app.add_option("--queue", o.queue, "play queue the clients join (0 5x5, 1 3x3, 2 1x1)")->capture_default_str();
  app.add_option("--game-servers", servers, "game servers of the devserver")->capture_default_str();
  app.add_option("--devserver", binary, "the devserver binary")->capture_default_str();
  CLI11_PARSE(app, argc, argv);

  devserver::script::Server server;
  if (!server.Start(binary, {"--data", data, "--game-servers", std::to_string(servers), "--queue-wait", "5",
                             "--maps", "map2", "--seconds", std::to_string(static_cast<int>(o.seconds) + 180)})) {
    fmt::print(stderr, "voltrane-loadrun: the devserver did not start\n");
    return 1;
  }
  o.masterPort = server.master;
  const double cpu0 = CpuSeconds(server.pid());
  const auto t0 = std::chrono::steady_clock::now();
  devserver::load::Report r = devserver::load::Run(o);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double cpu = CpuSeconds(server.pid()) - cpu0;
  const std::string rss = Status(server.pid(), "VmRSS"), hwm = Status(server.pid(), "VmHWM");
  const std::string log = server.Log();
  server.Stop();
  std::filesystem::remove_all(data);
  fmt::print("clients {}  signed in {}  in a match {}  closed early {}\n", o.clients, r.signedIn, r.inMatch, r.closedEarly);
  fmt::print("messages sent {}  received {}  over {:.1f} s\n", r.messagesOut, r.messagesIn, wall);
  fmt::print("devserver CPU {:.2f} s ({:.1f}% of one core)  memory now{}  peak{}\n", cpu, 100.0 * cpu / wall, rss, hwm);
  size_t drops = 0;
  for (size_t at = log.find("closing"); at != std::string::npos; at = log.find("closing", at + 1)) ++drops;
  fmt::print("connections the devserver closed: {}\n", drops);
  for (const auto& e : r.errors) fmt::print("error: {}\n", e);
  return r.errors.empty() ? 0 : 1;
}
