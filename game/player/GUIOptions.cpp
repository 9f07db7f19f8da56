#include "game/player/GUIOptions.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Prefs.h"
#include "engine/gui/GUI.h"
#include "engine/render/QualitySettings.h"
#include "game/state/Lang.h"
#include "game/gui/GUIM.h"
#include "game/hud/HUD.h"
#include "game/menus/GUITop.h"
#include "game/gui/MenuDraw.h"
#include "game/menus/Screens.h"
#include "game/player/Controll.h"

using engine::GUI;
using engine::Prefs;
using menu::S;
using menu::W;

namespace {

// A stored float inside [0, end]; anything else (missing, damaged, out of range) is FALLBACK.
float StoredFloat(const char* key, float fallback, float end) {
  float v = Prefs::GetFloat(key, fallback);
  return std::isfinite(v) && v >= 0.0f && v <= end ? v : fallback;
}

// A stored choice 0..COUNT-1, else FALLBACK.
int StoredChoice(const char* key, int fallback, int count) {
  int v = Prefs::GetInt(key, fallback);
  return v >= 0 && v < count ? v : fallback;
}

constexpr const char* kFullScreenKey = "fullscreen";
constexpr const char* kInvertKey = "invertmouse";
constexpr const char* kRenderScaleKey = "renderscale";

// The stored render scale when it is one of the choices, else 0 (the quality's).
int StoredRenderScale() {
  int v = Prefs::GetInt(kRenderScaleKey, 0);
  for (int s : GUIOptions::kRenderScales)
    if (v == s) return v;
  return 0;
}

// The index of the render-scale choice V.
int ScaleChoice(int v) {
  for (int i = 0; i < 4; ++i)
    if (GUIOptions::kRenderScales[i] == v) return i;
  return 0;
}

}  // namespace

void GUIOptions::Awake() {
  cs = this;
  LoadLang();
}

void GUIOptions::LoadLang() {
  sTitle = Lang::GetString("_GAME_SETTINGS");
  sSensLabel = Lang::GetString("_MOUSE_SENSITIVITY");
  sZoomLabel = Lang::GetString("_MOUSE_SENSITIVITY(IN ZOOM)");
  sVolumeLabel = Lang::GetString("_VOLUME");
  sQualityLabel = Lang::GetString("_GRAPHICS_QUALITY");
  sFpsLabel = Lang::GetString("_FPSLIMIT");
  sRagdollLabel = Lang::GetString("_RAGDOLL");
  sSave = Lang::GetString("_SAVE");
  sCancel = Lang::GetString("_CANCEL");
  sSaved = Lang::GetString("_SAVED");
  sWindowLabel = Lang::GetString("_WINDOW_MODE");
  sInvertLabel = Lang::GetString("_INVERT_MOUSE");
  sScaleLabel = Lang::GetString("_RENDER_SCALE");
  sQuality[0] = Lang::GetString("_LOW");
  sQuality[1] = Lang::GetString("_MEDIUM");
  sQuality[2] = Lang::GetString("_HIGH");
  sFps[0] = "30";
  sFps[1] = "60";
  sFps[2] = "AUTO";
  sOnOff[0] = "OFF";
  sOnOff[1] = "ON";
  sWindow[0] = Lang::GetString("_WINDOWED");
  sWindow[1] = Lang::GetString("_FULLSCREEN");
  sScale[0] = "AUTO";
  sScale[1] = "50%";
  sScale[2] = "75%";
  sScale[3] = "100%";
}

void GUIOptions::LoadEnd() {
  LoadLang();
  OnResize();
}

void GUIOptions::OnResize() {
  float w = W();
  rBody = {0, S(154), w, S(480)};
  rLine = {S(13), S(167), w - S(79), S(41)};
  rClose = {w - S(54), S(167), S(41), S(41)};
  rSave = {w / 2 + S(180), S(580), S(120), S(40)};
  rCancel = {w / 2 + S(46), S(580), S(120), S(40)};
  rHint = {S(13), S(580), w / 2, S(40)};
  // Two columns: the looks and sound on the left, the picture on the right (up to five rows).
  colWidth = std::min((w - S(60)) / 2, S(600));
  rowTop = S(228);
  // Longer labels (the Russian ones) widen the label column rather than run under the value
  // boxes and buttons; the controls keep at least 40 % of the row.
  float widest = 0;
  for (const std::string& l : Labels()) widest = std::max(widest, GUIM::CalcSize(l, 0, 15).x);
  labelWidth = std::clamp(widest + S(12), colWidth * 0.42f, colWidth * 0.6f);
}

std::vector<std::string> GUIOptions::Labels() const {
  return {sSensLabel, sZoomLabel,    sVolumeLabel,  sInvertLabel, sQualityLabel,
          sFpsLabel,  sRagdollLabel, sWindowLabel,  sScaleLabel};
}

