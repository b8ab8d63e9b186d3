// The description of one file as the network carries it: the one-line description of a TIC's Desc
// line and the long description, up to 20 lines (a TIC's LDesc lines, an archive's FILE_ID.DIZ or
// DESC.SDI, shaped for the file list). One value goes from the inbound TIC through the archive's
// description file and the file list to the outbound TICs; nothing here reads or writes a file.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorv {

inline constexpr int kMaxDescLines = 20;

struct Description {
  std::string desc;                                  // the one-line description
  std::array<std::string, kMaxDescLines> descLines;  // lines 1 to 20 are [0] to [19]
  uint8_t descLineCount = 0;                         // how many of descLines are in use

  // Empties all 20 lines and sets the count to 0; `desc` stays.
  void ClearLines() {
    for (auto& line : descLines) line.clear();
    descLineCount = 0;
  }
  // Stores `line` as the next line; a line past the 20th is dropped.
  void AddLine(std::string_view line) {
    if (descLineCount >= kMaxDescLines) return;
    descLines[descLineCount++] = std::string(line);
  }
  // The count, but never more than the 20 lines there are.
  int LineCount() const { return std::min<int>(descLineCount, kMaxDescLines); }
  // Lines 1 to LineCount().
  std::vector<std::string> Lines() const {
    return std::vector<std::string>(descLines.begin(), descLines.begin() + LineCount());
  }

  bool operator==(const Description&) const = default;
};

}  // namespace quorv
