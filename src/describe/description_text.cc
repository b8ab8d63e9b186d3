#include "describe/description_text.h"

#include <string>

#include "support/text.h"

namespace quorv {
namespace {

constexpr size_t kWrapAbove = 41;    // a longer line is broken
constexpr size_t kBreakSearch = 40;  // the last column looked at for a blank
constexpr size_t kKeptWithoutBlank = 40;
constexpr size_t kMaxLine = 255;

}  // namespace

void ShapeDescriptionLines(Description& description) {
  auto& lines = description.descLines;
  int n = description.descLineCount < 1 ? 1 : description.descLineCount;
  if (n > kMaxDescLines) n = kMaxDescLines;
  // In place: a line's own room is reused.
  for (int j = 0; j < n; ++j) {
    const size_t last = lines[j].find_last_not_of(' ');
    lines[j].resize(last == std::string::npos ? 0 : last + 1);
  }

  for (int j = 0; j < n; ++j) {
    std::string& line = lines[j];
    if (line.size() <= kWrapAbove) continue;
    size_t blank = line.rfind(' ', kBreakSearch - 1);
    std::string remainder;
    if (blank != std::string::npos) {
      remainder = line.substr(blank + 1);
      line.resize(blank);
    } else {
      remainder = line.substr(kKeptWithoutBlank);
      line.resize(kKeptWithoutBlank);
    }
    if (j + 1 < kMaxDescLines) {
      std::string& next = lines[j + 1];
      if (j + 1 == n) {
        // A new line is started: whatever that slot held is no part of the description.
        ++n;
        next.clear();
      }
      next = next.empty() ? remainder : LeftChars(remainder + " " + next, kMaxLine);
    }
    // The remainder of line 20 is lost.
  }

  description.descLineCount = static_cast<uint8_t>(n);
  for (int j = 0; j < n; ++j) {
    if (lines[j].size() < kDescriptionWidth) lines[j].resize(kDescriptionWidth, ' ');
  }
}

void FormatDescription(Console& console, Description& description) {
  ShapeDescriptionLines(description);
  console.WriteLine("\bFinished!");
}

}  // namespace quorv
