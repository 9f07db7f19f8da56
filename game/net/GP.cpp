#include "game/net/GP.h"

#include <random>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Settings.h"
#include "game/net/MasterClient.h"
#include "game/net/NET.h"

using engine::Log;

namespace {

// The desktop's game services: the user is always there, and the ID token is the configured one
// or this installation's own. The token is a secret: it is stored (in the owner-only preference
// file) and sent, never logged.
class DesktopService {
 public:
  void Activate(bool debugLog) {
    active_ = true;
    debug_ = debugLog;
  }
  bool AuthenticateLocalUser() {
    authenticated_ = active_;
    return authenticated_;
  }
  GP::Status AuthenticateSilently(const GP::Configuration& c) {
    if (!authenticated_) return GP::Status::NotAuthenticated;
    if (!c.requestIdToken) return GP::Status::Success;
    token_ = engine::Settings::GetString("signin.token");
    if (token_.empty()) token_ = InstallationToken();
    return Valid(token_) ? GP::Status::Success : GP::Status::InvalidToken;
  }
  const std::string& IdToken() const { return token_; }
  void SignOut() {
    authenticated_ = false;
    token_.clear();
  }
  void Reset() { *this = DesktopService(); }

 private:
  // Made once from the system's entropy source (not the seedable game generator, which would
  // make it guessable) and kept for every later start.
  static std::string InstallationToken() {
    std::string t = engine::Prefs::GetString(GP::kTokenPref);
    if (!t.empty()) return t;
    std::random_device rd;
    for (int i = 0; i < 8; ++i) t += fmt::format("{:08x}", rd());
    engine::Prefs::SetString(GP::kTokenPref, t);
    return t;
  }
  // A token travels as two zero-terminated strings of one message: printable ASCII only (so
  // that its characters are its bytes), and short enough to fit the send buffer.
  static bool Valid(const std::string& t) {
    if (t.empty() || t.size() > static_cast<size_t>(NET::kSendBufferSize) - 16) return false;
    for (char c : t)
      if (c < 0x21 || c > 0x7E) return false;
    return true;
  }

  bool active_ = false;
  bool debug_ = false;
  bool authenticated_ = false;
  std::string token_;
};

DesktopService service;

}  // namespace

const char* GP::StatusName(Status s) {
  switch (s) {
    case Status::Success: return "Success";
    case Status::NotAuthenticated: return "NotAuthenticated";
    case Status::InvalidToken: return "InvalidToken";
  }
  return "Unknown";
}

void GP::Awake() {
  cs = this;
  service.Activate(debugLogEnabled);
}

void GP::Auth() {
  Log("GP.Auth()");
  // A hosting page signs in itself: its account id and key open the master connection
  // (Main::cb_get_auth_key), behind an empty token.
  if (engine::Settings::GetInt("signin.host") != 0) {
    Log("GP.Auth() - the host page signs in");
    return;
  }
  if (!service.AuthenticateLocalUser()) return;
  DoAuthenticate(Configuration{true, true});
}

void GP::DoAuthenticate(const Configuration& configuration) {
  ClientConfiguration = configuration;
  service.Activate(debugLogEnabled);
  OnAuthenticated(service.AuthenticateSilently(configuration));
}

void GP::OnAuthenticated(Status status) {
  bool ok = status == Status::Success;
  if (!ok) {
    Log("*** Failed to authenticate with {}", StatusName(status));
  } else {
    idtoken = service.IdToken();
    SetToken(idtoken);
    if (MasterClient::cs) MasterClient::cs->Connect();
  }
  Log("{}", ok ? "True" : "False");
}

void GP::SignOut() {
  Log("GP.SIGNOUT");
  service.SignOut();
}

void GP::SetToken(const std::string& token) {
  if (token.size() > kPartLength) {
    p0 = token.substr(0, kPartLength);
    p1 = token.substr(kPartLength);
  } else {
    p0 = token;
    p1.clear();
  }
}

void GP::ResetStatics() {
  cs = nullptr;
  ClientConfiguration = {};
  p0.clear();
  p1.clear();
  service.Reset();
}
