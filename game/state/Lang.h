// Localisation: the table of text keys ("_FIND_GAME") and their texts in the player's language.
#pragma once
#include <string>
#include <vector>

/// One table of key/text pairs, loaded once at start-up from the built-in text resource
/// "local_" + language code. Screens look their texts up in LoadLang and keep them.
class Lang {
 public:
  /// One table entry: the key and the text shown for it.
  struct LocalizedString {
    std::string original;
    std::string localized;
  };

  /// The table in file order; empty when no file was loaded.
  static inline std::vector<LocalizedString> strarr;

  /// Loads the table for the setting "lang" when it is set, else for the device language.
  static void Init();
  /// Replaces the table with the file "local_" + LOCAL; a missing file leaves it empty.
  static void Load(const std::string& local);
  /// The text for the key ORG, or ORG itself when no entry has that key.
  static std::string GetString(const std::string& org);

  /// The language file a device language selects: "ru" for Russian, Ukrainian and Belarusian,
  /// "en" for every other language.
  static std::string LanguageFor(const std::string& deviceLanguage);

  static void ResetStatics();
};
