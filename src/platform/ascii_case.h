// The one upper-casing of a character that the whole program shares: a to z become A to Z; every
// other byte, the accented letters of code page 437 too, is kept, as DOS compares names.
#pragma once

#include <string_view>

namespace quorv {

inline constexpr char UpperCaseChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// True when `text` begins with `prefix`, letters compared without regard to case.
inline constexpr bool StartsWithFolded(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (UpperCaseChar(text[i]) != UpperCaseChar(prefix[i])) return false;
  }
  return true;
}

// True when `text` ends with `suffix`, letters compared without regard to case.
inline constexpr bool EndsWithFolded(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         StartsWithFolded(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace quorv
