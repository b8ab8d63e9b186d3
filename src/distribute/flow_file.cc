#include "distribute/flow_file.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "distribute/netmail.h"
#include "platform/breaks.h"
#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/host_path.h"
#include "platform/stop.h"
#include "platform/text_file.h"
#include "run/run_context.h"
#include "support/file_utils.h"
#include "support/text.h"

namespace quorv {
namespace {

constexpr std::string_view kBusyExtension = ".bsy";
constexpr std::string_view kContinuation = "            ";

// Lower-case hexadecimal digits, at least `digits` of them.
std::string Hex(uint32_t value, size_t digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (text.size() < digits) text.insert(0, digits - text.size(), '0');
  return text;
}

std::string BusyFlagPath(const std::string& flowPath) {
  const size_t dot = flowPath.rfind('.');
  return flowPath.substr(0, dot) + std::string(kBusyExtension);
}

// The directories a flow file lies in below the configured outbound: the zone's directory for
// another zone and a point's ".pnt" directory, made when missing.
void MakeFlowDirectories(const std::string& flowPath) {
  std::string parent;
  std::string name;
  SplitHostPath(flowPath, &parent, &name);
  std::string grandparent;
  std::string parentName;
  SplitHostPath(parent, &grandparent, &parentName);
  if (parentName.size() > 4 && parentName.ends_with(".pnt")) MakeDirectory(grandparent);
  MakeDirectory(parent);
}

// One write of whole lines at the end of `path`, created when missing; should the write fail
// part-way, the file is cut back to where it ended, so that no reader meets half a line.
int AppendWhole(const std::string& path, const std::string& lines) {
  fs::File file;
  if (int error = fs::File::Open(path, fs::File::Mode::kAppendOrCreate, &file)) return error;
  const int64_t size = file.Size();
  int error = file.Write(lines.data(), lines.size());
  if (error != 0 && size >= 0) file.Truncate(size);
  int closeError = file.Close();
  return error != 0 ? error : closeError;
}

std::string PendingText(const FlowEntry& entry) {
  return entry.destination + "\r\n" + entry.flowPath + "\r\n" + entry.lines;
}

void AppendPending(const std::string& pendingPath, const FlowEntry& entry) {
  if (int error = AppendWhole(pendingPath, PendingText(entry))) FailRun(error);
}

// The lines of a text that end in LF (a CR before it dropped); a last line without its LF was
// cut short and is not one.
std::vector<std::string> TextLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = bytes.find('\n'); end != std::string::npos; end = bytes.find('\n', start)) {
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// The entries of a pending file: the destination, the flow file and the two lines of each. A
// last entry cut short (a write that failed) is not one.
std::vector<FlowEntry> ReadPending(const std::string& pendingPath) {
  const std::vector<std::string> lines = TextLines(ReadWholeFile(pendingPath));
  std::vector<FlowEntry> entries;
  for (size_t k = 0; k + 4 <= lines.size(); k += 4) {
    entries.push_back({lines[k], lines[k + 1], lines[k + 2] + "\r\n" + lines[k + 3] + "\r\n"});
  }
  return entries;
}

// A zone:net/node address whose parts all fit their 16 bits.
bool CompleteAddress(const std::string& text, FidoAddress* address) {
  const AddressParts parts = SplitAddress(text);
  uint16_t* fields[] = {&address->zone, &address->net, &address->node, &address->point};
  const std::string* texts[] = {&parts.zone, &parts.net, &parts.node, &parts.point};
  for (int i = 0; i < 4; ++i) {
    int64_t value = 0;
    if (!ParseWholeNumber(*texts[i], &value) || value < 0 || value > 0xFFFF) return false;
    *fields[i] = static_cast<uint16_t>(value);
  }
  return true;
}

}  // namespace

FlowFlavour FlowFlavourOf(uint16_t netmailAttributes, bool direct) {
  if (direct) return FlowFlavour::kDirect;
  if (netmailAttributes & kAttrHold) return FlowFlavour::kHold;
  if (netmailAttributes & kAttrCrash) return FlowFlavour::kCrash;
  return FlowFlavour::kNormal;
}

std::string_view FlowExtension(FlowFlavour flavour) {
  switch (flavour) {
    case FlowFlavour::kCrash:
      return ".clo";
    case FlowFlavour::kHold:
      return ".hlo";
    case FlowFlavour::kDirect:
      return ".dlo";
    case FlowFlavour::kNormal:
      break;
  }
  return ".flo";
}

std::string FlowBasePath(std::string_view outbound, uint16_t ownZone,
                         const FidoAddress& destination) {
  std::string path(outbound);
  while (path.size() > 1 && IsPathSeparator(path.back())) path.pop_back();
  if (destination.zone != ownZone) path += "." + Hex(destination.zone, 3);
  path += "/" + Hex(destination.net, 4) + Hex(destination.node, 4);
  if (destination.point != 0) path += ".pnt/" + Hex(destination.point, 8);
  return path;
}

std::string FlowLines(std::string_view fileHostPath, std::string_view ticHostPath) {
  std::string lines(fileHostPath);
  lines += "\r\n^";
  lines += ticHostPath;
  lines += "\r\n";
  return lines;
}

int FlowOutbound::AppendUnderFlag(const FlowEntry& entry, Clock& clock, LogFile& log) {
  const std::string busy = BusyFlagPath(entry.flowPath);
  fs::File flag;
  int error = 0;
  const int64_t tries = int64_t{busyWaitSeconds_} * 1000 / kBusyRetryMilliseconds + 1;
  for (int64_t attempt = 1;; ++attempt) {
    error = fs::File::Open(busy, fs::File::Mode::kCreateNew, &flag);
    if (error == kDosPathNotFound) {
      MakeFlowDirectories(entry.flowPath);
      error = fs::File::Open(busy, fs::File::Mode::kCreateNew, &flag);
    }
    if (error != kDosFileExists || attempt >= tries) break;
    clock.Delay(kBusyRetryMilliseconds);
  }
  if (error != 0) return error;
  // The flag once ours is given back whatever arrives: a break here would leave the mailer a
  // destination that looks busy for good.
  BreakDeferral together;
  flag.Close();
  error = AppendWhole(entry.flowPath, entry.lines);
  if (int removeError = fs::RemoveFile(busy)) {
    log.LogEntry(kMarkFailure, "Unable to remove busy flag " + busy + " (Error " +
                                   std::to_string(removeError) + ")");
  }
  return error;
}

void FlowOutbound::NoteWaiting(const FlowEntry& entry, int error, LogFile& log) {
  if (!waiting_.insert(entry.flowPath).second) return;
  const std::string busy = BusyFlagPath(entry.flowPath);
  if (error == kDosFileExists) {
    log.LogEntry(kMarkFailure, "Busy flag " + busy + " is held, lines for " + entry.destination +
                                   " kept pending");
    int64_t age = 0;
    if (fs::ModificationAge(busy, &age) == 0 && age > kStaleBusySeconds) {
      log.LogLine(std::string(kContinuation) + "The flag is " + std::to_string(age / 3600) +
                  " hours old: a mailer may have left it behind; remove it if no session runs");
    }
    return;
  }
  log.LogEntry(kMarkFailure, "Unable to write flow file for " + entry.destination + "!!");
  log.LogLine(std::string(kContinuation) + entry.flowPath + " (Error " + std::to_string(error) +
              "), lines kept pending");
}

FlowOutbound::Result FlowOutbound::Send(const std::string& pendingPath, const FlowEntry& entry,
                                        Clock& clock, LogFile& log) {
  BreakDeferral together;  // the lines reach the flow file or the pending file
  if (!waiting_.contains(entry.flowPath)) {
    int error = AppendUnderFlag(entry, clock, log);
    if (error == 0) return Result::kAppended;
    NoteWaiting(entry, error, log);
  }
  AppendPending(pendingPath, entry);
  return Result::kPending;
}

bool FlowOutbound::DeliverPending(const std::string& pendingPath, Clock& clock, LogFile& log,
                                  int* keptPending) {
  *keptPending = 0;
  if (!FileExists(pendingPath)) return false;
  std::vector<FlowEntry> entries = ReadPending(pendingPath);
  // The entries of one flow file go together, in the order they were kept.
  std::vector<FlowEntry> groups;
  std::unordered_map<std::string, size_t> groupOf;
  for (const FlowEntry& entry : entries) {
    auto [at, added] = groupOf.emplace(entry.flowPath, groups.size());
    if (added) {
      groups.push_back(entry);
    } else {
      groups[at->second].lines += entry.lines;
    }
  }
  std::vector<bool> delivered(groups.size(), false);
  auto rewrite = [&] {
    std::string rest;
    for (const FlowEntry& entry : entries) {
      if (!delivered[groupOf[entry.flowPath]]) rest += PendingText(entry);
    }
    if (rest.empty()) {
      if (int error = fs::RemoveFile(pendingPath)) FailRun(error);
    } else {
      ReplaceFile(pendingPath, pendingPath + "~", rest);
    }
  };
  for (size_t g = 0; g < groups.size(); ++g) {
    // Appended lines leave the pending file before a break is noticed, or they would be listed
    // again by the next run.
    BreakDeferral together;
    int error = AppendUnderFlag(groups[g], clock, log);
    if (error != 0) {
      NoteWaiting(groups[g], error, log);
      continue;
    }
    delivered[g] = true;
    log.LogEntry(kMarkCreated, "Pending lines for " + groups[g].destination + " appended to " +
                                   groups[g].flowPath);
    // At once, so that a run that ends now does not list the same lines again.
    rewrite();
  }
  if (entries.empty()) rewrite();
  for (const FlowEntry& entry : entries) {
    if (waiting_.contains(entry.flowPath)) ++*keptPending;
  }
  return true;
}

bool SendFlowLines(RunContext& ctx, const std::string& filePath, FlowFlavour flavour) {
  const DistributionJob& job = ctx.job;
  auto refuse = [&](const std::string& why) {
    ctx.log.LogEntry(kMarkFailure, "Unable to write flow file for " + job.destination + "!!");
    ctx.log.LogLine(std::string(kContinuation) + why);
    return false;
  };
  FidoAddress destination;
  if (!CompleteAddress(job.destination, &destination)) {
    return refuse("Not a complete zone:net/node address: " + job.destination);
  }
  FidoAddress own;
  if (!CompleteAddress(BeforeAt(ctx.settings.address), &own)) own = FidoAddress{};

  const HostPath outbound = ToAbsoluteHostPath(ctx.settings.outbound);
  const HostPath file = ToAbsoluteHostPath(filePath);
  const HostPath tic = ToAbsoluteHostPath(job.ticPath);
  for (const HostPath* path : {&outbound, &file, &tic}) {
    if (path->error != 0) {
      return refuse("No host path for " +
                    (path == &outbound ? ctx.settings.outbound
                     : path == &file   ? filePath
                                       : job.ticPath) +
                    " (Error " + std::to_string(path->error) + ")");
    }
  }
  FlowEntry entry;
  entry.destination = job.destination;
  entry.flowPath =
      FlowBasePath(outbound.path, own.zone, destination) + std::string(FlowExtension(flavour));
  entry.lines = FlowLines(file.path, tic.path);
  ctx.flowOutbound.Send(ctx.settings.quorvDir + std::string(kPendingFlowName), entry, ctx.clock,
                        ctx.log);
  return true;
}

bool FlowListsTic(RunContext& ctx, const std::string& ticPath) {
  FidoAddress destination;
  const HostPath outbound = ToAbsoluteHostPath(ctx.settings.outbound);
  const HostPath tic = ToAbsoluteHostPath(ticPath);
  if (!CompleteAddress(ctx.job.destination, &destination) || outbound.error != 0 ||
      tic.error != 0) {
    return false;
  }
  FidoAddress own;
  if (!CompleteAddress(BeforeAt(ctx.settings.address), &own)) own = FidoAddress{};
  const std::string base = FlowBasePath(outbound.path, own.zone, destination);
  const std::string wanted = "^" + tic.path;
  auto lists = [&](const std::string& path) {
    fs::File file;
    if (fs::File::Open(path, fs::File::Mode::kRead, &file) != 0) return false;
    TextReader reader(file);
    std::string line;
    while (reader.ReadLine(&line)) {
      if (line == wanted) return true;
    }
    return false;
  };
  for (FlowFlavour flavour :
       {FlowFlavour::kNormal, FlowFlavour::kCrash, FlowFlavour::kHold, FlowFlavour::kDirect}) {
    if (lists(base + std::string(FlowExtension(flavour)))) return true;
  }
  return lists(ctx.settings.quorvDir + std::string(kPendingFlowName));
}

void DeliverPendingFlowLines(RunContext& ctx) {
  const std::string pending = ctx.settings.quorvDir + std::string(kPendingFlowName);
  if (!FileExists(pending)) return;
  ctx.console.SetColours(kRed, kBlack);
  ctx.console.Write("\xFE Appending pending flow file lines...");
  int kept = 0;
  ctx.flowOutbound.DeliverPending(pending, ctx.clock, ctx.log, &kept);
  ctx.console.WriteLine(kept == 0 ? "Success!"
                                  : std::to_string(kept) + " kept pending, destination busy!");
}

}  // namespace quorv