void GUIOptions::Update() {
  // The keys, the top bar's icon and the console flip the window mode too; the choice is kept
  // wherever it was made.
  if (!loaded) return;
  int full = engine::Screen::fullScreen ? 1 : 0;
  if (Prefs::GetInt(kFullScreenKey, 0) != full) Prefs::SetInt(kFullScreenKey, full);
}

float GUIOptions::Snap(float a) { return std::trunc((a + 0.05f) * 10.0f) / 10.0f; }

std::string GUIOptions::Format(float v) { return fmt::format("{:.1f}", v); }

bool GUIOptions::InMatch() { return HUD::show; }

void GUIOptions::Load() {
  Controll::sens = StoredFloat("sens", 5.0f, 10.0f);
  Controll::zoomsens = StoredFloat("zoomsens", 5.0f, 10.0f);
  volume = StoredFloat("volume", 0.5f, 1.0f);
  quality = StoredChoice("quality", 0, 3);
  renderscale = StoredRenderScale();
  framerate = StoredChoice("framerate", 0, 3);
  ragdoll = StoredChoice("ragdoll", 0, 2);
  invertmouse = StoredChoice(kInvertKey, 0, 2);
  engine::Screen::fullScreen = StoredChoice(kFullScreenKey, engine::Screen::fullScreen ? 1 : 0, 2) == 1;
  sSens = Format(Controll::sens);
  sZoomSens = Format(Controll::zoomsens);
  sVolume = Format(volume);
  loaded = true;
  engine::Log(
      "Settings - sens {}, zoom sens {}, volume {}, quality {}, frame rate {}, ragdoll {}, invert {}, full screen {}, "
      "render scale {}",
      sSens, sZoomSens, sVolume, quality, framerate, ragdoll, invertmouse, engine::Screen::fullScreen ? 1 : 0, renderscale);
  Apply();
}

void GUIOptions::Save() {
  Prefs::SetFloat("sens", Controll::sens);
  Prefs::SetFloat("zoomsens", Controll::zoomsens);
  Prefs::SetFloat("volume", volume);
  Prefs::SetInt("quality", quality);
  Prefs::SetInt(kRenderScaleKey, renderscale);
  Prefs::SetInt("framerate", framerate);
  Prefs::SetInt("ragdoll", ragdoll);
  Prefs::SetInt(kInvertKey, invertmouse);
  Prefs::SetInt(kFullScreenKey, engine::Screen::fullScreen ? 1 : 0);
}

void GUIOptions::Apply() {
  // Quality: anti-aliasing level, texture resolution (a quarter, a half, full) and, unless chosen
  // apart, the 3D scene's resolution (low shades a quarter of the screen's pixels); no
  // vertical sync, so the frame-rate limit below decides the pace.
  int q = std::clamp(quality, 0, 2);
  engine::QualitySettings::antiAliasing = q;
  engine::QualitySettings::masterTextureLimit = 2 - q;
  engine::QualitySettings::renderScale = renderscale > 0 ? static_cast<float>(renderscale) / 100.0f : kQualityScales[q];
  engine::Application::vSyncCount = 0;
  engine::Application::targetFrameRate = framerate == 0 ? 30 : framerate == 1 ? 60 : -1;
  // The volume setting is the device's master gain, heard at once by every source; sources keep
  // only their own level, so the setting is never applied twice.
  engine::Audio::SetVolume(volume);
}

void GUIOptions::ToggleFullScreen() {
  engine::Screen::fullScreen = !engine::Screen::fullScreen;
  engine::Log("Settings - full screen {}", engine::Screen::fullScreen ? "on" : "off");
}

void GUIOptions::SetActive(bool v) {
  show = v;
  if (v) Load();
  changed = showhint = false;
  if (v) Controll::lockcursor = false;
}

void GUIOptions::ResetStatics() {
  cs = nullptr;
  volume = 0.5f;
  quality = 0;
  renderscale = 0;
  framerate = 2;
  ragdoll = 0;
  blood = 1;
  invertmouse = 0;
  show = changed = showhint = false;
  sSens = "5.0";
  sZoomSens = "5.0";
  sVolume = "0.5";
  loaded = false;
}

// ---------------------------------------------------------------- drawing

