// The one upper-casing of a character that the whole program shares: a to z become A to Z; every
// other byte, the accented letters of code page 437 too, is kept, as DOS compares names.
#pragma once

namespace quorv {

inline constexpr char UpperCaseChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace quorv
