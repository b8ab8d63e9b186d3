// The names of outbound TICs: "QV" + three characters of the destination's node number + three
// characters of a sequence, ".TIC". The sequence runs through the decimal names 001 to 999 first,
// as older versions of the program named every TIC, then on through the names of the same shape
// with a letter among their three characters (0-9 and A-Z, in that order: 00A, 00B, ... ZZZ), so
// that one node part has 46,655 names in all. A sequence number is a name's place in that order:
// 1 to 999 for the decimal names, 1000 to 46,655 for the others.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/growing_bits.h"

namespace quorv {

inline constexpr int kLastTicSequence = 46655;

// The three characters of sequence number `n` (1 to kLastTicSequence).
std::string TicSequenceName(int n);
// The sequence number of three name characters (either case); 0 for characters that are none.
int TicSequenceNumber(std::string_view name);

// The outbound TIC numbers in use for one three-character node part of the names in TICS, as one
// scan of the directory found them and as this run has added to them since.
struct TicNameRange {
  GrowingBits taken;  // numbers 0 to kLastTicSequence
  int highest = 0;
};

// Every node part's TicNameRange, by its three characters (upper-cased).
using TicNameRanges = std::unordered_map<std::string, TicNameRange>;

// Counts `name` as taken when it is an outbound TIC name: "QV" + three node characters + three
// sequence characters + ".TIC", in any case.
void NoteTicName(std::string_view name, TicNameRanges& ranges);

// The number of the next name for a destination whose stored counter is `stored`, given what is
// `taken`: numbers go on from the higher of the counter and the highest taken; past the last
// they restart upwards from the counter (from 1 when the counter itself is the last) at the first
// free name, so that a name still waiting in TICS is never given twice. 0 when every name is taken.
int ChooseTicSequence(const TicNameRange& range, int stored);

}  // namespace quorv
