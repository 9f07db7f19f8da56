// The heads-up display of a match: its timers and texts, the entry points the match drives it
// through, and the game-server messages that write them.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <glm/vec4.hpp>

#include "engine/scene/Component.h"
#include "engine/assets/Assets.h"
#include "game/state/BaseColor.h"
#include "game/state/Match.h"
#include "game/hud/HUDLayout.h"
#include "game/net/GameProtocol.h"
#include "game/world/Player.h"

/// One floating damage number.
struct HUDDamage {
  int type = 0;
  std::string damage;
  float time = 0.0f;  // when it disappears
};

/// The HUD component (on "GUI", for the whole process). It draws the rounds of the current match
/// (Match::round, gone with the match); the rest of its match state is reset by SetActive(false)
/// when the match is left. The drawing comes with the HUD's GUI pass.
class HUD : public engine::Component {
 public:
  static inline HUD* cs = nullptr;
  /// A match is running and the HUD is drawn.
  static inline bool show = false;
  /// The end-of-match letterbox bars.
  static inline bool spliteffect = false;
  /// Cooldown of the class skill in seconds, and the game time at which it is ready again.
  static inline float cooldown = 30.0f;
  static inline float timeskill = 0.0f;
  /// The placed shield whose health bar is shown (by its pool id), until drawenttime.
  static inline std::optional<int32_t> trEnt;
  static inline float drawenttime = 0.0f;
  static inline float enthp = 0.0f;
  static inline float entmaxhp = 1.0f;
  /// Game time at which to leave the finished match; 0 = none pending.
  static inline float tDevDropMenu = 0.0f;
  static inline float tThink = 0.0f;
  /// The in-match menu is open.
  static inline bool showmenu = false;
  /// Spawn protection shown until timeshield.
  static inline bool showshield = false;
  static inline float timeshield = 0.0f;
  /// A hint line shown until hinttime.
  static inline bool showhint = false;
  static inline float hinttime = 0.0f;
  static inline std::string sHintMsg;
  /// A full-screen fade of fadecolor, from opacity `transparent` to nothing over fadesec seconds.
  static inline bool inFade = false;
  static inline glm::vec4 fadecolor{0.0f, 0.0f, 0.0f, 1.0f};
  static inline float fadetime = 0.0f, fadesec = 0.0f, transparent = 0.0f;
  static inline std::array<std::string, 3> sLead{"ВЫ ВЫИГРЫВАЕТЕ", "ВЫ ПРОИГРЫВАЕТЕ", "НИЧЬЯ"};

  /// The team that holds the capture point; 2 for nobody.
  int pointsteam = 2;
  int health = 100;
  std::string sHealth = "100";
  int armor = 0;
  bool hitmark = false;
  float hitmark_time = 0.0f;
  std::array<HUDDamage, 5> dmglist;
  float tTimerRound = 0.0f;
  int TimerRound = 0;
  bool scorename = false;
  float scorenametime = 0.0f, scorenametimeend = 0.0f;
  std::string scorenamemsg;
  std::array<std::string, 2> sPointsProc{"0%", "0%"};
  /// Capture progress of teams 0 and 1 in percent, as last received.
  std::array<int, 2> points{0, 0};
  /// Game time of the local player's death (the respawn countdown runs the match's respawn time from it).
  float deathtime = 0.0f;
  /// The round-start and match-end sounds (none until loaded).
  engine::AudioClipPtr sStartRound, sEndGame;
  std::string sPrepareTime = "ОЖИДАНИЕ СТАРТА";
  std::string sWin = "ПОБЕДА", sDefeat = "ПОРАЖЕНИЕ", sDraw = "НИЧЬЯ";
  std::string sEliminated = "УНИЧТОЖЕН", sRespawnWaiting = "ВОЗРОЖДЕНИЕ ЧЕРЕЗ", sProtection = "ЗАЩИТА";
  /// Crosshair spread step 0..6 and the time of its next shrink step.
  int crosshair_size = 0;
  float crosshair_time = 0.0f;
  bool drawkillname = false;
  float killnametime = 0.0f;
  std::string killnamemsg;
  /// Which name tags the last pass drew (logged as they come and go under world.trace).
  std::array<bool, 10> tagDrawn{};
  /// The widgets' rectangles for the current screen size.
  HUDLayout layout;