bool GUIOptions::SliderRow(const Rect& row, const std::string& label, float& value, std::string& text, float end,
                           int key) {
  GUIM::DrawText({row.x, row.y, labelWidth, row.height}, label, 3, BaseColor::White, 0, 15, true);
  Rect box{row.x + labelWidth, row.y + S(4), S(56), row.height - S(8)};
  menu::Fill(box, {0, 0, 0, 0.55f});
  GUIM::DrawText(box, text, 4, BaseColor::Yellow, 0, 15, false);
  Rect slider{box.xMax() + S(12), row.y + row.height / 2 - S(8), row.xMax() - box.xMax() - S(20), S(16)};
  // The track, lit up to the thumb, under the toolkit's slider (whose own track is clear).
  Rect track{slider.x, slider.y + slider.height / 2 - S(3), slider.width, S(6)};
  menu::Fill(track, {0, 0, 0, 0.6f});
  float thumb = 2.0f * slider.height;
  menu::Fill({track.x, track.y, thumb / 2 + (slider.width - thumb) * std::clamp(value / end, 0.0f, 1.0f), track.height},
             {menu::kBlue.r, menu::kBlue.g, menu::kBlue.b, 0.6f});
  // The d-pad moves the value by one step of the 0.1 grid.
  float a = GUIM::DrawSlider(slider, 0.0f, end, value, engine::ControlKey::Of(key), 0.1f);
  if (a == value) return false;
  float b = Snap(a);
  if (b == value) return false;
  value = b;
  text = Format(b);
  changed = true;
  showhint = false;
  return true;
}

bool GUIOptions::ChoiceRow(const Rect& row, const std::string& label, int& value, const std::string* names, int count,
                           int key) {
  GUIM::DrawText({row.x, row.y, labelWidth, row.height}, label, 3, BaseColor::White, 0, 15, true);
  float x = row.x + labelWidth;
  float each = (row.xMax() - x - S(8) * static_cast<float>(count - 1)) / static_cast<float>(count);
  bool pressed = false;
  for (int i = 0; i < count; ++i) {
    Rect b{x + (each + S(8)) * static_cast<float>(i), row.y + S(4), each, row.height - S(8)};
    bool over = GUIM::Contains(b);
    menu::Fill(b, i == value ? menu::kBlue : over ? menu::kRowHover : menu::kRow);
    GUIM::DrawText(b, names[i], 4, i == value ? BaseColor::White : BaseColor::LightGray2, 0, 14, false);
    if (GUIM::HideButton(b, engine::ControlKey::Of(key * 8 + i)) && value != i) {
      value = i;
      changed = true;
      showhint = false;
      pressed = true;
    }
  }
  return pressed;
}

void GUIOptions::OnGUI() {
  if (!show) return;
  if (rBody.width != W()) OnResize();
  const bool inMatch = InMatch();
  GUI::PushId(engine::ControlKey::Of("GUIOptions"));
  GUITop::DrawMenu(inMatch);
  menu::Fill(rBody, menu::kPanel);
  menu::Fill(rLine, menu::kRow);
  GUIM::DrawText(rLine, sTitle, 4, BaseColor::White, 0, 16, true);

  const float w = W(), pitch = S(54), rowH = S(44);
  const float left = w / 2 - colWidth - S(10), right = w / 2 + S(10);
  auto row = [&](float x, int i) { return Rect{x, rowTop + pitch * static_cast<float>(i), colWidth, rowH}; };

  SliderRow(row(left, 0), sSensLabel, Controll::sens, sSens, 10.0f, 1);
  SliderRow(row(left, 1), sZoomLabel, Controll::zoomsens, sZoomSens, 10.0f, 2);
  // The volume is heard at once, saved or not; Cancel puts the stored one back.
  if (SliderRow(row(left, 2), sVolumeLabel, volume, sVolume, 1.0f, 3)) engine::Audio::SetVolume(volume);
  ChoiceRow(row(left, 3), sInvertLabel, invertmouse, sOnOff, 2, 4);

  if (ChoiceRow(row(right, 0), sQualityLabel, quality, sQuality, 3, 5)) Apply();
  if (ChoiceRow(row(right, 1), sFpsLabel, framerate, sFps, 3, 6)) Apply();
  int next = 2;
  // Ragdolls are decided when the avatars are built, so not while a match runs.
  if (!inMatch) ChoiceRow(row(right, next++), sRagdollLabel, ragdoll, sOnOff, 2, 7);
  int full = engine::Screen::fullScreen ? 1 : 0;
  if (ChoiceRow(row(right, next++), sWindowLabel, full, sWindow, 2, 8)) engine::Screen::fullScreen = full == 1;
  int scale = ScaleChoice(renderscale);
  if (ChoiceRow(row(right, next), sScaleLabel, scale, sScale, 4, 9)) {
    renderscale = kRenderScales[scale];
    Apply();
  }

  if (changed) {
    if (menu::ActionButton(rSave, sSave, 16)) {
      Save();
      Load();
      changed = false;
      showhint = true;
    } else if (menu::PlainButton(rCancel, sCancel, 16)) {
      Load();
      changed = false;
    }
  }
  if (showhint) GUIM::DrawText(rHint, sSaved, 3, BaseColor::Yellow, 0, 16, true);

  if (menu::IconButton(rClose, menu::Picture("GUI/close"), "X", menu::kAccent)) {
    if (inMatch) {
      // Straight back into the match: the pause menu closes too and the soldier takes input.
      SetActive(false);
      HUD::SetEscapeMenu(false);
    } else {
      Screens::Show(Screen::Main);
    }
  }
  GUI::PopId();
}
