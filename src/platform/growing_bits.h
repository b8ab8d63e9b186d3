// A set of small numbers as bits, as long as its highest number needs: the numbers in use of a
// name range whose names are mostly the first few (an outbound TIC's 46,656 sequence numbers, of
// which a node part uses a few hundred) cost bytes, not kilobytes, each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorv {

class GrowingBits {
 public:
  bool test(size_t n) const { return n / 64 < words_.size() && (words_[n / 64] >> (n % 64) & 1); }
  void set(size_t n, bool on = true) {
    if (n / 64 >= words_.size()) {
      if (!on) return;
      words_.resize(n / 64 + 1, 0);
    }
    if (on) {
      words_[n / 64] |= uint64_t{1} << (n % 64);
    } else {
      words_[n / 64] &= ~(uint64_t{1} << (n % 64));
    }
  }
  void reset(size_t n) { set(n, false); }

 private:
  std::vector<uint64_t> words_;
};

}  // namespace quorv
