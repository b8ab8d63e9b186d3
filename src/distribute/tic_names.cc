#include "distribute/tic_names.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace quorv {
namespace {

constexpr int kNameCount = 36 * 36 * 36;  // every three characters of 0-9 and A-Z, 000 included
constexpr int kLastDecimal = 999;

// A name's value as a number in base 36 ("000" is 0, "ZZZ" is 46,655), and back.
int Base36Value(std::string_view name) {
  int value = 0;
  for (char c : name) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'A' && c <= 'Z') digit = c - 'A' + 10;
    if (c >= 'a' && c <= 'z') digit = c - 'a' + 10;
    if (digit < 0) return -1;
    value = value * 36 + digit;
  }
  return value;
}

// The sequence numbers in name order and back, made once: the names with a letter follow the
// decimal ones in the order of their base-36 values.
struct SequenceTables {
  std::array<uint16_t, kNameCount> numberOfValue{};  // 0 for "000"
  std::array<uint16_t, kNameCount> valueOfNumber{};
  SequenceTables() {
    int next = kLastDecimal + 1;
    for (int value = 1; value < kNameCount; ++value) {
      const int d0 = value % 36, d1 = value / 36 % 36, d2 = value / 1296;
      const bool decimal = d0 < 10 && d1 < 10 && d2 < 10;
      const int number = decimal ? d2 * 100 + d1 * 10 + d0 : next++;
      numberOfValue[static_cast<size_t>(value)] = static_cast<uint16_t>(number);
      valueOfNumber[static_cast<size_t>(number)] = static_cast<uint16_t>(value);
    }
  }
};
const SequenceTables& Tables() {
  static const SequenceTables tables;
  return tables;
}

// The first number above `start` that is not taken, up to the last; 0 when there is none.
int FirstFreeAbove(const TicNameRange& range, int start) {
  for (int n = start + 1; n <= kLastTicSequence; ++n) {
    if (!range.taken.test(static_cast<size_t>(n))) return n;
  }
  return 0;
}

}  // namespace

std::string TicSequenceName(int n) {
  constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  int value = Tables().valueOfNumber[static_cast<size_t>(std::clamp(n, 0, kLastTicSequence))];
  std::string name(3, '0');
  for (int i = 2; i >= 0; --i, value /= 36)
    name[static_cast<size_t>(i)] = kDigits[static_cast<size_t>(value % 36)];
  return name;
}

int TicSequenceNumber(std::string_view name) {
  if (name.size() != 3) return 0;
  const int value = Base36Value(name);
  return value < 0 ? 0 : Tables().numberOfValue[static_cast<size_t>(value)];
}

int ChooseTicSequence(const TicNameRange& range, int stored) {
  stored = std::clamp(stored, 0, kLastTicSequence);
  const int next = std::max(range.highest, stored) + 1;
  if (next <= kLastTicSequence && !range.taken.test(static_cast<size_t>(next))) return next;
  const int start = stored == kLastTicSequence ? 0 : stored;
  if (const int n = FirstFreeAbove(range, start)) return n;
  // Below the counter, when the search from it found nothing: a name sent meanwhile.
  return start == 0 ? 0 : FirstFreeAbove(range, 0);
}

void NoteTicName(std::string_view name, TicNameRanges& ranges) {
  if (name.size() != 12 || (name[0] != 'Q' && name[0] != 'q') || (name[1] != 'V' && name[1] != 'v')) {
    return;
  }
  const std::string_view extension = name.substr(8);
  if (extension.size() != 4 || extension[0] != '.' || (extension[1] | 0x20) != 't' ||
      (extension[2] | 0x20) != 'i' || (extension[3] | 0x20) != 'c') {
    return;
  }
  const int n = TicSequenceNumber(name.substr(5, 3));
  if (n == 0) return;
  std::string node(name.substr(2, 3));
  for (char& c : node) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  TicNameRange& range = ranges[node];
  range.taken.set(static_cast<size_t>(n));
  range.highest = std::max(range.highest, n);
}

}  // namespace quorv
