// The developer map loader: back to the menu, and a picker of the locally built map packs that
// loads the chosen one without a server, as the console's "map" command does.
#pragma once
#include <string>
#include <vector>

#include "engine/scene/Component.h"

/// One map of the picker: the name shown and the pack it loads ("map2" and version "v0").
struct MapData {
  std::string title;
  std::string url;
  std::string version;
};

class GUIDev : public engine::Component {
 public:
  static constexpr int kListRows = 10;

  static inline GUIDev* cs = nullptr;
  static inline bool show = false;
  static inline std::vector<MapData> maplist;
  static inline int currmap = -1;

  /// 0 idle, 1 the map picker is open.
  int state = 0;

  void Awake() override { cs = this; }
  void OnGUI() override;

  static void SetActive(bool v) { show = v; }
  /// Fills `maplist` from the locally built map packs ("<name>_<version>.webp" files in DIR),
  /// sorted by name; files of any other form are left out.
  static void LoadMapList(const std::string& dir);
  /// The folder of the locally built map packs next to the application's data.
  static std::string LocalMapDir();
  /// Loads map I of the list as the console's "map" command does.
  static void Load(int i);

  static void ResetStatics() {
    cs = nullptr;
    show = false;
    maplist.clear();
    currmap = -1;
  }
};
