// The word filter of the match chat: obscene word stems of the languages the game ships
// (Russian and English) are masked with asterisks in a received line, ordinary words that contain
// one of them are left alone, and every other letter keeps its case.
#pragma once
#include <string>
#include <string_view>

namespace chatfilter {

/// MSG with every masked stem starred (matched without regard to case, Latin and Cyrillic).
std::string Mask(std::string_view msg);

/// The code point CP in lower case (ASCII and Cyrillic; others unchanged).
char32_t Lower(char32_t cp);

}  // namespace chatfilter
