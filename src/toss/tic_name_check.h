// The safety rules for names that come from another system's TIC file. A received TIC may name
// only a plain file beside it: no path, no drive, no control character, and none of the files the
// program keeps for itself where the file is read or lands (other TICs, the area file list and its
// temporary copy). Without these rules a TIC could make the toss loop move, delete or overwrite
// files outside the one it announces. A name must also be one that every program down the line
// can carry: a mailer splits an attach subject at blanks, FILES.LST takes a line's first word for
// the name, and a DOS downlink cannot hold the characters DOS refuses in names. Long names and
// lower case (nodelist_2026_357.txt) are fine.
#pragma once

#include <string_view>

namespace quorv {

// Not empty, not "." or "..", and without "\", "/", ":" or any control character (below 20h, or
// 7Fh).
bool IsPlainFileName(std::string_view name);

// A plain name that holds none of the characters a DOS name cannot hold: no blank and none of
// " * + , ; < = > ? [ ] |.
bool IsCarriedFileName(std::string_view name);

// FILES.LST or FILES~.LST, in any case.
bool NamesFileList(std::string_view name);

// What a File value must be: a carried name that does not end in ".TIC" (in any case) and is not
// a file list.
bool IsSafeTicFileValue(std::string_view name);

// What a Replaces value must be: the same as a File value, a carried name that is neither a TIC
// nor a file list.
bool IsSafeReplacesValue(std::string_view name);

}  // namespace quorv
