/*
 * Translates between the engine's key codes, SDL's scancodes and SDL's name strings. Keys go
 * through the scancode both ways: a name becomes a scancode and then a key code, and a key code
 * becomes a scancode and then a name. Letters, the digits 1 to 9 and F1 to F12 are mapped by
 * arithmetic, the other keys by a search of one table. Controller names need no table, since SDL's
 * numbers serve directly as engine indices.
 */
#include "engine/input/KeyNames.h"

#include <SDL2/SDL.h>

#include <array>
#include <string>

namespace engine {
namespace {

struct KeyScancode {
  KeyCode key;
  SDL_Scancode scancode;
};

// The keys the engine reads, by the SDL scancode of their place on the keyboard. Letters,
// digits and F-keys follow in runs, both here and in SDL's enum.
constexpr KeyScancode kNamed[] = {
    {KeyCode::Alpha0, SDL_SCANCODE_0},
    {KeyCode::Space, SDL_SCANCODE_SPACE},
    {KeyCode::Return, SDL_SCANCODE_RETURN},
    {KeyCode::KeypadEnter, SDL_SCANCODE_KP_ENTER},
    {KeyCode::Escape, SDL_SCANCODE_ESCAPE},
    {KeyCode::Backspace, SDL_SCANCODE_BACKSPACE},
    {KeyCode::Tab, SDL_SCANCODE_TAB},
    {KeyCode::Delete, SDL_SCANCODE_DELETE},
    {KeyCode::Insert, SDL_SCANCODE_INSERT},
    {KeyCode::UpArrow, SDL_SCANCODE_UP},
    {KeyCode::DownArrow, SDL_SCANCODE_DOWN},
    {KeyCode::LeftArrow, SDL_SCANCODE_LEFT},
    {KeyCode::RightArrow, SDL_SCANCODE_RIGHT},
    {KeyCode::Home, SDL_SCANCODE_HOME},
    {KeyCode::End, SDL_SCANCODE_END},
    {KeyCode::PageUp, SDL_SCANCODE_PAGEUP},
    {KeyCode::PageDown, SDL_SCANCODE_PAGEDOWN},
    {KeyCode::LeftShift, SDL_SCANCODE_LSHIFT},
    {KeyCode::RightShift, SDL_SCANCODE_RSHIFT},
    {KeyCode::LeftControl, SDL_SCANCODE_LCTRL},
    {KeyCode::RightControl, SDL_SCANCODE_RCTRL},
    {KeyCode::LeftAlt, SDL_SCANCODE_LALT},
    {KeyCode::RightAlt, SDL_SCANCODE_RALT},
    {KeyCode::LeftCommand, SDL_SCANCODE_LGUI},
    {KeyCode::RightCommand, SDL_SCANCODE_RGUI},
    {KeyCode::Minus, SDL_SCANCODE_MINUS},
    {KeyCode::Equals, SDL_SCANCODE_EQUALS},
    {KeyCode::BackQuote, SDL_SCANCODE_GRAVE},
    {KeyCode::Comma, SDL_SCANCODE_COMMA},
    {KeyCode::Period, SDL_SCANCODE_PERIOD},
    {KeyCode::Slash, SDL_SCANCODE_SLASH},
    {KeyCode::Semicolon, SDL_SCANCODE_SEMICOLON},
    {KeyCode::Quote, SDL_SCANCODE_APOSTROPHE},
    {KeyCode::LeftBracket, SDL_SCANCODE_LEFTBRACKET},
    {KeyCode::RightBracket, SDL_SCANCODE_RIGHTBRACKET},
    {KeyCode::Backslash, SDL_SCANCODE_BACKSLASH},
    {KeyCode::KeypadMinus, SDL_SCANCODE_KP_MINUS},
    {KeyCode::KeypadPlus, SDL_SCANCODE_KP_PLUS},
};

int Offset(KeyCode k, KeyCode first) { return static_cast<int>(k) - static_cast<int>(first); }
// Steps within a run of consecutive enum values. Callers check the range first, since the cast
// itself accepts any number.
KeyCode Plus(KeyCode first, int n) { return static_cast<KeyCode>(static_cast<int>(first) + n); }

SDL_Scancode ScancodeOf(KeyCode k) {
  if (k >= KeyCode::A && k <= KeyCode::Z) return static_cast<SDL_Scancode>(SDL_SCANCODE_A + Offset(k, KeyCode::A));
  // Zero is not part of this run because SDL numbers it after 9, so Alpha0 is found in the table
  // instead. Alpha3 has offset 2 and gives SDL_SCANCODE_1 + 2, which is SDL_SCANCODE_3.
  if (k >= KeyCode::Alpha1 && k <= KeyCode::Alpha9)
    return static_cast<SDL_Scancode>(SDL_SCANCODE_1 + Offset(k, KeyCode::Alpha1));
  if (k >= KeyCode::F1 && k <= KeyCode::F12) return static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + Offset(k, KeyCode::F1));
  for (const KeyScancode& e : kNamed)
    if (e.key == k) return e.scancode;
  return SDL_SCANCODE_UNKNOWN;
}

}  // namespace

KeyCode KeyFromScancode(int s) {
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return Plus(KeyCode::A, s - SDL_SCANCODE_A);
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return Plus(KeyCode::Alpha1, s - SDL_SCANCODE_1);
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) return Plus(KeyCode::F1, s - SDL_SCANCODE_F1);
  // This mapping goes one way: ScancodeOf(KeyCode::Escape) finds the table's SDL_SCANCODE_ESCAPE,
  // so KeyName gives the keyboard key's name.
  if (s == SDL_SCANCODE_AC_BACK) return KeyCode::Escape;  // the phone's back key
  for (const KeyScancode& e : kNamed)
    if (e.scancode == s) return e.key;
  return KeyCode::None;
}

// SDL's scancode names are its key names for every key the engine reads, and looking them up
// needs no initialised video subsystem (headless runs have none).
std::optional<KeyCode> KeyFromName(std::string_view name) {
  if (name.empty()) return std::nullopt;
  // The copy adds the terminating zero that SDL needs and a string_view need not have.
  SDL_Scancode s = SDL_GetScancodeFromName(std::string(name).c_str());
  KeyCode k = KeyFromScancode(s);
  // None covers both failures: a name SDL does not know, whose SDL_SCANCODE_UNKNOWN is in no run
  // and no table row, and a known key without a key code.
  if (k == KeyCode::None) return std::nullopt;
  return k;
}

std::string_view KeyName(KeyCode key) {
  SDL_Scancode s = ScancodeOf(key);
  return s == SDL_SCANCODE_UNKNOWN ? std::string_view{} : std::string_view(SDL_GetScancodeName(s));
}

std::optional<PadInput> PadFromName(std::string_view name) {
  std::string n(name);
  SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(n.c_str());
  // SDL's number is stored unchanged, so PadButton has to count in SDL's order. The upper bound
  // drops buttons that SDL can name but PadButton does not cover.
  if (b != SDL_CONTROLLER_BUTTON_INVALID && b < static_cast<int>(PadButton::Count)) return PadInput{false, b};
  SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(n.c_str());
  if (a != SDL_CONTROLLER_AXIS_INVALID && a < static_cast<int>(PadAxis::Count)) return PadInput{true, a};
  return std::nullopt;
}

std::string_view PadButtonName(PadButton b) {
  const char* n = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(b));
  // SDL returns null for a number without a name, and a string_view must not be built from null.
  return n ? n : "";
}

std::string_view PadAxisName(PadAxis a) {
  const char* n = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(a));
  return n ? n : "";
}

}  // namespace engine
