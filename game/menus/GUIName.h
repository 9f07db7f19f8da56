// The player-name screen: shows the name, edits it with the toolkit's text field (only digits,
// Latin and basic Cyrillic letters, blanks, "." and "_"), sends it to the master server and
// shows the server's verdict.
#pragma once
#include <string>
#include <string_view>

#include "engine/gui/Rect.h"
#include "engine/scene/Component.h"
#include "game/net/MasterProtocol.h"

class GUIName : public engine::Component {
 public:
  /// Typing stops once the name is longer than this many characters.
  static constexpr int kTypeLimit = 16;

  static inline GUIName* cs = nullptr;
  static inline bool show = false;
  /// The text field is open.
  static inline bool inEdit = false;
  /// The master server's verdict on the last name: -1 none, 0 accepted, 1 wrong length, 2 not
  /// allowed, 3 taken.
  static inline int errorname = -1;
  /// The name the master server holds (from the sign-in and every name reply); a cancelled edit
  /// goes back to it.
  static inline std::string serverName;

  std::string sChangeName = "CHANGE NAME", sEdit = "EDIT", sSave = "SAVE", sCancel = "CANCEL";
  std::string sIncorrectLen, sIncorrectName, sNameBusy, sNameConfirmed;
  engine::Rect rBody, rLine, rClose, rEdit, rNameError, rButton, rApply, rCancel;

  void Awake() override;
  void LoadLang();
  void LoadEnd() override;
  void OnResize() override;
  void OnGUI() override;

  static void SetActive(bool v);
  /// Called at content loaded; the name is not kept on the device, so there is nothing to read.
  static void Load() {}
  /// Sends the edited name to the master server and closes the editor.
  static void Save();
  /// Closes the editor and puts back the name the master server holds.
  static void Cancel();
  /// The master server's name (sign-in or name reply) and, for a reply, its verdict.
  static void OnServerName(const std::string& name, int verdict);

  /// Whether a typed character may go into a name.
  static bool Accepts(char32_t c);
  /// The part of TYPED that may be appended to NAME: accepted characters only, and none once
  /// NAME is longer than kTypeLimit characters.
  static std::string Filter(std::string_view name, std::string_view typed);
  /// The text of verdict V and whether it is the good one; empty for anything but 0..3.
  std::string VerdictText(int v) const;

  // Handler of the master link (main thread, from its dispatch).
  static void recv_name(const mastermsg::RecvName& m);

  static void ResetStatics();
};
