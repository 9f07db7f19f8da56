#include "engine/core/Crash.h"

#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <fcntl.h>
// Local unwinding only (the _UL functions of libunwind.so), the form safe in a signal handler.
#define UNW_LOCAL_ONLY
#include <libunwind.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace engine::crash {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kMaxFrames = 64;

// Everything the handler needs is prepared beforehand in fixed storage: it may not allocate.
char dirPath[1024];
char head[256];
char exceptionText[512];
char recentLines[64 * 256];
std::atomic<bool> handling = false;
alignas(16) char altStack[64 * 1024];

// --- pieces that are safe inside a signal handler: write(2), open(2), no allocation ---------

void Put(int fd, const char* s, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    s += w;
    n -= static_cast<size_t>(w);
  }
}
void Put(int fd, const char* s) { Put(fd, s, std::strlen(s)); }

// V in BASE (10 or 16), at least WIDTH digits, into OUT; returns the length.
size_t Digits(char* out, uint64_t v, unsigned base = 10, size_t width = 1) {
  char tmp[24];
  size_t n = 0;
  do {
    tmp[n++] = "0123456789abcdef"[v % base];
    v /= base;
  } while (v > 0 || n < width);
  for (size_t i = 0; i < n; ++i) out[i] = tmp[n - 1 - i];
  return n;
}
void PutNumber(int fd, uint64_t v, unsigned base = 10, size_t width = 1) {
  char buf[24];
  Put(fd, buf, Digits(buf, v, base, width));
}

// "2027-01-05 05:20:53 UTC" from seconds since 1970 (days to a civil date, proleptic Gregorian).
void PutTime(int fd, int64_t t) {
  int64_t days = t / 86400, secs = t % 86400;
  int64_t z = days + 719468, era = z / 146097, doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365, doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153, d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9;
  int64_t y = yoe + era * 400 + (m <= 2);
  PutNumber(fd, static_cast<uint64_t>(y), 10, 4), Put(fd, "-"), PutNumber(fd, static_cast<uint64_t>(m), 10, 2), Put(fd, "-");
  PutNumber(fd, static_cast<uint64_t>(d), 10, 2), Put(fd, " "), PutNumber(fd, static_cast<uint64_t>(secs / 3600), 10, 2);
  Put(fd, ":"), PutNumber(fd, static_cast<uint64_t>(secs / 60 % 60), 10, 2), Put(fd, ":");
  PutNumber(fd, static_cast<uint64_t>(secs % 60), 10, 2), Put(fd, " UTC");
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

// Copies the file PATH into FD with read(2) and write(2).
void PutFile(int fd, const char* path) {
  int in = ::open(path, O_RDONLY | O_CLOEXEC);
  if (in < 0) return;
  char buf[4096];
  for (ssize_t n; (n = ::read(in, buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    Put(fd, buf, static_cast<size_t>(n));
  }
  ::close(in);
}

void OnSignal(int sig, siginfo_t* info, void* context) {
  // A fault inside the report itself (or in a second thread at once) dies without one.
  if (handling.exchange(true)) {
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    return;
  }
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  char path[sizeof dirPath + 64];
  size_t n = std::strlen(dirPath);
  std::memcpy(path, dirPath, n);
  std::memcpy(path + n, "/crash-", 7), n += 7;
  n += Digits(path + n, static_cast<uint64_t>(now.tv_sec));
  path[n++] = '-';
  n += Digits(path + n, static_cast<uint64_t>(::getpid()));
  std::memcpy(path + n, ".raw", 5);
  int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    Put(fd, head);
    Put(fd, "time "), PutTime(fd, now.tv_sec), Put(fd, "\n");
    Put(fd, "signal "), PutNumber(fd, static_cast<uint64_t>(sig)), Put(fd, " "), Put(fd, SignalName(sig)), Put(fd, "\n");
    if (info && (sig == SIGSEGV || sig == SIGBUS) && info->si_code > 0)
      Put(fd, "address 0x"), PutNumber(fd, reinterpret_cast<uintptr_t>(info->si_addr), 16), Put(fd, "\n");
    if (exceptionText[0]) Put(fd, "exception "), Put(fd, exceptionText), Put(fd, "\n");
    // The stack from the interrupted frame (the signal's context) outwards.
    Put(fd, "stack\n");
    unw_cursor_t cursor;
    if (unw_init_local2(&cursor, static_cast<unw_context_t*>(context), UNW_INIT_SIGNAL_FRAME) == 0) {
      for (int i = 0; i < kMaxFrames; ++i) {
        unw_word_t ip = 0;
        if (unw_get_reg(&cursor, UNW_REG_IP, &ip) != 0 || ip == 0) break;
        Put(fd, "0x"), PutNumber(fd, ip, 16), Put(fd, "\n");
        if (unw_step(&cursor) <= 0) break;
      }
    }
    // Where each library was loaded, so that the next start can find the addresses' functions.
    Put(fd, "maps\n");
    PutFile(fd, "/proc/self/maps");
    Put(fd, "log\n");
    Put(fd, recentLines, log::CopyRecent(recentLines, sizeof recentLines));
    ::close(fd);
  }
  // SA_RESETHAND put the default action back: the process now dies of the signal as it would
  // have (status, core file), whether it came from a fault or from kill(2).
  ::raise(sig);
}

void OnTerminate() {
  std::string what = "std::terminate without an exception";
  if (std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      what = std::string("uncaught ") + x.what();
    } catch (...) {
      what = "uncaught exception of an unknown type";
    }
  }
  for (char& c : what)
    if (c == '\n' || c == '\r') c = ' ';
  std::snprintf(exceptionText, sizeof exceptionText, "%s", what.c_str());
  std::abort();
}

// --- the next start: names for the addresses -------------------------------------------------

std::string Demangle(const char* name) {
  int status = 0;
  char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string out = status == 0 && d ? d : name;
  std::free(d);
  return out;
}

// One line per address of STACK: "#N 0xADDR FUNCTION+0xOFF (FILE:LINE) in MODULE", read from the
// modules of MAPS by elfutils' libdwfl.
std::string Symbolise(const std::string& stack, std::string maps) {
  static const Dwfl_Callbacks callbacks = {dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo, nullptr, nullptr};
  Dwfl* dwfl = dwfl_begin(&callbacks);
  if (FILE* f = fmemopen(maps.data(), maps.size(), "r")) {
    dwfl_report_begin(dwfl);
    dwfl_linux_proc_maps_report(dwfl, f);
    dwfl_report_end(dwfl, nullptr, nullptr);
    std::fclose(f);
  }
  std::string out;
  std::istringstream in(stack);
  int i = 0;
  for (std::string line; std::getline(in, line); ++i) {
    uint64_t addr = std::strtoull(line.c_str(), nullptr, 16);
    // Past the first frame the addresses are return addresses: the call is the byte before.
    const Dwarf_Addr at = i == 0 ? addr : addr - 1;
    Dwfl_Module* m = dwfl ? dwfl_addrmodule(dwfl, at) : nullptr;
    std::string text = "#" + std::to_string(i) + " " + line;
    if (m) {
      GElf_Off off = 0;
      GElf_Sym sym;
      if (const char* name = dwfl_module_addrinfo(m, at, &off, &sym, nullptr, nullptr, nullptr)) {
        char hex[24];
        std::snprintf(hex, sizeof hex, "+0x%" PRIx64, static_cast<uint64_t>(off));
        text += " " + Demangle(name) + hex;
      }
      if (Dwfl_Line* l = dwfl_module_getsrc(m, at)) {
        int lineno = 0;
        if (const char* src = dwfl_lineinfo(l, nullptr, &lineno, nullptr, nullptr, nullptr))
          text += " (" + std::string(src) + ":" + std::to_string(lineno) + ")";
      }
      if (const char* mod = dwfl_module_info(m, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr))
        text += " in " + std::string(mod);
    }
    out += text + "\n";
  }
  if (dwfl) dwfl_end(dwfl);
  return out;
}

}  // namespace

