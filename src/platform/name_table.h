// The names of one directory, each found by its spelling without regard to ASCII case. The names
// stand one after another in one block of text and an open-addressing table holds their places:
// a directory of a hundred thousand messages costs a few megabytes, not tens. The table does no
// I/O; what it holds is what it was told.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
