/*
 * Turns the screen's cells, counted from 1, into lines, dropping the blanks after the text and the
 * empty rows below it.
 */
#include "context_test_bed.h"

namespace quorv::test {

std::vector<std::string> ScreenRows(const Console& console) {
  std::vector<std::string> rows;
  for (int row = 1; row <= Console::kRows; ++row) {
    std::string text;
    for (int column = 1; column <= Console::kColumns; ++column) {
      text += static_cast<char>(console.CellAt(column, row).ch);
    }
    // A blank row gives npos, and npos + 1 wraps to 0, so the whole row is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

}  // namespace quorv::test
