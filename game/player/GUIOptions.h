// The player's local settings and their screen: look sensitivity (also while zoomed), sound
// volume, graphics quality, the 3D scene's resolution, frame-rate limit, ragdolls, and on desktops
// the window mode and mouse inversion. Kept in the preference store, applied to the engine as soon as they change, read
// again at start. The match reads the values directly (volume, ragdoll, blood, sensitivity).
#pragma once
#include <string>
#include <vector>

#include "engine/gui/Rect.h"
#include "engine/scene/Component.h"

class GUIOptions : public engine::Component {
 public:
  static inline GUIOptions* cs = nullptr;

  /// Volume of every sound of a match, 0..1.
  static inline float volume = 0.5f;
  /// 0 low, 1 medium, 2 high.
  static inline int quality = 0;
  /// The 3D scene's resolution in percent of the screen's sides (one of kRenderScales), or 0 for
  /// the one of the quality (kQualityScales).
  static inline int renderscale = 0;
  static constexpr int kRenderScales[] = {0, 50, 75, 100};
  static constexpr float kQualityScales[] = {0.5f, 0.75f, 1.0f};
  /// 0: 30 frames a second, 1: 60, 2: no limit of our own.
  static inline int framerate = 2;
  /// 1: the dead fall as ragdolls; 0: they play a death animation. Read when avatars are built.
  static inline int ragdoll = 0;
  /// Blood effects on hits when above 0 (not stored).
  static inline int blood = 1;
  /// Mouse (and right stick) up looks down.
  static inline int invertmouse = 0;

  // Screen state.
  static inline bool show = false;
  static inline bool changed = false;
  static inline bool showhint = false;
  static inline std::string sSens = "5.0", sZoomSens = "5.0", sVolume = "0.5";
  /// The stored values have been read once (until then nothing is written back).
  static inline bool loaded = false;

  void Awake() override;
  void LoadEnd() override;
  void OnResize() override;
  /// Keeps the stored window mode in step with the full-screen switch, wherever it was flipped.
  void Update() override;
  void OnGUI() override;

  /// Reads the stored values (defaults for missing or damaged ones) and applies them.
  static void Load();
  /// Stores the values under their keys.
  static void Save();
  static void SetActive(bool v);
  /// Applies quality, render scale, frame rate, volume and window mode to the engine.
  static void Apply();
  /// Full screen on or off: the one switch behind the keys, the top bar's icon and the console.
  static void ToggleFullScreen();

  /// A slider's value on its 0.1 grid: trunc((a + 0.05) x 10) / 10.
  static float Snap(float a);
  /// "0.0" of V.
  static std::string Format(float v);
  /// Whether the settings are drawn for a match (the ragdoll row is left out then).
  static bool InMatch();

  static void ResetStatics();

  /// Width of the rows' label column: the widest label of the language and a gap, at least
  /// 42 % of a row (the controls keep the rest).
  float LabelWidth() const { return labelWidth; }
  /// The rows' labels, in the language loaded.
  std::vector<std::string> Labels() const;

 private:
  void LoadLang();
  /// One slider row; true when the value moved to a new step.
  bool SliderRow(const engine::Rect& row, const std::string& label, float& value, std::string& text, float end, int key);
  /// One row of choices; true when one was pressed.
  bool ChoiceRow(const engine::Rect& row, const std::string& label, int& value, const std::string* names, int count, int key);

  std::string sTitle, sSensLabel, sZoomLabel, sVolumeLabel, sQualityLabel, sFpsLabel, sRagdollLabel, sSave,
      sCancel, sSaved, sWindowLabel, sInvertLabel, sScaleLabel;
  std::string sQuality[3], sFps[3], sOnOff[2], sWindow[2], sScale[4];
  engine::Rect rBody, rLine, rClose, rSave, rCancel, rHint;
  float colWidth = 0, rowTop = 0, labelWidth = 0;
};
