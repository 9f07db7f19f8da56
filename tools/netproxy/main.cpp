// voltrane-netproxy: a bad network between a client and a server on this machine, for tests and
// runs by hand. It listens on 127.0.0.1, carries every connection to the target port and delays
// each direction (delay with jitter, bandwidth, stalls), seeded so that a run can be repeated.
#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <thread>

#include "engine/core/CommandLine.h"
#include "tools/netproxy/Proxy.h"

namespace {
// The handler only stores to this flag, as little else is allowed inside a signal handler; the
// loop at the end of main polls it.
volatile std::sig_atomic_t stop = 0;
void OnSignal(int) { stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  netproxy::ProxyConfig cfg;
  // A negative upDelay or upJitter means the option was not given, and the shared value is used
  // instead.
  double delay = 0, jitter = 0, upDelay = -1, upJitter = -1, kbps = 0, stallChance = 0, stallEvery = 20,
         stallMin = 200, stallMax = 400, seconds = 0;
  CLI::App app{"A delaying TCP proxy on loopback: per-direction delay with jitter, a bandwidth and stalls"};
  engine::AddVersionFlag(app, "voltrane-netproxy");
  const CLI::Validator ms = engine::NotNegative();
  app.add_option("--port", cfg.listenPort, "port to listen on (0: a free one, printed)")->check(CLI::Range(0, 65535));
  app.add_option("--to", cfg.targetPort, "port on 127.0.0.1 to carry connections to")->required()->check(CLI::Range(1, 65535));
  app.add_option("--delay", delay, "milliseconds one way, both directions")->check(ms);
  app.add_option("--jitter", jitter, "milliseconds either side of the delay")->check(ms);
  app.add_option("--up-delay", upDelay, "milliseconds from client to server (default: --delay)")->check(ms);
  app.add_option("--up-jitter", upJitter, "jitter from client to server (default: --jitter)")->check(ms);
  app.add_option("--kbps", kbps, "kilobytes a second each way (0: no limit)")->check(ms);
  app.add_option("--stall-chance", stallChance, "percent chance of a stall in each --stall-every")->check(CLI::Range(0.0, 100.0));
  app.add_option("--stall-every", stallEvery, "milliseconds")->check(CLI::PositiveNumber);
  app.add_option("--stall-min", stallMin, "shortest stall, milliseconds")->check(ms);
  app.add_option("--stall-max", stallMax, "longest stall, milliseconds")->check(ms);
  app.add_option("--seed", cfg.seed, "seed of the delays and stalls");
  app.add_option("--seconds", seconds, "stop after this long (0: at a signal)")->check(ms);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
    return engine::RefuseCommandLine("voltrane-netproxy", e.what());
  }
  // Checked after parsing because it compares two options, while each validator above sees one
  // value; equal bounds pass.
  if (stallMax < stallMin) return engine::RefuseCommandLine("voltrane-netproxy", "--stall-max: below --stall-min");
  // Turns milliseconds into seconds, percent into a fraction and kilobytes of 1000 bytes into
  // bytes: --delay 40 gives 0.04, --kbps 500 gives 500000. It reads the options by reference, so
  // call it only after parsing.
  auto shape = [&](double d, double j) {
    netproxy::LinkShape s;
    s.delay = d / 1000.0;
    s.jitter = j / 1000.0;
    s.bytesPerSecond = kbps * 1000.0;
    s.stallChance = stallChance / 100.0;
    s.stallEvery = stallEvery / 1000.0;
    s.stallMin = stallMin / 1000.0;
    s.stallMax = stallMax / 1000.0;
    return s;
  };
  cfg.down = shape(delay, jitter);
  // Delay and jitter fall back separately: --delay 40 --up-delay 10 gives 0.04 down and 0.01 up,
  // with --jitter still applied to both. An explicit 0 counts as given.
  cfg.up = shape(upDelay >= 0 ? upDelay : delay, upJitter >= 0 ? upJitter : jitter);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  netproxy::Proxy proxy(cfg, [](const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  });
  if (proxy.port() == 0) {
    std::fprintf(stderr, "voltrane-netproxy: cannot listen on port %d\n", cfg.listenPort);
    return 1;
  }
  // With --port 0 this is the only place the chosen port is told; the flush gets it to a reader on
  // a pipe at once.
  std::printf("NETPROXY_PORT %d\n", proxy.port());
  std::fflush(stdout);
  // Time is counted in nominal 50 ms steps, not read from a clock: --seconds 0.12 sleeps three
  // times, at least 150 ms. A signal is noticed at the next step.
  for (double t = 0; !stop && (seconds == 0 || t < seconds); t += 0.05)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return 0;
}
