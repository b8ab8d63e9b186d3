// The flow files of a Binkley-style outbound (OUTBOUND), the way to a mailer such as binkd: for
// each destination a text file that lists the files to send, one host path per line, a "^" before
// a path the mailer deletes once sent. A forwarded or hatched file is listed as it is (the mailer
// sends it and keeps it: the BBS's copy and the pass-through clean-up stay ours) and its outbound
// TIC with "^" (once the mailer has sent it, the clean-up may delete a pass-through file).
//
// Safe beside a running mailer: a destination's lines are appended only while its busy flag
// (NNNNnnnn.bsy, created exclusively) is ours, in one write, to a flow file that is never
// rewritten. A flag held by a mailer's session keeps the lines in OUTBOUND.PND in the program's
// directory, from where the start of a later run appends them, once, when the flag is free.
//
// Safe after a kill: the flag tells that it is ours (BusyFlagText), so that a later run removes
// one left by a run killed while it held it; and a pending line that stands in its flow file
// already (the run was killed before it could take it from OUTBOUND.PND) is not appended again.
//
// A flag comes into being with its text in it, in one call: the run writes the text once into
// QUORV.BSY in the program's directory and makes each flag a new name of that file (a hard link),
// removed again when the lines are written. Where that cannot be (another file system), each flag
// is a file of its own, written unnamed and then named.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "fido/address.h"
#include "fido/flavour.h"
#include "log/log_file.h"
#include "platform/clock.h"
#include "platform/file_system.h"

namespace quorv {

// Where lines wait for a busy destination, in the program's directory.
inline constexpr std::string_view kPendingFlowName = "OUTBOUND.PND";
// A busy flag older than this was left by a mailer that stopped without removing it: binkd keeps
// the flags of its sessions fresh, and its own clean-up of old ones is commonly set to 12 hours.
inline constexpr int64_t kStaleBusySeconds = 12 * 3600;
// How long a held busy flag is waited for before the lines are kept pending, unless
// QUORV_BUSY_WAIT gives another number of seconds; the flag is tried again at this interval.
inline constexpr int kDefaultBusyWaitSeconds = 2;
inline constexpr int kBusyRetryMilliseconds = 100;
// The file of the text of the run's busy flags, in the program's directory (beside the pending
// file). Made by each run as it takes its first flag and removed as it ends; one left by a
// killed run is replaced by the next. Made anew once it is this old, so that a flag never looks
// older than that to a mailer that clears out old flags by their time.
inline constexpr std::string_view kFlagTextName = "QUORV.BSY";
inline constexpr int64_t kFlagTextRenewSeconds = 60;

// What the program writes into a busy flag it makes, the flag of process `processId`: the
// process id in decimal, as a mailer writes its own, then " quorv ", the host's name and a line
// feed ("4711 quorv bbs\n"). A held flag of exactly this text for this host, whose process no
// longer exists, was left by a run that was killed: it is removed and logged. Any other flag (a
// mailer's, an empty one, another host's, another text) is never removed.
std::string BusyFlagText(int64_t processId);

// The path of `destination`'s flow files without their extension, as the mailer names them: in
// `outbound` (the directory of this system's zone `ownZone`, a trailing separator allowed) or,
// for another zone, in `outbound` + "." + the zone as three hexadecimal digits; the name is net
// and node as four hexadecimal digits each, and a point's is "NNNNnnnn.pnt/0000pppp", all lower
// case. The busy flag is this + ".bsy".
std::string FlowBasePath(std::string_view outbound, uint16_t ownZone,
                         const FidoAddress& destination);
// The same into `base`.
void FlowBasePath(std::string_view outbound, uint16_t ownZone, const FidoAddress& destination,
                  std::string* base);

// The two lines of one destination, each ended by CR LF, appended to `lines`: the distributed
// file, then "^" + its TIC.
void AppendFlowLines(std::string_view fileHostPath, std::string_view ticHostPath,
                     std::string* lines);

// Lines for one destination's flow file.
struct FlowEntry {
  std::string destination;  // the address, as the log shows it
  std::string flowPath;     // host path of the flow file
  std::string lines;        // whole lines, each ended by CR LF
};

// Appends lines to flow files under their busy flags, and keeps them pending while a flag is
// held; remembers for the rest of the run which destinations were busy, so that their further
// lines go straight to the pending file, in order, without another wait.
class FlowOutbound {
 public:
  enum class Result { kAppended, kPending };

