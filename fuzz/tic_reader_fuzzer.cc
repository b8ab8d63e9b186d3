// A received TIC of any bytes, read from the inbound directory as the toss reads it: the line
// reader, the keyword search and the name checks. A read that succeeds must leave only safe names
// and the limits of the line table.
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
  Check(ctx.tic.descLineCount == 1, "not one description line");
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
    return true;
  }();
  (void)made;
  static const InboundSizes sizes(WorkDir() + kInbound);

  WriteWorkFile(std::string(kInbound) + "FUZZ.TIC", Bytes(data, size));
  FuzzContext fuzz;
  RunContext& ctx = fuzz.ctx();
  ctx.settings.ticDir = WorkDir() + kInbound;
  for (const InboundSizes* listing : {static_cast<const InboundSizes*>(nullptr), &sizes}) {
    ctx.tic.Clear();
    ctx.ticLines.lines.clear();
    IgnoringStops([&] { CheckRead(ctx, ReadTic(ctx, "FUZZ.TIC", listing)); });
  }
  return 0;
}
