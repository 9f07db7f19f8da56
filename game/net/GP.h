// The platform's game-services sign-in: obtains the ID token that opens the master connection.
#pragma once
#include <string>

#include "engine/scene/Component.h"

/// What a sign-in asks the platform service for.
struct SignInConfiguration {
  bool requestEmail = false;
  bool requestIdToken = false;
};

/// Wraps the platform's game-services sign-in. On the desktop the service is ours: it signs in
/// with the token of the setting signin.token, or else with a random token made once per
/// installation and kept in the preference store.
class GP : public engine::Component {
 public:
  /// ID tokens longer than this are sent in two parts.
  static constexpr size_t kPartLength = 1000;
  /// Preference key of the per-installation token.
  static constexpr const char* kTokenPref = "signin_token";

  using Configuration = SignInConfiguration;
  /// Outcome of a silent sign-in; 0 is success.
  enum class Status { Success = 0, NotAuthenticated = 1, InvalidToken = 2 };
  static const char* StatusName(Status s);

  static inline GP* cs = nullptr;
  static inline Configuration ClientConfiguration;
  /// The ID token cut into two parts: its first 1000 characters and the rest.
  static inline std::string p0;
  static inline std::string p1;

  /// Verbose logging of the platform service.
  bool debugLogEnabled = true;
  /// The last ID token.
  std::string idtoken;

  /// Registers the instance and activates the service.
  void Awake() override;

  /// Starts the sign-in: authenticates the user, takes the ID token and opens the master
  /// connection, which sends it.
  void Auth();
  void DoAuthenticate(const Configuration& configuration);
  void SignOut();

  /// Cuts TOKEN into p0 and p1.
  static void SetToken(const std::string& token);

  static void ResetStatics();

 private:
  void OnAuthenticated(Status status);
  bool signedIn_ = false;
};
