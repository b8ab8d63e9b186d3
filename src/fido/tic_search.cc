/*
 * Finds keywords in a TIC's lines by three rules: anywhere in a line, as its first word, or at its
 * very start. The searches keep no state of their own; a caller continues one by passing back a
 * line number, and KeywordValue then cuts the value from the line found.
 */
#include "fido/tic_search.h"

#include "platform/ascii_case.h"
#include "support/text.h"

namespace quorv {
namespace {

bool IsLineBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view WithoutLeadingBlanks(std::string_view line) {
  while (!line.empty() && IsLineBlank(line.front())) line.remove_prefix(1);
  return line;
}

}  // namespace

int FindLineContaining(const TicLines& lines, std::string_view keyword, int after) {
  // An empty keyword matches the very next line: with five lines, after = 2 gives 3 and after = 5
  // gives 0.
  if (keyword.empty()) return after < lines.count() ? after + 1 : 0;
  const char first = UpperCaseChar(keyword.front());
  for (int n = after + 1; n <= lines.count(); ++n) {
    const std::string_view line = lines.Line(n);
    for (size_t at = 0; at + keyword.size() <= line.size(); ++at) {
      if (UpperCaseChar(line[at]) == first && StartsWithFolded(line.substr(at), keyword)) return n;
    }
  }
  return 0;
}

int FindFirstWordLine(const TicLines& lines, std::string_view keyword) {
  for (int n = 1; n <= lines.count(); ++n) {
    const std::string_view line = WithoutLeadingBlanks(lines.Line(n));
    // The size test comes first, so the character after the keyword is read only when there is
    // one.
    if (StartsWithFolded(line, keyword) &&
        (line.size() == keyword.size() || IsLineBlank(line[keyword.size()]))) {
      return n;
    }
  }
  return 0;
}

std::string FirstWordValue(const TicLines& lines, std::string_view keyword, int n) {
  return KeywordValue(keyword, WithoutLeadingBlanks(lines.Line(n)));
}

int FindNextLineStarting(const TicLines& lines, std::string_view keyword, int& index) {
  // A miss leaves index at the last line, so a repeated call returns 0 at once.
  while (index < lines.count()) {
    ++index;
    if (StartsWithFolded(lines.Line(index), keyword)) return index;
  }
  return 0;
}

std::string NextStartingValue(const TicLines& lines, std::string_view keyword, int& index) {
  if (FindNextLineStarting(lines, keyword, index) == 0) return {};
  return KeywordValue(keyword, lines.Line(index));
}

}  // namespace quorv
