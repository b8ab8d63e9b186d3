// The names of one directory, each found by its spelling without regard to ASCII case. The names
// stand one after another in one block of text and an open-addressing table holds their places.
// The names this program gives in numbers take no text: a message "N.msg" or "N.MSG" (N from 1 to
// 65535, no leading zero) is a bit of a set of 65,536 for each spelling, an outbound TIC
// "QVnnnsss.TIC" (six characters of 0-9 and A-Z) a bit of a set of 46,656 for each three-character
// node part, so that a mail directory or a TICS of any number of waiting files costs a fixed few
// kilobytes. The table does no I/O; what it holds is what it was told.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/growing_bits.h"

namespace quorv {

class NameTable {
 public:
  void Clear();

  // Adding a name that is there already, in the same spelling, changes nothing.
  void Add(std::string_view real);
  // Removes the name spelled exactly so; other spellings stay.
  void Remove(std::string_view real);

  // The exact spelling when `preferExact` and it is there, else the first in byte order of the
  // names that equal `name` without regard to case; nothing when there is none.
  // The view is valid until the table next changes.
  std::optional<std::string_view> Spelling(std::string_view name, bool preferExact) const;

 private:
  // Where a numbered name is kept: which set, and its bit; set 0 for a name kept as text.
  struct NumberedPlace {
    int set = 0;  // 1 "N.msg", 2 "N.MSG", 3 a TIC of node part `node`
    uint32_t node = 0;
    uint32_t bit = 0;
  };
  static NumberedPlace PlaceOf(std::string_view real);
  bool TestNumbered(const NumberedPlace& place) const;
  void SetNumbered(const NumberedPlace& place, bool on);
  using MessageBits = std::bitset<65536>;
  using TicBits = GrowingBits;
  std::unique_ptr<MessageBits> lowerMessages_, upperMessages_;
  std::unordered_map<uint32_t, std::unique_ptr<TicBits>> tics_;
  mutable std::string spelled_;  // a numbered name that Spelling gives

  static constexpr uint32_t kEmpty = 0;
  static constexpr uint32_t kRemoved = 0xFFFFFFFF;

  static uint64_t FoldedHash(std::string_view name);
  static bool SameFolded(std::string_view a, std::string_view b);
  std::string_view NameAt(uint32_t place) const {
    return std::string_view(text_.data() + place - 1);
  }
  size_t FirstSlot(std::string_view name) const {
    return slots_.empty() ? 0 : static_cast<size_t>(FoldedHash(name)) & (slots_.size() - 1);
  }
  bool Contains(std::string_view real) const;
  void Insert(uint32_t place, uint64_t hash);
  void Rebuild(size_t wanted);

  std::string text_;             // the names, each ended by a NUL
  std::vector<uint32_t> slots_;  // 1 + the place of a name in text_, or kEmpty or kRemoved
  size_t live_ = 0;              // names in the table
  size_t used_ = 0;              // slots not empty: names and removed ones
  size_t dead_ = 0;              // removed names whose text is still in text_
};

}  // namespace quorv
