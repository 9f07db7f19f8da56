// Playback of a demo file (game/net/Demo.h): its messages go through the game link's dispatch in
// time, with no game server and no sends, inside a match of their own; the viewer pauses,
// changes the speed, jumps forward and picks the view.
#pragma once
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "game/net/Demo.h"
#include "game/state/Lifetime.h"

/// One playback: from `demo FILE` until its match ends (its end, or the player leaving it).
class DemoPlayback : public Lifetime<DemoPlayback> {
 public:
  static constexpr float kMinSpeed = 0.25f, kMaxSpeed = 4.0f;
  /// Demo time left after the last record before the playback leaves for the menu (the
  /// results screen of a match that ended comes first).
  static constexpr double kTailMs = 6000.0;
  enum class View { FirstPerson, Follow, Free };

  demo::File file;
  std::string path;
  double clockMs = 0.0;
  size_t next = 0;
  float speed = 1.0f;
  bool paused = false;
  View view = View::FirstPerson;
  int follow = -1;  // the player followed, -1 for the first one present

  /// Dispatches every record due by the demo clock, advanced by DT real seconds.
  void Step(float dt);
  /// Dispatches every record of the next MS of demo time at once.
  void Skip(double ms);
  void SetSpeed(float s);
  /// The next view (first person, following a player, free), and the camera it takes.
  void NextView();
  /// Follows the next player present after the one followed now.
  void NextPlayer();
  /// Puts the cameras where the view wants them (every frame).
  void ApplyView();

 private:
  void Dispatch(const demo::Record& r);
  void DispatchUntil(double ms);
};

/// The per-frame step of the playback (on the boot object, after the game link) and its keys.
class DemoPlayer : public engine::Component {
 public:
  void EarlyUpdate() override;
  void LateUpdate() override;

  // What the console's commands do; each answers the line the console says (empty for none).
  /// Reads PATH and starts its playback (leaving any match), or says why the file is refused.
  static std::string Play(const std::string& path);
  static std::string Record(const std::string& path);
  static std::string StopRecord();
  static void Pause();
  static void Speed(const std::string& factor);
  static void Skip(const std::string& seconds);
  /// VIEW is first, follow (with the player's id, or the first one present) or free.
  static void SetView(const std::string& view, const std::string& id);
};
