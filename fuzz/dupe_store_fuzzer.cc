// A QUORV.DUP of any bytes, read as a toss begins and written anew when a line was dropped; then
// one more file remembered. What the store keeps must be exactly the input's whole entries within
// the days kept, read back the same from the file written, with nothing left to drop.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_util.h"
#include "support/file_utils.h"
#include "toss/dupe_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorv;
  using namespace quorv::fuzz;
  static const bool made = [] {
    MakeWorkDir("QUORV");
    return true;
  }();
  (void)made;

  const std::string_view bytes = Bytes(data, size);
  WriteWorkFile("QUORV/QUORV.DUP", bytes);
  FuzzContext fuzz;
  const std::string quorvDir = WorkDir() + "QUORV/";
  const LocalTime today{2026, 12, 26, 6, 9, 5, 3};
  constexpr int32_t kDays = 400;
  IgnoringStops([&] {
    size_t dropped = 0;
    const std::vector<DupeEntry> parsed = ParseDupeStore(bytes, DayNumber(today), kDays, &dropped);
    size_t lines = 0;
    for (char c : bytes) lines += c == '\n';
    const bool cutShort = !bytes.empty() && bytes.back() != '\n';
    Check(parsed.size() + dropped == lines + (cutShort ? 1 : 0), "a line neither kept nor dropped");
    for (const DupeEntry& entry : parsed) {
      Check(entry.day >= DayNumber(today) - kDays && entry.day <= DayNumber(today) + kDays,
            "an entry kept past the days");
      std::string line = DupeLine(entry);
      line.resize(line.size() - 2);
      Check(line.find('\n') == std::string::npos && line.find('\r') == std::string::npos,
            "an entry written over more than one line");
    }

    DupeStore store = DupeStore::Load(quorvDir, today, kDays);
    Check(store.entries() == parsed, "the store loaded is not the entries parsed");
    const std::string written = ReadWholeFile(quorvDir + "QUORV.DUP");
    Check(dropped > 0 || written == bytes, "a store with nothing to drop was written anew");
    size_t again = 0;
    Check(ParseDupeStore(written, DayNumber(today), kDays, &again) == parsed && again == 0,
          "the store written does not read back the same");
    const bool known = store.Find("AREA", "NEW.ZIP", 1, 2) != nullptr;
    store.Remember("AREA", "NEW.ZIP", 1, 2, today);
    Check(
        DupeStore::Load(quorvDir, today, kDays).entries().size() == parsed.size() + (known ? 0 : 1),
        "the file remembered was not read back");
  });
  return 0;
}
