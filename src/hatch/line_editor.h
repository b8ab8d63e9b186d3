// The two line editors of the hatch dialogue. Keys are read one at a time (the console does not
// echo them) and shown as they are accepted; backspace takes back the last character; carriage
// return ends the line and is not shown.
#pragma once

#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/keyboard.h"

namespace quorv {

// A file path: keys upper-cased, only codes above 20h and no "*" accepted, at most maxLength.
std::string ReadFileNameLine(Console& console, KeySource& keys, size_t maxLength);

// A text line: keys upper-cased only when `upperCase` is set; every code from 20h up accepted.
std::string ReadTextLine(Console& console, KeySource& keys, bool upperCase, size_t maxLength);

// True when the editor of the same name could give `text`: every character one it accepts, and
// no more of them than maxLength. An answer given another way is held to the same rules.
bool FitsFileNameLine(std::string_view text, size_t maxLength);
bool FitsTextLine(std::string_view text, size_t maxLength);

}  // namespace quorv
