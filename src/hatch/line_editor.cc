/*
 * Builds one answer from single keys, echoing each character it takes, and tests finished text
 * against the same limits. The two public readers share ReadLine and the two public checks share
 * Fits, each pair passing its own lowest code and asterisk rule. Both paths ask Accepts, so a
 * change there moves typing and checking together.
 */
#include "hatch/line_editor.h"

#include "support/text.h"

namespace quorv {
namespace {

constexpr int kBackspace = 0x08;
constexpr int kCarriageReturn = 0x0D;
constexpr int kLowestFileNameKey = 0x21;
constexpr int kLowestTextKey = 0x20;

bool Accepts(int key, char ch, int lowestAccepted, bool acceptAsterisk) {
  return key >= lowestAccepted && (acceptAsterisk || ch != '*');
}

bool Fits(std::string_view text, size_t maxLength, int lowestAccepted, bool acceptAsterisk) {
  constexpr char kDelete = '\x7F';  // no character: the keys take it for a backspace
  if (text.size() > maxLength) return false;
  for (char ch : text) {
    if (ch == kDelete) return false;
    // The cast matters where char is signed: byte 81h would otherwise arrive as a negative key and
    // be refused.
    if (!Accepts(static_cast<unsigned char>(ch), ch, lowestAccepted, acceptAsterisk)) return false;
  }
  return true;
}

std::string ReadLine(Console& console, KeySource& keys, bool upperCase, size_t maxLength,
                     int lowestAccepted, bool acceptAsterisk) {
  std::string text;
  for (;;) {
    int key = keys.ReadKey();
    if (key == kCarriageReturn) return text;
    char ch = upperCase ? UpperCaseChar(static_cast<char>(key)) : static_cast<char>(key);
    // A key past the limit is dropped without an echo, yet the line stays open for backspace or
    // carriage return.
    if (text.size() < maxLength && Accepts(key, ch, lowestAccepted, acceptAsterisk)) {
      text += ch;
      console.Write(std::string(1, ch));
    }
    // Backspace, 08h, lies below both lowest codes, so the step above cannot have added it as
    // text.
    if (key == kBackspace && !text.empty()) {
      text.pop_back();
      console.Write("\b \b");
    }
  }
}

}  // namespace

std::string ReadFileNameLine(Console& console, KeySource& keys, size_t maxLength) {
  return ReadLine(console, keys, true, maxLength, kLowestFileNameKey, false);
}

std::string ReadTextLine(Console& console, KeySource& keys, bool upperCase, size_t maxLength) {
  return ReadLine(console, keys, upperCase, maxLength, kLowestTextKey, true);
}

bool FitsFileNameLine(std::string_view text, size_t maxLength) {
  return Fits(text, maxLength, kLowestFileNameKey, false);
}

bool FitsTextLine(std::string_view text, size_t maxLength) {
  return Fits(text, maxLength, kLowestTextKey, true);
}

}  // namespace quorv
