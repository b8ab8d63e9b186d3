// A DOWNLINK.DAT of any bytes, loaded as a run starts; then the counters written back after one
// more TIC for each downlink, and read again: the records of the new file must give the same
// addresses with the grown counters.
#include <cstddef>
#include <cstdint>

#include "distribute/downlink_data.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorv;
  using namespace quorv::fuzz;
  static const bool made = [] {
    MakeWorkDir("QUORV");
    return true;
  }();
  (void)made;

  WriteWorkFile("QUORV/DOWNLINK.DAT", Bytes(data, size));
  FuzzContext fuzz;
  const std::string quorvDir = WorkDir() + "QUORV/";
  IgnoringStops([&] {
    bool loaded = LoadDownlinks(quorvDir, fuzz.downlinks);
    Check(loaded == (size >= 258), "a complete record was not loaded");
    Check(static_cast<size_t>(fuzz.downlinks.Count()) == size / 258, "not one entry per record");
    DownlinkList& table = fuzz.downlinks;
    for (int32_t i = 1; i <= table.Count(); ++i) {
      table.DownlinkAt(i);
      table.SetCurrentCounter(static_cast<uint16_t>(table.DownlinkAt(i).counter + 1));
    }
    SaveDownlinks(quorvDir, table);
    FuzzContext again;
    LoadDownlinks(quorvDir, again.downlinks);
    DownlinkList& reread = again.downlinks;
    Check(reread.Count() == table.Count(), "a record lost in writing back");
    for (int32_t i = 1; i <= table.Count(); ++i) {
      DownlinkCounter before = table.DownlinkAt(i);
      DownlinkCounter after = reread.DownlinkAt(i);
      Check(after.address == before.address, "an address changed in writing back");
      Check(after.counter ==
                (before.counter > before.counterAtLoad ? before.counter : before.counterAtLoad),
            "a counter written back wrong");
    }
  });
  return 0;
}
