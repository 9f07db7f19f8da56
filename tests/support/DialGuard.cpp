// Preloaded into every test process and everything it starts (CTest sets LD_PRELOAD): a TCP
// connect to, or a bind of, one of the ports the client and the devserver use when nothing else
// is set is refused before it reaches the network, and noted as one line in dials.txt beside the
// guard's own library (or in the file VOLTRANE_DIAL_RECORD names): the call, the address, the
// process and the test that started it. The suite's last test fails when that file holds
// anything, so a test that leans on a default port fails on every machine instead of depending
// on what else listens there.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The master server, the game server, the content host over HTTPS and over plain HTTP.
constexpr unsigned kDefaultPorts[] = {8882, 25000, 8443, 8080};

// The port of A when it is an IPv4 or IPv6 address, else 0.
unsigned PortOf(const sockaddr* a, socklen_t n, char* text, size_t size) {
  if (!a) return 0;
  if (a->sa_family == AF_INET && n >= sizeof(sockaddr_in)) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(a);
    ::inet_ntop(AF_INET, &in->sin_addr, text, static_cast<socklen_t>(size));
    return ntohs(in->sin_port);
  }
  if (a->sa_family == AF_INET6 && n >= sizeof(sockaddr_in6)) {
    const auto* in = reinterpret_cast<const sockaddr_in6*>(a);
    ::inet_ntop(AF_INET6, &in->sin6_addr, text, static_cast<socklen_t>(size));
    return ntohs(in->sin6_port);
  }
  return 0;
}

// The command line of process PID (arguments joined by spaces, cut at SIZE - 1), and its parent.
pid_t CommandLine(pid_t pid, char* out, size_t size) {
  out[0] = '\0';
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/cmdline", static_cast<int>(pid));
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  ssize_t n = ::read(fd, out, size - 1);
  ::close(fd);
  if (n <= 0) n = 0;
  out[n] = '\0';
  for (ssize_t i = 0; i + 1 < n; ++i)
    if (out[i] == '\0') out[i] = ' ';
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  char stat[512];
  fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  n = ::read(fd, stat, sizeof stat - 1);
  ::close(fd);
  if (n <= 0) return 0;
  stat[n] = '\0';
  // "pid (name) state ppid ...": the name may hold spaces and parentheses, the last ')' ends it.
  const char* close = std::strrchr(stat, ')');
  int ppid = 0;
  if (!close || std::sscanf(close + 1, " %*c %d", &ppid) != 1) return 0;
  return ppid;
}

// True (and noted) when CALL of A names a default port.
bool Refused(const char* call, const sockaddr* a, socklen_t n) {
  char host[INET6_ADDRSTRLEN] = "?";
  const unsigned port = PortOf(a, n, host, sizeof host);
  bool listed = false;
  for (unsigned p : kDefaultPorts) listed = listed || p == port;
  if (!listed) return false;
  const int saved = errno;
  char self[300], test[300] = "";
  pid_t up = CommandLine(::getpid(), self, sizeof self);
  // The test is the nearest process (this one or an ancestor) that gtest runs one test in.
  if (std::strstr(self, "--gtest_filter=")) std::snprintf(test, sizeof test, "%s", self);
  for (int depth = 0; depth < 8 && up > 1 && !test[0]; ++depth) {
    char line[300];
    pid_t next = CommandLine(up, line, sizeof line);
    if (std::strstr(line, "--gtest_filter=")) std::snprintf(test, sizeof test, "%s", line);
    up = next;
  }
  char record[4096];
  if (const char* r = std::getenv("VOLTRANE_DIAL_RECORD"); r && *r) {
    std::snprintf(record, sizeof record, "%s", r);
  } else {
    Dl_info lib{};
    const char* at = ::dladdr(reinterpret_cast<void*>(&Refused), &lib) ? std::strrchr(lib.dli_fname, '/') : nullptr;
    const int folder = at ? static_cast<int>(at - lib.dli_fname) : -1;
    if (folder >= 0) std::snprintf(record, sizeof record, "%.*s/dials.txt", folder, lib.dli_fname);
    else record[0] = '\0';
  }
  if (record[0]) {
    char note[1024];
    int len = std::snprintf(note, sizeof note, "%s %s port %u by [%s] in [%s]\n", call, host, port, self,
                            test[0] ? test : "no test");
    if (len > static_cast<int>(sizeof note) - 1) len = static_cast<int>(sizeof note) - 1, note[len - 1] = '\n';
    int fd = ::open(record, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
      // One write of one line: appends of concurrent test processes do not interleave.
      ssize_t ignored = ::write(fd, note, static_cast<size_t>(len));
      (void)ignored;
      ::close(fd);
    }
  }
  errno = saved;
  return true;
}

using SocketCall = int (*)(int, const sockaddr*, socklen_t);

// CALL of FD with A through the C library's own NEXT, unless A names a default port: then it is
// refused with ERR and noted.
int Guarded(const char* call, SocketCall next, int err, int fd, const sockaddr* a, socklen_t n) {
  if (Refused(call, a, n)) {
    errno = err;
    return -1;
  }
  return next(fd, a, n);
}

SocketCall Next(const char* name) { return reinterpret_cast<SocketCall>(::dlsym(RTLD_NEXT, name)); }

}  // namespace

extern "C" {

// Looked up by the guard's own test to know that the guard is in place.
__attribute__((visibility("default"))) int voltrane_dial_guard = 1;

__attribute__((visibility("default"))) int connect(int fd, const sockaddr* a, socklen_t n) {
  static const SocketCall next = Next("connect");
  return Guarded("connect", next, ECONNREFUSED, fd, a, n);
}

__attribute__((visibility("default"))) int bind(int fd, const sockaddr* a, socklen_t n) {
  static const SocketCall next = Next("bind");
  return Guarded("bind", next, EADDRINUSE, fd, a, n);
}

}  // extern "C"
