// A received TIC of any bytes, read from the inbound directory as the toss reads it: the line
// reader, the keyword search and the name checks. A read that succeeds must leave only safe names
// and the limits of the line table, and the sizes taken once for the whole inbound must be what a
// directory search for the one file reports.
#include <cstddef>
#include <cstdint>

#include "fuzz_util.h"
#include "toss/tic_name_check.h"
#include "toss/tic_reader.h"

namespace quorv::fuzz {
namespace {

constexpr char kInbound[] = "IN/";

void CheckRead(const RunContext& ctx, TicReadStatus status) {
  Check(ctx.ticLines.count() <= kMaxTicLines, "more lines than the table holds");
  for (const std::string& line : ctx.ticLines.lines) {
    Check(line.size() <= 255, "a line longer than 255 characters");
  }
  if (status != TicReadStatus::kRead) return;
  Check(IsSafeTicFileValue(ctx.tic.file), "an unsafe File value was read");
  Check(ctx.tic.replaces.empty() || IsSafeReplacesValue(ctx.tic.replaces),
        "an unsafe Replaces value was kept");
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
    // Two names that differ only in case, a name without an extension and one with two dots.
    WriteWorkFile(std::string(kInbound) + "DUP.ZIP", "the upper-case one");
    WriteWorkFile(std::string(kInbound) + "Dup.zip", "the mixed-case one, longer");
    WriteWorkFile(std::string(kInbound) + "README", "no extension");
    WriteWorkFile(std::string(kInbound) + "a.tar.gz", "two dots");
    return true;
  }();
  (void)made;
  static const InboundSizes sizes(WorkDir() + kInbound);

  WriteWorkFile(std::string(kInbound) + "FUZZ.TIC", Bytes(data, size));
  FuzzContext fuzz;
  RunContext& ctx = fuzz.ctx();
  ctx.settings.ticDir = WorkDir() + kInbound;
  TicReadStatus searched = TicReadStatus::kUnableToOpen;
  IgnoringStops([&] {
    searched = ReadTic(ctx, "FUZZ.TIC");
    CheckRead(ctx, searched);
  });
  TicRecord bySearch = ctx.tic;

  ctx.tic.Clear();
  ctx.ticLines.lines.clear();
  IgnoringStops([&] {
    TicReadStatus listed = ReadTic(ctx, "FUZZ.TIC", &sizes);
    CheckRead(ctx, listed);
    Check(listed == searched, "the inbound listing changed the outcome of the read");
    Check(ctx.tic.orphan == bySearch.orphan && ctx.tic.size == bySearch.size,
          "the inbound listing gave another size than a directory search");
  });
  return 0;
}