  FlowOutbound() = default;
  FlowOutbound(const FlowOutbound&) = delete;
  FlowOutbound& operator=(const FlowOutbound&) = delete;
  ~FlowOutbound();  // removes the flags' text file

  // How long Send and DeliverPending wait for a held flag: 0 tries it once.
  void SetBusyWait(int seconds) { busyWaitSeconds_ = seconds; }

  // Appends `entry` to its flow file, or to the pending file `pendingPath` (logged once per
  // destination and run) when its flag stays held through the tries or the flow file cannot be
  // written. A pending file that cannot be written ends the run.
  Result Send(const std::string& pendingPath, const FlowEntry& entry, Clock& clock, LogFile& log);

  // Appends the lines of `pendingPath` to their flow files, one write for each flow file, and
  // keeps those of busy destinations; the file is rewritten after each flow file done, and
  // removed once empty. An entry whose TIC's "^" line stands in its flow file already is not
  // appended again. False when there was no pending file; `keptPending` counts the entries still
  // waiting.
  bool DeliverPending(const std::string& pendingPath, Clock& clock, LogFile& log, int* keptPending);

  // Marks every line of the flow file `flowPath` that equals one of `lines` as sent, the way a
  // mailer marks what it has sent (a "~" over its first character, in place, under the busy
  // flag), so that it is never sent. 0 (also when there is no such flow file or line), 80 when
  // the flag stayed held, else the DOS code of the failure.
  [[nodiscard]] int WithdrawLines(const std::string& flowPath,
                                  const std::vector<std::string>& lines, Clock& clock,
                                  LogFile& log);

 private:
  // Takes the busy flag `busy` of `flowPath` (with BusyFlagText in it: a link of the flags' text
  // file, or a file of its own open in `flag`), trying for the busy wait; a flag left by a stopped
  // run of this program is removed first. 0, 80 when the flag stayed held, or the DOS code of the
  // failure.
  [[nodiscard]] int TakeFlag(const std::string& flowPath, const std::string& busy, fs::File* flag,
                             Clock& clock, LogFile& log);
  // One try at the flag `busy` of `flowPath`: 0, 80 when it is held, or the DOS code.
  [[nodiscard]] int TryFlag(const std::string& flowPath, const std::string& busy, fs::File* flag,
                            Clock& clock);
  // The flags' text file in the directory of `pendingPath`, for the flags of this run.
  void NoteFlagTextDirectory(const std::string& pendingPath);
  // True when the flags' text file stands, made by this run less than kFlagTextRenewSeconds ago
  // (else made now); false when flags are not links of it in this run.
  bool FlagTextReady(Clock& clock);
  // True when `busy` was left by a stopped run and is now removed, logged.
  bool RemoveFlagOfStoppedRun(const std::string& busy, LogFile& log);
  // 0 when appended, 80 when the flag stayed held, else the DOS code of the failure. With
  // `skipped`, the entries whose "^" line the flow file lists already are left out and counted.
  [[nodiscard]] int AppendUnderFlag(const FlowEntry& entry, Clock& clock, LogFile& log,
                                    int* skipped = nullptr);
  // Logs why `entry` waits, once per destination and run.
  void NoteWaiting(const FlowEntry& entry, int error, LogFile& log);

  int busyWaitSeconds_ = kDefaultBusyWaitSeconds;
  std::string flagText_;           // BusyFlagText of this process, once it is first needed
  std::string flagTextDirectory_;  // the program's directory, as the pending file's path has it
  std::string flagTextPath_;       // the flags' text file, once its directory is known
  // Its absolute host path once made, so that a flag is linked to it without a lookup of it;
  // empty when not known.
  std::string flagTextHost_;
  bool flagTextMade_ = false;      // by this run, and so removed as it ends
  int64_t flagTextMadeAt_ = 0;     // by the run's clock
  bool linkFlags_ = true;          // false once a flag could not be a link of the text file
  std::unordered_set<std::string> waiting_;  // flow paths whose lines wait in this run
  std::string busy_;                         // the path of the flag AppendUnderFlag takes
};

// The lines of the flow file `path`, an unended last one too; none when there is no such file.
// 0 or the DOS code of a failure.
int ReadFlowFile(const std::string& path, std::vector<std::string>* lines);

// True, with the address in `address`, for a zone:net/node address whose parts all fit their 16
// bits.
bool CompleteAddress(std::string_view text, FidoAddress* address);

}  // namespace quorv
