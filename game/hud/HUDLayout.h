// Where the HUD's widgets sit on a screen W x H pixels (reference units of a 720-pixel-high
// screen, centred horizontally), and the small sums that turn the HUD's state into sizes,
// fractions and frames. Pure: no component, no drawing, so every rule is checked on its own.
#pragma once
#include <array>
#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/gui/Rect.h"

struct HUDLayout {
  float W = 0, H = 0;
  std::array<engine::Rect, 7> rCrosshair{};
  engine::Rect rHitmark, rVig;
  engine::Rect rTimer, rTimerInfo;
  engine::Rect rHud_hp, rHud_hp0, rHud_hp1, rHud_bar;
  engine::Rect rHud_ammo, rHud_ammo0, rHud_ammo1;
  engine::Rect rWeapon, rWeaponInvert, rWeaponKnife;
  engine::Rect rSkillEmpty, rSkillFull0, rSkillFull1;
  engine::Rect rSpecial;
  std::array<engine::Rect, 2> rProgressBar{};

  /// N reference units on this screen.
  float Y(float n) const { return H / 720.0f * n; }
  static HUDLayout Make(float width, float height);

  /// The texture cell (u, v, 0.25, 0.25) of reload frame K (0..7) of the 4 x 4 sheet, from the top left.
  static engine::Rect ReloadCell(int k);
  /// The frame of a reload T seconds into one of D seconds (0..7); 0 for a reload of no length.
  static int ReloadFrame(float t, float d);
  /// The side of the reload ring: it grows in the first tenth of a second and shrinks in the last.
  float ReloadSide(float t, float d) const;

  /// A segmented health bar: the backing track and the fill, each with its texture cut.
  struct Bar {
    engine::Rect back, backUV, fill, fillUV;
  };
  /// The bar of a player with MAXHEALTH and HEALTH whose segments are SEGMENT pixels wide (one
  /// per 20 points). None for a maximum below one segment, so no record divides by zero.
  static std::optional<Bar> HealthBar(float x, float y, float segment, float height, int maxhealth, int health);

  /// The share of a capture bar filled at P percent (clamped to 0..100): never empty.
  static float ProgressFraction(int p);
  /// The filled part of team K's capture bar at P percent.
  engine::Rect ProgressLine(int k, int p) const;

  /// The skill gauge's step 0..20 while cooling down (20: ready); a cooldown of zero is ready.
  static int SkillStep(float timeskill, float now, float cooldown);

  /// A damage number's size (d, then 4 below 5) and rectangle at NOW for one ending at END.
  struct Number {
    engine::Rect r;
    int size = 0;
  };
  std::optional<Number> DamageNumber(float now, float end) const;

  /// The banner font size: it grows to 36 in its first tenth of a second.
  static float BannerSize(float now, float start);

  /// Where a world point lands on the GUI (origin top left) from its camera projection SCREEN
  /// (pixels from the bottom left, z the depth in front) and the cosine of its angle off the
  /// camera's forward. None behind the camera, 90 degrees or more off its forward, or not finite.
  std::optional<glm::vec2> InView(const glm::vec3& screen, float cosOff) const;

  /// A name tag over a player: the name, the health bar (none for a maximum below one segment)
  /// and the radar mark's arrow, anchored at P (GUI pixels).
  struct NameTag {
    engine::Rect name, arrow;
    std::optional<Bar> bar;
  };
  /// None when the whole tag would lie off the screen.
  std::optional<NameTag> NameTagAt(glm::vec2 p, int maxhealth, int health) const;

  /// The capture-zone marker: its icon, and the distance text unless the zone is close (the
  /// icon then sits under the top bar).
  struct Marker {
    engine::Rect icon;
    std::optional<engine::Rect> text;
  };
  /// The marker of a zone DISTANCE metres away whose point projects to SCREEN (as InView). A
  /// zone behind the camera sticks to the bottom edge, mirrored; the marker stays inside a
  /// margin of the screen.
  Marker CaptureMarker(float distance, const glm::vec3& screen) const;

  /// A placed object's health bar at P (GUI pixels): the track and the part filled by HP of
  /// MAXHP (empty for a maximum that is not positive).
  struct EntityBar {
    engine::Rect back, fill;
  };
  EntityBar EntityBarAt(glm::vec2 p, float hp, float maxhp) const;
};
