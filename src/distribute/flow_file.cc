#include "distribute/flow_file.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "platform/breaks.h"
#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/host_path.h"
#include "platform/process.h"
#include "platform/stop.h"
#include "support/file_utils.h"
#include "support/text.h"

namespace quorv {
namespace {

constexpr std::string_view kBusyExtension = ".bsy";
constexpr std::string_view kContinuation = "            ";

// `value` in lower-case hexadecimal digits, at least `digits` of them, appended to `text`.
void AppendHex(std::string& text, uint32_t value, size_t digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  char buffer[8];
  size_t n = 0;
  do {
    buffer[n++] = kDigits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  if (n < digits) text.append(digits - n, '0');
  while (n > 0) text.push_back(buffer[--n]);
}

// The process id in the busy flag `busy` when it is a flag this program made on this host for a
// process that no longer exists: a run killed while it held the flag left it, and no mailer
// removes it before it is hours old. 0 for any other flag: a mailer's, an empty one, another
// host's, one that cannot be read.
int64_t StoppedRunOfFlag(const std::string& busy) {
  if (HostName().empty()) return 0;
  fs::File file;
  if (fs::File::Open(busy, fs::File::Mode::kReadPlainFile, &file) != 0) return 0;
  char buffer[512];
  size_t got = 0;
  if (file.Read(buffer, sizeof buffer, &got) != 0) return 0;
  const std::string text(buffer, got);
  int64_t pid = 0;
  if (!ParseWholeNumber(text.substr(0, text.find(' ')), &pid) || pid <= 0 || pid > INT32_MAX) {
    return 0;
  }
  // Exactly what such a run wrote, so that the number is its process id and nothing else's.
  if (text != BusyFlagText(pid) || !ProcessGone(pid)) return 0;
  return pid;
}

// The busy flag of `flowPath`, into `busy`.
void BusyFlagPath(const std::string& flowPath, std::string* busy) {
  const std::string_view base = std::string_view(flowPath).substr(0, flowPath.rfind('.'));
  busy->reserve(base.size() + kBusyExtension.size());
  busy->assign(base).append(kBusyExtension);
}

std::string BusyFlagPath(const std::string& flowPath) {
  std::string busy;
  BusyFlagPath(flowPath, &busy);
  return busy;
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
  int error = file.AppendWhole(lines.data(), lines.size());
  int closeError = file.Close();
  return error != 0 ? error : closeError;
}

std::string PendingText(const FlowEntry& entry) {
  return entry.destination + "\r\n" + entry.flowPath + "\r\n" + entry.lines;
}

void AppendPending(const std::string& pendingPath, const FlowEntry& entry) {
  if (int error = AppendWhole(pendingPath, PendingText(entry))) FailRun(error);
}

// `lines`, pairs of a file's line and its TIC's "^" line, without the pairs whose "^" line the
// flow file `flowPath` already lists or an earlier pair holds, or whose TIC is gone: an outbound
// TIC's name is not given again while the TIC waits to be sent, so such a line is this pair's,
// appended by a run that stopped before it could take it from the pending file. `*skipped` counts
// the pairs left out. 0 or the DOS code of reading the flow file.
int UnlistedLines(const std::string& flowPath, const std::string& lines, std::string* unlisted,
                  int* skipped) {
  std::vector<std::string> listed;
  if (int error = ReadFlowFile(flowPath, &listed)) return error;
  std::unordered_set<std::string> seen(listed.begin(), listed.end());
  const std::vector<std::string> pairs = EndedLines(lines);
  unlisted->clear();
  *skipped = 0;
  for (size_t k = 0; k + 2 <= pairs.size(); k += 2) {
    const std::string& tic = pairs[k + 1];
    // A TIC gone from TICS was sent, and deleted by the mailer, from the flow file it was
    // appended to by a run stopped before it could rewrite the pending file: its file must not
    // go out a second time without it.
    if (tic.starts_with('^') && (!seen.insert(tic).second || !HostEntryExists(tic.substr(1)))) {
      ++*skipped;
      continue;
    }
    *unlisted += pairs[k] + "\r\n" + tic + "\r\n";
  }
  return 0;
}

// Whether four lines of a pending file are one entry as AppendPending writes it: a complete
// address, a flow file of that address (its name and point directory as FlowBasePath makes them,
// a flow extension), a file's line and its TIC's "^" line.
bool IsPendingEntry(const std::string* lines) {
  FidoAddress destination;
  if (!CompleteAddress(lines[0], &destination)) return false;
  // The name below the outbound, whatever the zone's directory.
  FidoAddress inOwnZone = destination;
  inOwnZone.zone = 0;
  const std::string name = FlowBasePath("", 0, inOwnZone);
  const std::string& flowPath = lines[1];
  const bool flowFile = flowPath.starts_with('/') &&
                        std::any_of(kFlavours.begin(), kFlavours.end(), [&](Flavour flavour) {
                          return flowPath.ends_with(name + std::string(FlowExtension(flavour)));
                        });
  return flowFile && !lines[2].empty() && !lines[2].starts_with('^') && lines[3].size() > 1 &&
         lines[3].starts_with('^');
}

// The entries of a pending file: the destination, the flow file and the two lines of each. A
// file torn by a crash in the middle of a write is read on from the next line that begins an
// entry, so that no line of one entry is ever taken for another's flow file (which would append
// to a distributed file, say); the lines that are no entry, a last entry cut short among them,
// are left in `dropped`.
std::vector<FlowEntry> ReadPending(const std::string& pendingPath,
                                   std::vector<std::string>* dropped) {
  const std::vector<std::string> lines = EndedLines(ReadWholeFile(pendingPath));
  std::vector<FlowEntry> entries;
  dropped->clear();
  for (size_t k = 0; k < lines.size();) {
    if (k + 4 <= lines.size() && IsPendingEntry(&lines[k])) {
      entries.push_back({lines[k], lines[k + 1], lines[k + 2] + "\r\n" + lines[k + 3] + "\r\n"});
      k += 4;
    } else {
      dropped->push_back(lines[k]);
      ++k;
    }
  }
  return entries;
}

}  // namespace

// A zone:net/node address whose parts all fit their 16 bits.
bool CompleteAddress(std::string_view text, FidoAddress* address) {
  const AddressPartViews parts = SplitAddressViews(text);
  uint16_t* fields[] = {&address->zone, &address->net, &address->node, &address->point};
  const std::string_view texts[] = {parts.zone, parts.net, parts.node, parts.point};
  for (int i = 0; i < 4; ++i) {
    int64_t value = 0;
    if (!ParseWholeNumber(texts[i], &value) || value < 0 || value > 0xFFFF) return false;
    *fields[i] = static_cast<uint16_t>(value);
  }
  return true;
}

// The lines of the flow file `path`, an unended last one too; none when there is no such file.
// 0 or the DOS code of a failure.
int ReadFlowFile(const std::string& path, std::vector<std::string>* lines) {
  lines->clear();
  fs::File file;
  int error = fs::File::Open(path, fs::File::Mode::kRead, &file);
  if (error == kDosFileNotFound || error == kDosPathNotFound) return 0;
  if (error != 0) return error;
  std::string bytes;
  char buffer[8192];
  for (size_t got = 1; got != 0;) {
    if (int readError = file.Read(buffer, sizeof buffer, &got)) return readError;
    bytes.append(buffer, got);
  }
  if (!bytes.empty() && bytes.back() != '\n') bytes += '\n';
  *lines = EndedLines(bytes);
  return 0;
}

std::string FlowBasePath(std::string_view outbound, uint16_t ownZone,
                         const FidoAddress& destination) {
  std::string path;
  FlowBasePath(outbound, ownZone, destination, &path);
  return path;
}

void FlowBasePath(std::string_view outbound, uint16_t ownZone, const FidoAddress& destination,
                  std::string* base) {
  std::string& path = *base;
  path.assign(outbound);
  while (path.size() > 1 && IsPathSeparator(path.back())) path.pop_back();
  if (destination.zone != ownZone) {
    path.push_back('.');
    AppendHex(path, destination.zone, 3);
  }
  path.push_back('/');
  AppendHex(path, destination.net, 4);
  AppendHex(path, destination.node, 4);
  if (destination.point != 0) {
    path.append(".pnt/");
    AppendHex(path, destination.point, 8);
  }
}

void AppendFlowLines(std::string_view fileHostPath, std::string_view ticHostPath,
                     std::string* lines) {
  lines->reserve(lines->size() + fileHostPath.size() + ticHostPath.size() + 5);
  lines->append(fileHostPath).append("\r\n^", 3).append(ticHostPath).append("\r\n", 2);
}

std::string BusyFlagText(int64_t processId) {
  return std::to_string(processId) + " quorv " + HostName() + "\n";
}

bool FlowOutbound::RemoveFlagOfStoppedRun(const std::string& busy, LogFile& log) {
  const int64_t pid = StoppedRunOfFlag(busy);
  if (pid == 0) return false;
  if (int error = fs::RemoveFile(busy)) {
    log.LogEntry(kMarkFailure,
                 "Unable to remove busy flag " + busy + " (Error " + std::to_string(error) + ")");
    return false;
  }
  log.LogEntry(kMarkDeleted, "Removed busy flag " + busy + " left by a stopped run (process " +
                                 std::to_string(pid) + ")");
  return true;
}

FlowOutbound::~FlowOutbound() {
  if (!flagTextMade_) return;
  BreakDeferral quiet;  // the run is ending: nothing may stop this
  // Left standing, it is replaced by the next run.
  (void)fs::RemoveFile(flagTextPath_);
}

void FlowOutbound::NoteFlagTextDirectory(const std::string& pendingPath) {
  if (!flagTextPath_.empty()) return;
  size_t name = pendingPath.size();
  while (name > 0 && !IsPathSeparator(pendingPath[name - 1])) --name;
  flagTextDirectory_ = pendingPath.substr(0, name);
  flagTextPath_ = flagTextDirectory_ + std::string(kFlagTextName);
}

bool FlowOutbound::FlagTextReady(Clock& clock) {
  if (!linkFlags_ || flagTextPath_.empty()) return false;
  const int64_t now = clock.SecondsSinceEpoch();
  if (flagTextMade_ && now >= flagTextMadeAt_ && now - flagTextMadeAt_ < kFlagTextRenewSeconds) {
    return true;
  }
  // Whole before it has its name, as every flag made of it must be.
  fs::File file;
  int error = fs::File::CreateUnnamed(flagTextDirectory_, &file);
  if (error == 0) error = file.Write(flagText_.data(), flagText_.size());
  if (error == 0 && flagTextMade_) {
    error = fs::RemoveFile(flagTextPath_);  // this run's, a minute old
    if (error == kDosFileNotFound) error = 0;
  }
  if (error == 0) error = file.Publish(flagTextPath_);
  // One left by a killed run: its text names that run.
  if (error == kDosFileExists && fs::RemoveFile(flagTextPath_) == 0) {
    error = file.Publish(flagTextPath_);
  }
  if (error == 0) {
    const std::string& host = file.hostPath();
    flagTextHost_ = !host.empty() && host.front() == '/' ? host : std::string();
    error = file.Close();
  }
  if (error != 0) {
    linkFlags_ = false;
    return false;
  }
  flagTextMade_ = true;
  flagTextMadeAt_ = now;
  return true;
}

int FlowOutbound::TryFlag(const std::string& flowPath, const std::string& busy, fs::File* flag,
                          Clock& clock) {
  // The flag comes into being with its text in it, so that a run killed at any moment leaves
  // either no flag or one that tells it was ours.
  if (FlagTextReady(clock)) {
    auto link = [&] {
      return flagTextHost_.empty() ? fs::LinkFile(flagTextPath_, busy)
                                   : fs::LinkHostFile(flagTextHost_, busy);
    };
    int error = link();
    if (error == kDosPathNotFound) {
      MakeFlowDirectories(flowPath);
      error = link();
    }
    if (error == 0 || error == kDosFileExists) return error;
    // Another file system, or the text file gone: each flag is a file of its own from now on,
    // and the file of its own tells what the matter is, if anything.
    linkFlags_ = false;
  }
  if (!flag->isOpen()) {
    std::string directory;
    std::string name;
    SplitHostPath(busy, &directory, &name);
    int error = fs::File::CreateUnnamed(directory, flag);
    if (error == kDosPathNotFound) {
      MakeFlowDirectories(flowPath);
      error = fs::File::CreateUnnamed(directory, flag);
    }
    if (error == 0) error = flag->Write(flagText_.data(), flagText_.size());
    if (error != 0) return error;
  }
  return flag->Publish(busy);
}

int FlowOutbound::TakeFlag(const std::string& flowPath, const std::string& busy, fs::File* flag,
                           Clock& clock, LogFile& log) {
  // The text is the same for every flag of the run: the process and the host do not change.
  if (flagText_.empty()) flagText_ = BusyFlagText(OwnProcessId());
  bool looked = false;  // at whether a held flag was left by a stopped run
  const int64_t tries = int64_t{busyWaitSeconds_} * 1000 / kBusyRetryMilliseconds + 1;
  for (int64_t attempt = 1;; ++attempt) {
    int error = TryFlag(flowPath, busy, flag, clock);
    if (error == kDosFileExists && !looked) {
      looked = true;
      if (RemoveFlagOfStoppedRun(busy, log)) error = TryFlag(flowPath, busy, flag, clock);
    }
    if (error != kDosFileExists || attempt >= tries) return error;
    clock.Delay(kBusyRetryMilliseconds);
  }
}

int FlowOutbound::AppendUnderFlag(const FlowEntry& entry, Clock& clock, LogFile& log,
                                  int* skipped) {
  // In the room of the flag before it: every send of the run takes one.
  std::string& busy = busy_;
  BusyFlagPath(entry.flowPath, &busy);
  fs::File flag;
  if (int error = TakeFlag(entry.flowPath, busy, &flag, clock, log)) return error;
  // The flag once ours is given back whatever arrives: a break here would leave the mailer a
  // destination that looks busy until the next run.
  BreakDeferral together;
  (void)flag.Close();  // its text is written: its name is what holds the mailer off
  const std::string* lines = &entry.lines;
  std::string unlisted;
  int error = 0;
  if (skipped != nullptr) {
    error = UnlistedLines(entry.flowPath, entry.lines, &unlisted, skipped);
    lines = &unlisted;
  }
  if (error == 0 && !lines->empty()) error = AppendWhole(entry.flowPath, *lines);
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
  NoteFlagTextDirectory(pendingPath);
  if (!waiting_.contains(entry.flowPath)) {
    int error = AppendUnderFlag(entry, clock, log);
    if (error == 0) return Result::kAppended;
    NoteWaiting(entry, error, log);
  }
  AppendPending(pendingPath, entry);
  return Result::kPending;
}

int FlowOutbound::WithdrawLines(const std::string& flowPath, const std::vector<std::string>& lines,
                                Clock& clock, LogFile& log) {
  if (!HostEntryExists(flowPath)) return 0;
  const std::string busy = BusyFlagPath(flowPath);
  fs::File flag;
  if (int error = TakeFlag(flowPath, busy, &flag, clock, log)) return error;
  BreakDeferral together;
  (void)flag.Close();  // its text is written: its name is what holds the mailer off
  int error = 0;
  {
    fs::File flow;
    error = fs::File::Open(flowPath, fs::File::Mode::kUpdate, &flow);
    if (error == kDosFileNotFound) error = 0;
    std::string bytes;
    if (error == 0 && flow.isOpen()) {
      char buffer[8192];
      for (size_t got = 1; got != 0 && error == 0;) {
        error = flow.Read(buffer, sizeof buffer, &got);
        bytes.append(buffer, got);
      }
    }
    for (size_t start = 0; error == 0 && start < bytes.size();) {
      size_t end = bytes.find('\n', start);
      if (end == std::string::npos) end = bytes.size();
      std::string line = bytes.substr(start, end - start);
      if (line.ends_with('\r')) line.pop_back();
      if (std::find(lines.begin(), lines.end(), line) != lines.end()) {
        error = flow.Seek(static_cast<int64_t>(start));
        if (error == 0) error = flow.Write("~", 1);
      }
      start = end + 1;
    }
  }
  if (int removeError = fs::RemoveFile(busy)) {
    log.LogEntry(kMarkFailure, "Unable to remove busy flag " + busy + " (Error " +
                                   std::to_string(removeError) + ")");
  }
  return error;
}

bool FlowOutbound::DeliverPending(const std::string& pendingPath, Clock& clock, LogFile& log,
                                  int* keptPending) {
  *keptPending = 0;
  NoteFlagTextDirectory(pendingPath);
  if (!FileExists(pendingPath)) return false;
  std::vector<std::string> dropped;
  std::vector<FlowEntry> entries = ReadPending(pendingPath, &dropped);
  for (const std::string& line : dropped) {
    log.LogEntry(kMarkFailure,
                 "Line of " + pendingPath + " that begins no entry, dropped: " + line);
  }
  // The entries of one flow file go together, in the order they were kept.
  std::vector<FlowEntry> groups;
  std::vector<int> sizes;  // the entries of each group
  std::unordered_map<std::string, size_t> groupOf;
  for (const FlowEntry& entry : entries) {
    auto [at, added] = groupOf.emplace(entry.flowPath, groups.size());
    if (added) {
      groups.push_back(entry);
      sizes.push_back(1);
    } else {
      groups[at->second].lines += entry.lines;
      ++sizes[at->second];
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
    int skipped = 0;
    int error = AppendUnderFlag(groups[g], clock, log, &skipped);
    if (error != 0) {
      NoteWaiting(groups[g], error, log);
      continue;
    }
    delivered[g] = true;
    if (skipped != 0) {
      log.LogEntry(kMarkDeleted, "Pending lines for " + groups[g].destination + " already in " +
                                     groups[g].flowPath + " or sent, not appended again");
    }
    if (skipped < sizes[g]) {
      log.LogEntry(kMarkCreated, "Pending lines for " + groups[g].destination + " appended to " +
                                     groups[g].flowPath);
    }
    // At once, so that a run that ends now does not list the same lines again.
    rewrite();
  }
  if (entries.empty()) rewrite();
  for (const FlowEntry& entry : entries) {
    if (waiting_.contains(entry.flowPath)) ++*keptPending;
  }
  return true;
}

}  // namespace quorv
