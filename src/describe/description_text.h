// The shaping of a file's description for the BBS file list: trailing blanks removed, every line
// longer than 41 characters broken at its last blank within the first 40 columns with the rest
// flowing into the following lines, at most 20 lines, and every line filled with blanks to exactly
// 42 characters, the width of the list's description column. The lines are changed in place, so
// the outbound TICs of the file carry the shaped text too.
#pragma once

#include "fido/description.h"
#include "platform/console.h"

namespace quorv {

inline constexpr size_t kDescriptionWidth = 42;

// Shapes descLines 1 to descLineCount (at least line 1, which holds the TIC's own description when
// a description file had no text); descLineCount becomes 1 to 20.
void ShapeDescriptionLines(Description& description);

// ShapeDescriptionLines, then a backspace and "Finished!": the caller has just written
// "Processing Description...", whose last point the word overwrites.
void FormatDescription(Console& console, Description& description);

}  // namespace quorv
