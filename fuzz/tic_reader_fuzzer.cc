// A received TIC of any bytes, read from the inbound directory as the toss reads it: the line
// reader, the keyword search and the name checks. A read that succeeds must leave only safe names
// and no more lines than the TIC bound holds bytes, every line must be a piece of the input, and
// the size taken for a file that has arrived must be the size of an inbound entry of that name.
// The same bytes stored under a name of another case and read by that stored name must read the
// same.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_util.h"
#include "platform/text_file.h"
#include "support/text.h"
#include "toss/tic_name_check.h"
#include "toss/tic_reader.h"

namespace quorv::fuzz {
namespace {

constexpr char kInbound[] = "IN/";

void CheckRead(const FuzzContext& ctx, TicReadStatus status, std::string_view input) {
  Check(ctx.ticLines.count() <= kMaxTicBytes, "more lines than the TIC bound holds bytes");
  for (const std::string& line : ctx.ticLines.lines) {
    Check(line.size() <= kMaxTextLine, "a line longer than 255 characters");
    Check(input.find(line) != std::string_view::npos, "a line that is not a piece of the input");
  }
  if (status == TicReadStatus::kTooLarge) {
    Check(input.size() > static_cast<size_t>(kMaxTicBytes), "a TIC within its block refused");
  }
  if (status != TicReadStatus::kRead) return;
  Check(ctx.ticLines.count() > 0, "a TIC read without lines");
  Check(IsSafeTicFileValue(ctx.tic.file), "an unsafe File value was read");
  Check(ctx.tic.replaces.empty() || IsSafeReplacesValue(ctx.tic.replaces),
        "an unsafe Replaces value was kept");
  if (ctx.tic.orphan) return;
  // The file has arrived: its size is that of an inbound entry whose name is the File value
  // without regard to case (0 for a directory).
  bool sizeOfAnEntry = false;
  for (const auto& entry : std::filesystem::directory_iterator(WorkDir() + kInbound)) {
    if (UpperCase(entry.path().filename().string()) != UpperCase(ctx.tic.file)) continue;
    int64_t size = entry.is_directory() ? 0 : static_cast<int64_t>(entry.file_size());
    if (size == ctx.tic.size) sizeOfAnEntry = true;
  }
  Check(sizeOfAnEntry, "an arrived file's size is none of the inbound's entries of that name");
}

bool SameRead(const FuzzContext& a, const FuzzContext& b) {
  const TicRecord& x = a.tic;
  const TicRecord& y = b.tic;
  return a.ticLines.lines == b.ticLines.lines && x.area == y.area && x.file == y.file &&
         x.replaces == y.replaces && x.password == y.password && x.size == y.size &&
         x.description == y.description &&
         x.orphan == y.orphan && x.receivedName == y.receivedName && x.crc == y.crc;
}

}  // namespace
}  // namespace quorv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorv;
  using namespace quorv::fuzz;
  static const bool made = [] {
    // Files that the seeds' File lines name, so that the size lookups are reached too.
    WriteWorkFile(std::string(kInbound) + "FOO.ZIP", "PK\x03\x04 a received archive");
    WriteWorkFile(std::string(kInbound) + "nodediff.a57", "a nodelist difference");
    // Two names that differ only in case, a name without an extension, one with two dots and a
    // directory.
    WriteWorkFile(std::string(kInbound) + "DUP.ZIP", "the upper-case one");
    WriteWorkFile(std::string(kInbound) + "Dup.zip", "the mixed-case one, longer");
    WriteWorkFile(std::string(kInbound) + "README", "no extension");
    WriteWorkFile(std::string(kInbound) + "a.tar.gz", "two dots");
    MakeWorkDir(std::string(kInbound) + "SUBDIR");
    return true;
  }();
  (void)made;
  const std::string_view input = Bytes(data, size);

  WriteWorkFile(std::string(kInbound) + "FUZZ.TIC", input);
  WriteWorkFile(std::string(kInbound) + "fuzz_2.tic", input);
  FuzzContext byName;
  byName.config.settings.ticDir = WorkDir() + kInbound;
  FuzzContext byStored;
  byStored.config.settings.ticDir = WorkDir() + kInbound;
  IgnoringStops([&] {
    TicReadStatus named = ReadTic(byName.config.settings, byName.log, byName.ticLines, byName.tic,
                                  "FUZZ.TIC");
    CheckRead(byName, named, input);
    TicReadStatus stored = ReadTic(byStored.config.settings, byStored.log, byStored.ticLines,
                                   byStored.tic, "FUZZ_2.TIC", "fuzz_2.tic");
    CheckRead(byStored, stored, input);
    Check(named == stored && SameRead(byName, byStored),
          "the stored name changed the read");
  });
  return 0;
}
