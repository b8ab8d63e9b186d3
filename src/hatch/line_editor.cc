#include "hatch/line_editor.h"

#include "support/text.h"

namespace quorv {
namespace {

constexpr int kBackspace = 0x08;
constexpr int kCarriageReturn = 0x0D;

std::string ReadLine(RunContext& ctx, bool upperCase, size_t maxLength, int lowestAccepted,
                     bool acceptAsterisk) {
  std::string text;
  for (;;) {
    int key = ctx.keys.ReadKey();
    if (key == kCarriageReturn) return text;
    char ch = upperCase ? UpperCaseChar(static_cast<char>(key)) : static_cast<char>(key);
    if (text.size() < maxLength && key >= lowestAccepted && (acceptAsterisk || ch != '*')) {
      text += ch;
      ctx.console.Write(std::string(1, ch));
    }
    if (key == kBackspace && !text.empty()) {
      text.pop_back();
      ctx.console.Write("\b \b");
    }
  }
}

}  // namespace

std::string ReadFileNameLine(RunContext& ctx, size_t maxLength) {
  return ReadLine(ctx, true, maxLength, 0x21, false);
}

std::string ReadTextLine(RunContext& ctx, bool upperCase, size_t maxLength) {
  return ReadLine(ctx, upperCase, maxLength, 0x20, true);
}

}  // namespace quorv
