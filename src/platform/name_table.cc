#include "platform/name_table.h"

#include <utility>

#include "platform/ascii_case.h"

namespace quorv {

void NameTable::Clear() {
  text_.clear();
  slots_.clear();
  live_ = used_ = dead_ = 0;
}

void NameTable::Add(std::string_view real) {
  if (Contains(real)) return;
  if ((used_ + 1) * 2 > slots_.size()) Rebuild(live_ * 3);
  uint32_t place = static_cast<uint32_t>(text_.size()) + 1;
  text_.append(real);
  text_.push_back('\0');
  Insert(place, FoldedHash(real));
  ++live_;
  ++used_;
}

void NameTable::Remove(std::string_view real) {
  for (size_t i = FirstSlot(real);; i = (i + 1) & (slots_.size() - 1)) {
    if (slots_.empty() || slots_[i] == kEmpty) return;
    if (slots_[i] != kRemoved && NameAt(slots_[i]) == real) {
      slots_[i] = kRemoved;
      --live_;
      ++dead_;
      return;
    }
  }
}

std::optional<std::string_view> NameTable::Spelling(std::string_view name,
                                                    bool preferExact) const {
  std::optional<std::string_view> best;
  if (slots_.empty()) return std::nullopt;
  for (size_t i = FirstSlot(name); slots_[i] != kEmpty; i = (i + 1) & (slots_.size() - 1)) {
    if (slots_[i] == kRemoved) continue;
    std::string_view real = NameAt(slots_[i]);
    if (!SameFolded(real, name)) continue;
    if (preferExact && real == name) return real;
    if (!best || real < *best) best = real;
  }
  return best;
}

uint64_t NameTable::FoldedHash(std::string_view name) {
  uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a
  for (char c : name)
    hash = (hash ^ static_cast<unsigned char>(UpperCaseChar(c))) * 0x100000001B3ull;
  return hash;
}

bool NameTable::SameFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithFolded(a, b);
}

bool NameTable::Contains(std::string_view real) const {
  if (slots_.empty()) return false;
  for (size_t i = FirstSlot(real); slots_[i] != kEmpty; i = (i + 1) & (slots_.size() - 1)) {
    if (slots_[i] != kRemoved && NameAt(slots_[i]) == real) return true;
  }
  return false;
}

void NameTable::Insert(uint32_t place, uint64_t hash) {
  size_t i = static_cast<size_t>(hash) & (slots_.size() - 1);
  while (slots_[i] != kEmpty) i = (i + 1) & (slots_.size() - 1);
  slots_[i] = place;
}

// A table of `wanted` slots or more (a power of two) with the live names only. The names' text
// is copied without the removed ones only once they are as many as the live ones: a table that
// only grows keeps its text where it is, and never holds two copies of it.
void NameTable::Rebuild(size_t wanted) {
  size_t size = 16;
  while (size < wanted) size *= 2;
  std::vector<uint32_t> old = std::move(slots_);
  slots_.assign(size, kEmpty);
  used_ = live_;
  if (dead_ < live_) {
    for (uint32_t place : old) {
      if (place != kEmpty && place != kRemoved) Insert(place, FoldedHash(NameAt(place)));
    }
    return;
  }
  dead_ = 0;
  std::string text;
  for (uint32_t place : old) {
    if (place == kEmpty || place == kRemoved) continue;
    std::string_view real = NameAt(place);
    uint32_t moved = static_cast<uint32_t>(text.size()) + 1;
    text.append(real);
    text.push_back('\0');
    Insert(moved, FoldedHash(real));
  }
  text_ = std::move(text);
}

}  // namespace quorv
