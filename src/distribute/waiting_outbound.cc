#include "distribute/waiting_outbound.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "fido/address.h"
#include "platform/file_system.h"
#include "platform/text_file.h"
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

std::vector<WaitingSends> FindWaitingSends(const std::string& tics, int64_t olderThanSeconds) {
  std::map<std::string, WaitingSends> byDestination;
  for (const fs::DirEntry& entry : fs::FindFiles(tics + "*.TIC")) {
    if (entry.age <= olderThanSeconds) continue;
    const std::string destination = Destination(tics + entry.realName);
    if (destination.empty()) continue;
    WaitingSends& sends = byDestination[destination];
    sends.destination = destination;
    ++sends.count;
    if (entry.age > sends.oldestSeconds) {
      sends.oldestSeconds = entry.age;
      sends.oldestTic = entry.name;
    }
  }
  std::vector<WaitingSends> result;
  for (auto& [destination, sends] : byDestination) result.push_back(std::move(sends));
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

void ReportWaitingSends(LogFile& log, const Settings& settings) {
  if (settings.staleDays <= 0) return;
  const std::vector<WaitingSends> waiting =
      FindWaitingSends(TicsDirectory(settings), settings.staleDays * kSecondsPerDay);
  for (const WaitingSends& sends : waiting) {
    log.LogEntry(kMarkFailure, Counted(sends.count, "outbound TIC", "outbound TICs") + " for " +
                                   sends.destination + (sends.count == 1 ? " has" : " have") +
                                   " waited longer than " +
                                   Counted(settings.staleDays, "day", "days") + ", the oldest (" +
                                   sends.oldestTic + ") " + WaitingTimeText(sends.oldestSeconds));
  }
}

}  // namespace quorv
