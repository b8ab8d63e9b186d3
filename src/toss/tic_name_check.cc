#include "toss/tic_name_check.h"

#include "platform/ascii_case.h"

namespace quorv {

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char ch : name) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || ch == '\\' || ch == '/' || ch == ':') return false;
  }
  return true;
}

bool IsCarriedFileName(std::string_view name) {
  constexpr std::string_view kNotInDosNames = " \"*+,;<=>?[]|";
  return IsPlainFileName(name) && name.find_first_of(kNotInDosNames) == std::string_view::npos;
}

namespace {

bool EqualsFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithFolded(a, b);
}

}  // namespace

bool NamesFileList(std::string_view name) {
  return EqualsFolded(name, "FILES.LST") || EqualsFolded(name, "FILES~.LST");
}

bool IsSafeTicFileValue(std::string_view name) {
  if (!IsCarriedFileName(name) || NamesFileList(name)) return false;
  constexpr std::string_view kTic = ".TIC";
  return !(name.size() >= kTic.size() &&
           EqualsFolded(name.substr(name.size() - kTic.size()), kTic));
}

bool IsSafeReplacesValue(std::string_view name) {
  // No file named like a TIC is ever placed, so a Replaces of one can only name a TIC: one that
  // waits in the inbound when that is the area's directory, or an outbound one in TICS.
  return IsSafeTicFileValue(name);
}

}  // namespace quorv
