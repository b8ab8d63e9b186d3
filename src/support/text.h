// The text, number and keyword-value rules that every part of the program shares. Texts are
// byte strings in code page 437; a blank is the character 20h and no other character counts as
// one. Positions are counted from 1. None of these utilities fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii_case.h"

namespace quorv {

// a to z become A to Z; every other byte, the accented letters of code page 437 too, is kept.
std::string UpperCase(std::string_view text);

std::string LeftChars(std::string_view text, size_t n);
std::string PadRightBlanks(std::string_view text, size_t width);  // never cuts
std::string PadRightNul(std::string_view text, size_t width);     // never cuts
std::string PadLeftBlanks(std::string_view text, size_t width);   // never cuts
// Width or more characters: the first `width`; otherwise fill characters in front.
std::string FitRight(std::string_view text, char fill, size_t width);
// Cut to `width`, then fill characters appended up to `width`.
std::string FitLeft(std::string_view text, char fill, size_t width);
std::string TrimLeadingBlanks(std::string_view text);
std::string TrimTrailingBlanks(std::string_view text);

// The first blank-separated word of `list`, upper-cased; the list loses everything up to and
// including that word. A list of blanks only gives the empty text and stays as it was.
std::string TakeWord(std::string& list);
// The same for a list seen through a view, which loses its front the same way.
std::string TakeWord(std::string_view& list);
// The same word as it stands in the list, not upper-cased.
std::string_view TakeWordView(std::string_view& list);

// The characters before the first "@"; the whole text when it has none.
std::string BeforeAt(std::string_view text);

// The value rule of every keyword line: the text after the first occurrence of `keyword` (both
// upper-cased for the search), leading blanks skipped, up to the first ";", with characters of
// code 32 or less removed from both ends. Empty when the keyword does not occur.
std::string KeywordValue(std::string_view keyword, std::string_view line);

// The characters after the last ":", "\" or "/" (the last character itself is not looked at).
std::string FileNamePart(std::string_view path);

// A directory as the console and the log show it: without its last character, the separator that
// the program's directory values end with.
std::string_view WithoutSeparator(std::string_view directory);

// Appends the path's own separator ("/" for a POSIX-style path, else "\") when the text is not
// empty and does not already end with a separator.
void AddSeparator(std::string& text);
std::string WithSeparator(std::string_view text);

// The number's decimal text: no leading zeros, no blanks, "-" in front of a negative number.
std::string DecimalText(int64_t n);
std::string TwoDigits(uint16_t n);
// Appends TwoDigits(n) for a part of a date or a time: two digits, or all of a larger number's.
void AppendTwoDigits(std::string& out, int n);
std::string HexByte(uint8_t n);
std::string HexWord(uint16_t n);
std::string HexLong(uint32_t n);

// Whole decimal numbers as the configuration and the TIC files write them: optional blanks are not
// allowed, an optional sign is. False for anything else (an empty text included).
bool ParseWholeNumber(std::string_view text, int64_t* value);

// The lines of a text that end in LF (a CR before it dropped), of any length; a last line without
// its LF was cut short and is not one. For the program's own records, written a whole line at a
// time.
std::vector<std::string> EndedLines(std::string_view bytes);

}  // namespace quorv
