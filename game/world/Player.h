// One roster entry: the replicated state of one player of a match, by server-assigned id.
#pragma once
#include <array>
#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "engine/assets/Assets.h"

class PlayerObject;

/// Movement key flags of a position update (one byte on the wire).
struct KeyBase {
  static constexpr int plus_x = 1, minus_x = 2, plus_z = 4, minus_z = 8, inair = 16, inzoom = 32, r2 = 64, r3 = 128;
};

/// A player's record. Positions are world metres, angles degrees. The avatar that shows it is
/// built from this record by PLC::UpdatePlayer.
struct Player {
  /// The avatar; null until the player is described.
  std::shared_ptr<PlayerObject> po;
  int index = 0;
  std::string playername;
  int level = 0;
  std::string sLevel = "0";
  int team = 2;  // 0 red, 1 blue; 2 until the first description
  int classid = 0;
  int maxhealth = 0;
  int health = 0;  // 0: dead
  /// Killed and not yet spawned again: its body lies where it fell and is no target.
  bool fallen = false;
  int defaultspeed = 0;  // percent; 100 is 5.5 m/s
  int armor = 0;
  std::array<int, 4> wid{};
  std::array<int, 4> sid{};
  int currwid = 0;
  /// Skin material of each loadout slot's third-person model (slot 2 also dresses thrown shields).
  std::array<engine::MaterialPtr, 4> skinmat{};
  glm::vec3 prevPos{0.0f}, currPos{0.0f}, Pos{0.0f};
  std::array<float, 2> prevRot{}, currRot{}, Rot{};  // [0] pitch, [1] yaw
  bool updatepos = true, updaterot = true;
  /// Upper-body one-shot bookkeeping: a one-shot plays (resetanim) and its first frame is not
  /// yet to be trusted (skipframe).
  bool resetanim = false, skipframe = false;
  /// The next footstep plays when dist reaches this.
  float tFS = 0.0f;
  /// Horizontal distance walked (footsteps).
  float dist = 0.0f;
  /// Name tag shown; revealed by an enemy scan (mark) until tVisible.
  bool visible = false;
  bool mark = false;
  float tVisible = 0.0f;
  std::string sDamage = "0", sDeaths = "0", sFrags = "0", sScore = "0";
  /// Game time at which the avatar's muzzle flash goes out, while showmuzzle.
  float timemuzzle = 0.0f;
  bool showmuzzle = false;
};
