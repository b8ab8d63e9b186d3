// Looks at eight bytes of a text at once: the scans that the toss makes over every line it reads,
// logs, lists and shows stop only where a byte needs a look of its own. Each test says whether any
// of the eight bytes is of its kind, not which one.
#pragma once

#include <cstdint>
#include <cstring>

namespace quorv {

inline constexpr uint64_t kEveryByte = 0x0101010101010101ULL;
inline constexpr uint64_t kEveryTopBit = 0x8080808080808080ULL;

inline uint64_t EightBytesAt(const char* at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// A control character (below 0x20): such a byte borrows into its top bit when 0x20 is taken away.
constexpr bool HasControlByte(uint64_t word) {
  return ((word - 0x20 * kEveryByte) & ~word & kEveryTopBit) != 0;
}

// A control character or DEL (0x7F), which becomes a zero byte, and so borrows, when flipped.
constexpr bool HasControlOrDelete(uint64_t word) {
  const uint64_t flipped = word ^ (0x7F * kEveryByte);
  return HasControlByte(word) || ((flipped - kEveryByte) & ~flipped & kEveryTopBit) != 0;
}

// Anything but printable ASCII: a control character, or 0x7F or more (0x7F reaches the top bit
// when one is added; a byte above has it already).
constexpr bool HasNonPrintable(uint64_t word) {
  return HasControlByte(word) || (((word + kEveryByte) | word) & kEveryTopBit) != 0;
}

}  // namespace quorv