void Install(const std::string& dir, const std::string& program) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::snprintf(dirPath, sizeof dirPath, "%s", dir.c_str());
  std::snprintf(head, sizeof head, "%s crash report\nversion %s\n", program.c_str(), std::string(paths::Version()).c_str());
  // Its own stack, so that a stack overflow can still be reported.
  stack_t ss{};
  ss.ss_sp = altStack;
  ss.ss_size = sizeof altStack;
  ::sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_sigaction = OnSignal;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&sa.sa_mask);
  // A handler already in place (a sanitizer's, a debugger's) keeps its signal: it reports more.
  for (int s : kSignals) {
    struct sigaction old {};
    if (::sigaction(s, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_DFL)
      ::sigaction(s, &sa, nullptr);
  }
  std::set_terminate(OnTerminate);
  // libunwind sets itself up at its first use; that happens here, not inside the handler.
  unw_context_t ctx;
  unw_cursor_t cursor;
  if (unw_getcontext(&ctx) == 0 && unw_init_local(&cursor, &ctx) == 0) unw_step(&cursor);
}

std::vector<std::string> ReportPending(const std::string& dir) {
  namespace fs = std::filesystem;
  std::vector<std::string> written;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path raw = it->path();
    if (raw.extension() != ".raw" || raw.filename().string().rfind("crash-", 0) != 0) continue;
    std::ifstream in(raw, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const size_t stackAt = text.find("\nstack\n"), mapsAt = text.find("\nmaps\n"), logAt = text.rfind("\nlog\n");
    if (stackAt == std::string::npos || mapsAt == std::string::npos || logAt == std::string::npos || !(stackAt < mapsAt && mapsAt < logAt)) {
      LogWarning("Crash - {} is not a whole report; left as it is", raw.string());
      continue;
    }
    const std::string stack = text.substr(stackAt + 7, mapsAt + 1 - (stackAt + 7));
    const std::string maps = text.substr(mapsAt + 6, logAt + 1 - (mapsAt + 6));
    // The report a person reads: the head, the named stack, the last log lines, then the map.
    std::string report = text.substr(0, stackAt + 1) + "stack\n" + Symbolise(stack, maps) + "log\n" + text.substr(logAt + 5) +
                         "maps\n" + maps;
    fs::path txt = raw;
    txt.replace_extension(".txt");
    const fs::path temp = txt.string() + ".part";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out << report;
      if (!out) continue;
    }
    fs::rename(temp, txt, ec);
    if (ec) continue;
    fs::remove(raw, ec);
    std::string signal;
    if (size_t s = report.find("\nsignal "); s != std::string::npos) signal = report.substr(s + 8, report.find('\n', s + 1) - s - 8);
    LogError("Crash - the last run ended by signal {}; report: {}", signal, txt.string());
    written.push_back(txt.string());
  }
  return written;
}

}  // namespace engine::crash
