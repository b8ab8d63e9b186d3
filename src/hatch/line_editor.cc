#include "hatch/line_editor.h"

#include "support/text.h"

namespace quorv {
namespace {

constexpr int kBackspace = 0x08;
constexpr int kCarriageReturn = 0x0D;

std::string ReadLine(Console& console, KeySource& keys, bool upperCase, size_t maxLength,
                     int lowestAccepted, bool acceptAsterisk) {
  std::string text;
  for (;;) {
    int key = keys.ReadKey();
    if (key == kCarriageReturn) return text;
    char ch = upperCase ? UpperCaseChar(static_cast<char>(key)) : static_cast<char>(key);
    if (text.size() < maxLength && key >= lowestAccepted && (acceptAsterisk || ch != '*')) {
      text += ch;
      console.Write(std::string(1, ch));
    }
    if (key == kBackspace && !text.empty()) {
      text.pop_back();
      console.Write("\b \b");
    }
  }
}

}  // namespace

std::string ReadFileNameLine(Console& console, KeySource& keys, size_t maxLength) {
  return ReadLine(console, keys, true, maxLength, 0x21, false);
}

std::string ReadTextLine(Console& console, KeySource& keys, bool upperCase, size_t maxLength) {
  return ReadLine(console, keys, upperCase, maxLength, 0x20, true);
}

}  // namespace quorv
