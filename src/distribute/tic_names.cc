#include "distribute/tic_names.h"

#include <algorithm>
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

// How many of the values below `value` are decimal names (each of their three base-36 digits
// below ten), "000" among them.
int DecimalValuesBelow(int value) {
  const int d2 = value / 1296, d1 = value / 36 % 36, d0 = value % 36;
  int below = std::min(d2, 10) * 100;
  if (d2 < 10) {
    below += std::min(d1, 10) * 10;
    if (d1 < 10) below += std::min(d0, 10);
  }
  return below;
}

bool IsDecimalValue(int value) {
  return value % 36 < 10 && value / 36 % 36 < 10 && value / 1296 < 10;
}

// The sequence number of a name's value: a decimal name's own number, else the names with a
// letter follow the decimal ones in the order of their values (00A, the value 10, is 1000).
int NumberOfValue(int value) {
  if (IsDecimalValue(value)) return value / 1296 * 100 + value / 36 % 36 * 10 + value % 36;
  return kLastDecimal + 1 + value - DecimalValuesBelow(value);
}

// The value of sequence number `n` (0 to kLastTicSequence), the inverse of NumberOfValue.
int ValueOfNumber(int n) {
  if (n <= kLastDecimal) return n / 100 * 1296 + n / 10 % 10 * 36 + n % 10;
  // The values with a letter numbered below `value` grow with it: the least value whose count
  // reaches n + 1 - 1000 is the one.
  int low = 10;
  int high = kNameCount - 1;
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (middle + 1 - DecimalValuesBelow(middle + 1) < n - kLastDecimal) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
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
  int value = ValueOfNumber(std::clamp(n, 0, kLastTicSequence));
  std::string name(3, '0');
  for (int i = 2; i >= 0; --i, value /= 36)
    name[static_cast<size_t>(i)] = kDigits[static_cast<size_t>(value % 36)];
  return name;
}

int TicSequenceNumber(std::string_view name) {
  if (name.size() != 3) return 0;
  const int value = Base36Value(name);
  return value <= 0 ? 0 : NumberOfValue(value);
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
