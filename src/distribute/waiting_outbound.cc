#include "distribute/waiting_outbound.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "fido/address.h"
#include "platform/ascii_case.h"
#include "platform/file_system.h"
#include "platform/text_file.h"
#include "support/file_utils.h"
#include "support/text.h"

namespace quorv {
namespace {

constexpr int64_t kSecondsPerHour = 3600;
constexpr int64_t kSecondsPerDay = 24 * kSecondsPerHour;

// The value of the TIC's first line that begins with "To " (any case), as the writer puts it
// among the keyword lines at the TIC's start; empty when there is none or the TIC cannot be read.
std::string Destination(const std::string& path) {
  fs::File file;
  if (fs::File::Open(path, fs::File::Mode::kReadIfPlainFile, &file) != 0) return {};
  TextReader reader(file);
  std::string line;
  while (reader.ReadLine(&line)) {
    if (UpperCase(LeftChars(line, 3)) == "TO ") return TrimTrailingBlanks(line.substr(3));
  }
  return {};
}

std::string Counted(int64_t n, const std::string& one, const std::string& more) {
  return std::to_string(n) + " " + (n == 1 ? one : more);
}

}  // namespace

std::string WaitingTimeText(int64_t seconds) {
  return Counted(seconds / kSecondsPerDay, "day", "days") + " " +
         Counted(seconds % kSecondsPerDay / kSecondsPerHour, "hour", "hours");
}

namespace {

// The destinations of the TICs older than `olderThanSeconds`, gathered as a reading of TICS meets
// them, in address order once all are met.
class WaitingGatherer {
 public:
  WaitingGatherer(const std::string& tics, int64_t olderThanSeconds)
      : tics_(tics), olderThan_(olderThanSeconds) {}

  void Add(std::string_view realName, int64_t age) {
    if (age <= olderThan_) return;
    const std::string destination = Destination(tics_ + std::string(realName));
    if (destination.empty()) return;
    WaitingSends& sends = byDestination_[destination];
    sends.destination = destination;
    ++sends.count;
    const std::string name = UpperCase(realName);
    // Of two as old, the first in the order of their names, whatever the directory's order.
    if (age > sends.oldestSeconds || (age == sends.oldestSeconds && name < sends.oldestTic)) {
      sends.oldestSeconds = age;
      sends.oldestTic = name;
    }
  }

  std::vector<WaitingSends> Result() {
    std::vector<WaitingSends> result;
    for (auto& [destination, sends] : byDestination_) result.push_back(std::move(sends));
    // By zone, net, node and point, so that 1:2/10 comes after 1:2/9; a text that is no address
    // (all zeros) first.
    auto key = [](const WaitingSends& sends) {
      const FidoAddress a = ToFidoAddress(SplitAddress(BeforeAt(sends.destination)));
      return std::make_tuple(a.zone, a.net, a.node, a.point, sends.destination);
    };
    std::sort(result.begin(), result.end(),
              [&](const WaitingSends& a, const WaitingSends& b) { return key(a) < key(b); });
    return result;
  }

 private:
  const std::string& tics_;
  int64_t olderThan_;
  std::map<std::string, WaitingSends> byDestination_;
};

bool IsTicName(std::string_view name) { return name.size() > 4 && EndsWithFolded(name, ".TIC"); }

}  // namespace

bool IsTicOrMsgName(std::string_view name) {
  if (name.size() < 5) return false;
  std::string_view last = name.substr(name.size() - 3);
  return last == "TIC" || last == "MSG";
}

bool IsTicOrMsgNameInAnyCase(std::string_view name) {
  return name.size() >= 5 && (EndsWithFolded(name, "TIC") || EndsWithFolded(name, "MSG"));
}

TicsAtStart ReadTicsAtStart(const Settings& settings) {
  TicsAtStart found;
  const std::string tics = TicsDirectory(settings);
  if (!DirectoryExists(tics)) return found;
  found.read = true;
  const bool report = settings.staleDays > 0;
  WaitingGatherer gatherer(tics, settings.staleDays * kSecondsPerDay);
  fs::ForEachNameAndAge(
      tics + "*.*", [&](std::string_view name) { return report && IsTicName(name); },
      [&](std::string_view name, int64_t age) {
        if (!IsTicOrMsgNameInAnyCase(name)) found.holdsOtherFiles = true;
        if (!IsTicName(name)) return;
        NoteTicName(name, found.names);
        if (report) gatherer.Add(name, age);
      });
  if (report) found.waiting = gatherer.Result();
  return found;
}

void ReportWaitingSends(LogFile& log, const Settings& settings,
                        const std::vector<WaitingSends>& waiting) {
  if (settings.staleDays <= 0) return;
  for (const WaitingSends& sends : waiting) {
    log.LogEntry(kMarkFailure, Counted(sends.count, "outbound TIC", "outbound TICs") + " for " +
                                   sends.destination + (sends.count == 1 ? " has" : " have") +
                                   " waited longer than " +
                                   Counted(settings.staleDays, "day", "days") + ", the oldest (" +
                                   sends.oldestTic + ") " + WaitingTimeText(sends.oldestSeconds));
  }
}

}  // namespace quorv
