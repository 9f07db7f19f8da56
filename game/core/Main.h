// The boot component: the start-up sequence, the player's process-wide identity, host entry points.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "game/net/MasterProtocol.h"

namespace engine {
class GameObject;
}

/// The master-server endpoint.
struct MainConfig {
  static inline std::string IP = "127.0.0.1";
  static inline int32_t PORT = 8882;
};

/// Runs first: brings the shared services up in their fixed order when it is created, and on
/// LoadEnd fills the weapon table, shows the menu, reads saved settings and starts the sign-in.
class Main : public engine::Component {
 public:
  static inline Main* cs = nullptr;

  static inline int32_t igid = 0;
  static inline std::string gid = "0";
  static inline std::string key = "NOKEY";
  static inline int32_t version = 100;
  static inline std::string uid = "0";
  static inline std::string ukey = "NOKEY";
  static inline engine::GameObject* csLight = nullptr;  // the "DirectionalLight" object

  /// Command lines (--exec) and host calls (--host-call NAME[=VALUE]) to run in the first frame
  /// after LoadEnd, host calls first, each group in order.
  static inline std::vector<std::string> pendingExec;
  static inline std::vector<std::string> pendingHostCalls;

  void Awake() override;
  void Update() override;
  void LoadEnd() override;

  static void cb_get_auth_id(const std::string& value);
  static void cb_get_auth_key(const std::string& value);
  static void cb_refresh();

  /// Runs the host entry point NAME ("Main.cb_get_auth_id" or just "cb_get_auth_id") with
  /// VALUE; false when there is no such entry point.
  static bool HostCall(const std::string& name, const std::string& value);

  /// Puts every static field back to its initial value (tests).
  // Handlers of the master link (main thread, from its dispatch).
  static void recv_auth(const mastermsg::RecvAuth& m);
  static void recv_auth_google(const mastermsg::RecvAuthGoogle& m);

  static void ResetStatics();

 private:
  bool loadEndSeen_ = false;
};
