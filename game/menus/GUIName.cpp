/*
 * Runs the screen on which the player edits their name. While the editor is open, OnGUI passes
 * typed characters through Filter and lets the text field change Controll::playername directly.
 * Save hands that name to MasterClient; the reply comes back through recv_name to OnServerName,
 * which records the server's name and the verdict drawn under the field. Cancel uses the recorded
 * name to undo an edit, and inEdit decides whether a reply may replace the shown text.
 */
#include "game/menus/GUIName.h"

#include "engine/core/Platform.h"
#include "engine/core/Utf8.h"
#include "engine/gui/GUI.h"
#include "engine/input/Input.h"
#include "game/state/Lang.h"
#include "game/gui/GUIM.h"
#include "game/menus/GUITop.h"
#include "game/gui/MenuDraw.h"
#include "game/menus/Screens.h"
#include "game/net/MasterClient.h"
#include "game/player/Controll.h"

using engine::GUI;
using menu::S;
using menu::W;

namespace {

// Counts code points, not bytes, so that Cyrillic and Latin names meet the same limit: "Ян" is
// four bytes in UTF-8 but counts as 2. Next moves i forward, which is what ends the loop.
size_t CountChars(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size();) {
    engine::utf8::Next(s, i);
    ++n;
  }
  return n;
}

}  // namespace

void GUIName::Awake() {
  cs = this;
  LoadLang();
}

void GUIName::LoadLang() {
  sChangeName = Lang::GetString("_CHANGE_NAME");
  sEdit = Lang::GetString("_EDIT");
  sSave = Lang::GetString("_SAVE");
  sCancel = Lang::GetString("_CANCEL");
  sIncorrectLen = Lang::GetString("_INCORRECT_LEN");
  sIncorrectName = Lang::GetString("_INCORRECT_NAME");
  sNameBusy = Lang::GetString("_NAME_ALREADY_TAKEN");
  sNameConfirmed = Lang::GetString("_NAME_CONFIRMED");
}

void GUIName::LoadEnd() {
  LoadLang();
  OnResize();
}

// rBody.width must hold exactly W(), because OnGUI compares the two to notice a changed width and
// lay the screen out again.
void GUIName::OnResize() {
  float w = W();
  rBody = {0, S(154), w, S(480)};
  rLine = {S(13), S(167), w - S(79), S(41)};
  rClose = {w - S(54), S(167), S(41), S(41)};
  rEdit = {w / 2 - S(120), S(280), S(240), S(40)};
  rNameError = {w / 2 - S(200), S(340), S(400), S(40)};
  rButton = {w / 2 - S(90), S(400), S(180), S(40)};
  rApply = {w / 2 + S(180), S(580), S(120), S(40)};
  rCancel = {w / 2 + S(46), S(580), S(120), S(40)};
}

// Clearing the verdict keeps the result of an earlier attempt from showing when the screen opens
// again.
void GUIName::SetActive(bool v) {
  show = v;
  errorname = -1;
}

// With inEdit already off, the reply is free to replace the shown name. Without a MasterClient the
// editor still closes, but nothing is sent.
void GUIName::Save() {
  inEdit = false;
  if (MasterClient::cs) MasterClient::cs->send_name(Controll::playername);
}

// Until the server has given a name, serverName is empty and the typed text stays, rather than
// being replaced by a blank.
void GUIName::Cancel() {
  inEdit = false;
  if (!serverName.empty()) Controll::playername = serverName;
}

void GUIName::OnServerName(const std::string& name, int verdict) {
  serverName = name;
  // The server's name replaces what is shown, unless the player is typing a new one.
  if (!inEdit) Controll::playername = name;
  errorname = verdict;
}

// The range 0x410 to 0x44F runs from А to я; Ё (0x401) and ё (0x451) lie outside it and are
// refused.
bool GUIName::Accepts(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x410 && c <= 0x44F) ||
         c == ' ' || c == '.' || c == '_';
}

std::string GUIName::Filter(std::string_view name, std::string_view typed) {
  std::string kept;
  size_t n = CountChars(name);
  for (size_t i = 0; i < typed.size();) {
    char32_t c = engine::utf8::Next(typed, i);
    // Tested before each append: a 15-character name offered "abc" takes "a" and "b", reaches 17
    // and stops. Refused characters do not count.
    if (n > static_cast<size_t>(kTypeLimit)) break;
    if (c == engine::utf8::kInvalid || !Accepts(c)) continue;
    engine::utf8::Append(kept, c);
    ++n;
  }
  return kept;
}

std::string GUIName::VerdictText(int v) const {
  switch (v) {
    case 0: return sNameConfirmed;
    case 1: return sIncorrectLen;
    case 2: return sIncorrectName;
    case 3: return sNameBusy;
    default: return {};
  }
}

void GUIName::OnGUI() {
  if (!show) return;
  if (rBody.width != W()) OnResize();
  GUI::PushId(engine::ControlKey::Of("GUIName"));
  GUITop::DrawMenu();
  menu::Fill(rBody, menu::kPanel);
  menu::Fill(rLine, menu::kRow);
  GUIM::DrawText(rLine, sChangeName, 4, BaseColor::White, 0, 16, true);
  if (inEdit) {
    // Only the characters a name may hold reach the field.
    std::string& typed = GUI::typedText();
    // Must come before DrawEdit below, so that the field finds the text already filtered.
    typed = Filter(Controll::playername, typed);
    bool save = menu::ActionButton(rApply, sSave, 16);
    bool cancel = menu::PlainButton(rCancel, sCancel, 16);
    if (GUI::KeyPressed(engine::KeyCode::Return) || GUI::KeyPressed(engine::KeyCode::KeypadEnter)) {
      GUI::UseKey(engine::KeyCode::Return);
      GUI::UseKey(engine::KeyCode::KeypadEnter);
      save = true;
    }
    // Cancel wins if both are asked for in one pass. Either way the field is not drawn, so it
    // cannot alter the name after it was sent or restored.
    if (cancel) {
      Cancel();
    } else if (save) {
      Save();
    } else {
      menu::Fill(rEdit, {0, 0, 0, 0.5f});
      menu::Fill({rEdit.x, rEdit.yMax() - S(2), rEdit.width, S(2)}, menu::kAccent);
      GUIM::DrawEdit(rEdit, Controll::playername, 4, BaseColor::White, 0, 16, false);
    }
  } else {
    menu::Fill(rEdit, menu::kRow);
    GUIM::DrawText(rEdit, Controll::playername, 4, BaseColor::White, 0, 16, true);
    if (menu::PlainButton(rButton, sEdit, 16)) {
      inEdit = true;
      // Done once on opening; the field itself appears from the next pass on, in the branch above.
      GUI::FocusControl("123");
      GUI::MoveCaretToEnd();
    }
  }
  std::string verdict = VerdictText(errorname);
  if (!verdict.empty())
    GUIM::DrawText(rNameError, verdict, 4, errorname == 0 ? BaseColor::Green : BaseColor::Orange, 0, 16, true);
  if (menu::IconButton(rClose, menu::Picture("GUI/close"), "X", menu::kAccent)) {
    // Without this the editor would stay open behind the next screen, with the half-typed name
    // left in Controll::playername.
    Cancel();
    Screens::Show(Screen::Main);
  }
  GUI::PopId();
}

void GUIName::ResetStatics() {
  cs = nullptr;
  show = false;
  inEdit = false;
  errorname = -1;
  serverName.clear();
}

// ---------------------------------------------------------------- handlers of the master link

void GUIName::recv_name(const mastermsg::RecvName& m) {
  GUIName::OnServerName(m.name, m.error);
}
