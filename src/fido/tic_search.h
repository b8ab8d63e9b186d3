// The searches over the lines of a TIC, one per rule by which a keyword is found in a line. Which
// rule a keyword is read by is part of what peers' TICs are accepted with, so each keyword keeps
// its own: Area, Desc, File and From anywhere in a line; Pw and Replaces only as a line's first
// word; the lines that are carried on or checked (Path, Seenby, Log, Size, CRC) by how they start.
// All compare letters without regard to case. Line numbers count from 1; 0 means none.
#pragma once

#include <string>
#include <string_view>

#include "fido/tic_record.h"

namespace quorv {

// The number of the first line after `after` (0 = from the start) that contains `keyword`
// anywhere, both upper-cased; 0 when none does.
int FindLineContaining(const TicLines& lines, std::string_view keyword, int after);

// The number of the first line whose first word is `keyword` without regard to case: after any
// blanks or tabs, the keyword, then a blank, a tab or the end of the line. 0 when none is.
int FindFirstWordLine(const TicLines& lines, std::string_view keyword);
// The value (KeywordValue) of line `n`, which FindFirstWordLine found for `keyword`.
std::string FirstWordValue(const TicLines& lines, std::string_view keyword, int n);

// The number of the next line after `index` whose first characters equal `keyword` without
// regard to case, or 0; `index` is advanced by the search.
int FindNextLineStarting(const TicLines& lines, std::string_view keyword, int& index);
// The value (KeywordValue) of the line FindNextLineStarting finds; empty when none.
std::string NextStartingValue(const TicLines& lines, std::string_view keyword, int& index);

}  // namespace quorv
