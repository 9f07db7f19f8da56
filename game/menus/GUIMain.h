// The menu shell: the home screen (class choice, the chosen class's loadout, the preview
// soldier, the big navigation buttons), the sign-in screen shown until the master server
// accepts the player, the online counter, and the quit question that Escape asks there.
#pragma once
#include <array>
#include <glm/glm.hpp>
#include <string>

#include "engine/assets/Assets.h"
#include "engine/gui/Rect.h"
#include "engine/scene/Component.h"
#include "game/net/MasterProtocol.h"

namespace engine {
class GameObject;
}

class GUIMain : public engine::Component {
 public:
  static inline GUIMain* cs = nullptr;
  /// The home screen is active.
  static inline bool show = false;
  /// The master server has accepted the player.
  static inline bool auth = false;
  /// Developer switch that hides the menus (also set while an advert is open).
  static inline bool hidegui = false;
  /// Status text of the sign-in screen.
  static inline std::string sAuth = "...";
  static inline std::string sAuthRef = "АВТОРИЗАЦИЯ";
  static inline std::string sConnectionError;
  /// Online counter text.
  static inline std::string sInfo;
  /// Class names: the four classes, then the handgun and special weapon groups.
  static inline std::array<std::string, 6> sClass = {"ШТУРМОВИК", "РАЗВЕДЧИК", "ТАНК", "СНАЙПЕР", "ПИСТОЛЕТ",
                                                     "СПЕЦИАЛЬНОЕ"};
  static inline std::array<engine::TexturePtr, 4> tClass;
  /// Escape on the home screen asked whether to quit; the question is shown.
  static inline bool askquit = false;
  /// The preview soldier (an instance of the soldier template), its shadow and where it stands.
  static inline engine::GameObject* goChar = nullptr;
  static inline engine::GameObject* goShadow = nullptr;
  /// The 3D backdrop of the menus (a hangar around the soldier's pad), made once and kept.
  static inline engine::GameObject* goBack = nullptr;
  static inline glm::vec3 charpos{-1.5f, -0.2f, -4.0f};
  static inline glm::vec3 charrot{0.0f, 135.0f, 0.0f};
  /// Pulse of each class icon: time of the next pulse and the current scale.
  static inline std::array<float, 4> btime{};
  static inline std::array<float, 4> bscale{1, 1, 1, 1};

  std::string sFindGame = "FIND GAME", sPlayerClass, sEquipment, sStats, sRank, sChar, sQuit, sYes, sNo;
  std::array<engine::Rect, 4> rClass, rClassIcon, rClassText;
  engine::Rect rButton6;
  float slidetime = 0.0f, slidex = -1.0f;

  void Awake() override;
  void LoadLang();
  void LoadEnd() override;
  void OnResize() override;
  void OnGUI() override;

  /// Shows or hides the home screen; showing builds the preview soldier of the current class.
  static void SetActive(bool val);
  /// Hides every menu screen.
  static void HideAll();
  /// Starts a match connection to Client.IP:Client.PORT.
  static void Connect();
  /// Builds the preview soldier of the current class holding the weapon of the slot last
  /// previewed (the primary otherwise).
  static void CreateChar(glm::vec3 pos, glm::vec3 rot);
  static void DestroyChar();
  /// Turns the menu camera and the backdrop on or off (off while a match loads or runs).
  static void SetActiveCamera(bool val);
  /// Points the menu camera from its place in the backdrop so that the soldier at `charpos`
  /// appears at X (a fraction 0..1 of the screen width).
  static void AimCamera(float x);
  /// Selects class I (0..3) on the home screen: the list goes back to the top and the preview
  /// soldier is rebuilt with that class's loadout.
  static void SelectClass(int i);
  /// Selects the loadout slot whose weapons the list shows.
  static void SelectSlot(int slot);

  /// The find-game button: the server list, freshly requested.
  static void FindGame();

  // Handlers of the master link (main thread, from its dispatch).
  static void recv_status(const mastermsg::RecvStatus& m);
  static void recv_reconnect(const mastermsg::RecvReconnect& m);

  static void ResetStatics();

 private:
  void DrawPlayer();
  void DrawMenuButton();
  void DrawPreview();
  void DrawAuth();
  void DrawOnline();
  void DrawQuit();
};
