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
    Check(fuzz.downlinks.size() == size / 258, "not one entry per record");
    DownlinkList& table = fuzz.downlinks;
    // One more TIC for each downlink, numbered as the program numbers them: never above 999.
    for (size_t k = 0; k < table.size(); ++k) {
      const std::string address = table.entries()[k].address;
      const uint16_t last = table.CounterFor(address);
      if (last < 999) table.SetCounter(address, static_cast<uint16_t>(last + 1));
    }
    SaveDownlinks(quorvDir, table);
    FuzzContext again;
    LoadDownlinks(quorvDir, again.downlinks);
    const DownlinkList& reread = again.downlinks;
    Check(reread.size() == table.size(), "a record lost in writing back");
    for (size_t k = 0; k < table.size(); ++k) {
      const DownlinkCounter& before = table.entries()[k];
      const DownlinkCounter& after = reread.entries()[k];
      Check(after.address == before.address, "an address changed in writing back");
      Check(after.counter ==
                (before.counter > before.counterAtLoad ? before.counter : before.counterAtLoad),
            "a counter written back wrong");
    }
  });
  return 0;
}
