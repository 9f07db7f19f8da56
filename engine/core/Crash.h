// Crash reports: on a fatal signal or an uncaught exception the process writes what it knows
// (version, time, signal, the raw return addresses of the stack, its memory map and the last log
// lines) to a file in the report folder, using only what is safe inside a signal handler; the
// next start turns the addresses into function names and source lines and logs where it is.
#pragma once
#include <string>
#include <vector>

namespace engine::crash {

/// Catches SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT (an uncaught exception ends in SIGABRT
/// after its text is noted) and writes DIR/crash-SECONDS-PID.raw before the process dies of the
/// signal as it would have without the handler. A signal that already has a handler (a
/// sanitizer's) keeps it. DIR is created; PROGRAM heads the report.
void Install(const std::string& dir, const std::string& program);

/// Turns every raw report in DIR into DIR/crash-SECONDS-PID.txt with the stack's functions and
/// source lines (read from the programs' and libraries' symbols), removes the raw one, and logs
/// where each is. Returns the reports written.
std::vector<std::string> ReportPending(const std::string& dir);

}  // namespace engine::crash
