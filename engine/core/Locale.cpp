#include "engine/core/Locale.h"

#include <SDL.h>

#include <cctype>

namespace engine {

// SDL answers from the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) on desktop systems and
// from the system settings on phones; the call needs neither SDL_Init nor a window.
std::string SystemLanguage() {
  SDL_Locale* locales = SDL_GetPreferredLocales();
  if (!locales) return {};
  std::string lang = locales[0].language ? locales[0].language : "";
  SDL_free(locales);
  for (char& c : lang) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lang;
}

}  // namespace engine
