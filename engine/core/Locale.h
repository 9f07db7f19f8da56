// The device's language, as the platform reports it.
#pragma once
#include <string>

namespace engine {

/// The lower-case language code of the device's most preferred locale ("en", "uk", "de"), or an
/// empty string when the platform reports none.
std::string SystemLanguage();

}  // namespace engine
