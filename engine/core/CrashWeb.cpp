// The web build's crash reports: none of its own. A trap or an uncaught exception in the browser
// ends in the page's error handler, which shows it and logs it to the console with the browser's
// own stack.
#include "engine/core/Crash.h"

namespace engine::crash {

void Install(const std::string&, const std::string&) {}

std::vector<std::string> ReportPending(const std::string&) { return {}; }

}  // namespace engine::crash
