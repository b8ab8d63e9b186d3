// The inbound TIC being worked on: its raw lines (kept for forwarding) and the fields the toss loop
// uses. One TIC is in memory at a time; both are cleared or overwritten for the next.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fido/description.h"

namespace quorv {

// The bound of a TIC file: a larger file is no TIC. Within it a TIC may have any number of lines.
inline constexpr int64_t kMaxTicBytes = 64000;

struct TicRecord {
  std::string area;      // upper-cased
  std::string file;      // exactly as written in the TIC
  std::string replaces;  // upper-cased; empty when the TIC names none
  std::string password;  // upper-cased; empty when the TIC has none
  int64_t size = 0;      // of the received file in the inbound directory
  // The Desc line as line 1 too; the lines are replaced by the archive's description file and
  // shaped for the file list before the file is listed and forwarded.
  Description description;
  bool orphan = false;  // the file has not arrived
  // The name the file lies under in the inbound when a mailer renamed it on arrival (FOO.ZI1 for
  // FOO.ZIP); empty when it is `file`. The file is placed and listed as `file` all the same.
  std::string receivedName;
  // The CRC-32 of the received file once CHECKCRC has computed it, so that it is read only once.
  std::optional<uint32_t> crc;

  void Clear() { *this = TicRecord{}; }
  const std::string& ReceivedName() const { return receivedName.empty() ? file : receivedName; }
};

// The raw lines of the inbound TIC (at most kMaxTicBytes of them), each of at most 255
// characters, numbered from 1.
struct TicLines {
  std::vector<std::string> lines;  // lines[0] is line 1
  int count() const { return static_cast<int>(lines.size()); }
  const std::string& Line(int n) const { return lines[static_cast<size_t>(n - 1)]; }
};

}  // namespace quorv