  void Awake() override;
  void LoadLang();
  void LoadEnd() override;
  void OnResize() override;
  /// The round clock and leaving the finished match.
  void Update() override;
  void OnGUI() override;

  /// Shown at the local player's spawn; hidden (with the match's timers reset) when it is left.
  static void SetActive(bool v);
  static void SetHealth(int val, int val2);
  static void SetDamage(int type, int val);
  static void SetScoreName(const std::string& msg, float sec);
  /// A shot was fired: the crosshair spreads and closes again.
  static void SetAttack();
  /// The local player eliminated MSG.
  static void SetKillName(const std::string& msg);
  static void SetHint(const std::string& msg);
  static void SetFade(glm::vec4 c, float time, float tr);
  /// Opens or closes the in-match menu (which frees the cursor while open).
  static void SetEscapeMenu(bool val);
  static void ToggleEscapeMenu() { SetEscapeMenu(!showmenu); }
  /// Opens or closes the class-select overlay (gameplay input stops while it is open).
  static void ChangeClass();
  static void SetPrepare(int timeleft);
  /// The round clock: TIMELEFT seconds from now, shown at once as TIMELEFT_VISUAL.
  static void SetTimer(int timeleft, int timeleftVisual);
  static void SetSplit(bool val);
  static void UpdatePoints(int p0, int p1);
  static void UpdateScore(int s0, int s1, int steam);
  /// The match is over: leave it five seconds from now.
  static void DevDropMenu();
  /// "mm:ss" of SECONDS.
  static std::string ClockText(int seconds);
  /// Player ID died / spawned (from the roster's handlers): the pair gives the respawn time.
  static void NoteDeath(int id);
  static void NoteSpawn(int id);
  /// Seconds of the respawn countdown left at game time NOW for a death at DIEDAT (below 0: over).
  static float RespawnLeft(float diedAt, float now) { return diedAt - now + Match::CurrentRound().respawnSeconds; }

  // Handlers of the game link (main thread, from its dispatch).
  static void recv_damageinfo(const gamemsg::RecvDamageInfo& m);
  static void recv_special(const gamemsg::RecvSpecial& m);
  static void recv_capture(const gamemsg::RecvCapture& m);
  static void recv_score(const gamemsg::RecvScore& m);
  static void recv_startround(const gamemsg::RecvStartRound& m);
  static void recv_chat(const gamemsg::RecvChat& m);
  static void recv_gameend(const gamemsg::RecvGameEnd& m);
  static void recv_enthealth(const gamemsg::RecvEntHealth& m);

  /// Which other players show their name tags: team mates always, enemies while a ray from the
  /// local body meets them (asked again 0.4 s after a sighting, 0.2 s after a miss) or while the
  /// radar skill marks them. Runs each frame once the local record and body exist.
  static void UpdateDrawName();

  /// The class-skill icons of classes 0..2 (none until loaded).
  static const std::array<engine::TexturePtr, 3>& SkillIcons();

  static void ResetStatics();

 private:
  struct Pictures {
    engine::TexturePtr vig, crosshair, hitmark, reload, healthbar, healthbar2, progress, progressLine, capture, shield,
        arrow;
    engine::TexturePtr scope;  // the picture of scope scopeOf (ScopeOf), or null
    int scopeOf = -1;
    std::array<engine::TexturePtr, 3> skill;
  };
  Pictures tex;
  void DrawDeath();
  void DrawHealth(const Player* local);
  void DrawWeapon(const Player* local);
  void DrawCrosshair();
  /// Names and health bars over the other players the sight pass lets show.
  void DrawNames(const Player* local);
  void DrawCaptureMarker();
  /// The health bar over the placed shield that was last hit.
  void DrawEntHealth();
  void DrawSkill(const Player* local);
  void DrawTopBar();
  void DrawTimed();
  void DrawDamage();
  void DrawBanner(const std::string& text, float y, float start);
  /// The match's keys (released in this frame).
  void UpdateKeys();
  /// CLIP once on the camera's sound source; nothing before the first spawn (no camera yet).
  static void PlayOnCamera(const engine::AudioClipPtr& clip);
};
