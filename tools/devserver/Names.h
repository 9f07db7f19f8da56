// Player-name rules of the master server: the verdicts of a name change and the folded form
// under which names are unique.
#pragma once
#include <string>
#include <string_view>

namespace devserver::names {

/// The verdict byte of the name reply.
enum class Verdict : int { Accepted = 0, WrongLength = 1, NotAllowed = 2, Taken = 3 };

inline constexpr int kMinLength = 3;   // characters (code points), not bytes
inline constexpr int kMaxLength = 16;

/// Checks NAME alone (length, characters, blanks, reserved words); Taken is decided by the store.
/// Allowed characters: digits, Latin letters, the basic Cyrillic letters U+0410..U+044F, the
/// blank, "." and "_"; no blank at either end and never two in a row.
Verdict Check(std::string_view name);

/// NAME with Latin and basic Cyrillic letters in upper case: two names that fold alike are the
/// same name. Only meaningful for a name that Check accepted.
std::string Fold(std::string_view name);

}  // namespace devserver::names
