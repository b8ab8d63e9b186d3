#include "distribute/outbound_tic.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

#include "config/area_list.h"
#include "config/settings.h"
#include "distribute/downlink_data.h"
#include "distribute/flow_file.h"
#include "distribute/netmail.h"
#include "distribute/tic_names.h"
#include "fido/address.h"
#include "fido/tic_search.h"
#include "log/log_file.h"
#include "platform/ascii_case.h"
#include "platform/breaks.h"
#include "platform/byte_words.h"
#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/error_levels.h"
#include "platform/file_system.h"
#include "platform/host_path.h"
#include "platform/stop.h"
#include "platform/text_file.h"
#include "support/calendar.h"
#include "support/file_utils.h"
#include "support/text.h"

namespace quorv {
namespace {

constexpr std::string_view kSysOp = "SysOp";
// The authorship notice after "by Quorvex" on a Created line this program writes.
constexpr std::string_view kCreatorNotice = ", the file echo processor of the Quorvex developers";
// Where an outbound TIC waits that found every name of its node part taken in TICS, until a later
// run finds one free: in the program directory, beside TICS.
constexpr std::string_view kHeldTicsName = "HELDTICS";

std::string HeldTicsDirectory(const Settings& settings) {
  const std::string tics = TicsDirectory(settings);
  return settings.quorvDir + std::string(kHeldTicsName) + tics.back();
}

// Adds the numbers of the names "QV" + three node characters + three sequence characters + ".TIC"
// in `directory` to the range of their node part; with `node3` given, of that node part only.
void AddTicNames(const std::string& directory, const std::string& node3, TicNameRanges& ranges) {
  fs::ForEachName(directory + "QV" + node3 + "*.TIC",
                  [&](std::string_view name) { NoteTicName(name, ranges); });
}

// The numbers in use in TICS, from one scan of the directory: of every node part at once when
// `node3` is empty (a hub's TICS may hold tens of thousands of waiting TICs, read once a run and
// not once a downlink), else of that node part alone. Made when missing. A held TIC that has been
// given its name already holds it too.
TicNameRanges ScanTicNames(const Settings& settings, const std::string& node3) {
  TicNameRanges ranges;
  const std::string tics = TicsDirectory(settings);
  if (!DirectoryExists(tics)) {
    MakeDirectory(tics);
  } else {
    AddTicNames(tics, node3, ranges);
  }
  const std::string held = HeldTicsDirectory(settings);
  if (DirectoryExists(held)) AddTicNames(held, node3, ranges);
  return ranges;
}

// A description may hold any byte. A NUL cuts the line short for a reader of C strings, a
// Ctrl-Z ends the file for a DOS reader (the Pw, Path and Seenby lines with it), and a ^A begins a
// control line: none goes into a TIC. ANSI colours stay.
bool DroppedFromTic(char c) { return c == '\0' || c == '\x01' || c == '\x1A'; }

// Whether `text` holds a control byte (below 20h), among them those a TIC may not hold: looked at
// eight bytes at a time, which a text with none is passed over by.
bool HasControl(std::string_view text) {
  auto anyControl = [](const char* at) { return HasControlByte(EightBytesAt(at)); };
  if (text.size() < 8) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  }
  for (size_t at = 0; at + 8 <= text.size(); at += 8) {
    if (anyControl(text.data() + at)) return true;
  }
  // The last eight bytes, over some looked at already.
  return anyControl(text.data() + text.size() - 8);
}

// One line of a TIC, made of `pieces`, ended by CR LF, appended to `bytes` as it is made: copied
// whole into its place, and only a piece with a control byte copied again byte by byte.
void AppendTicLine(std::string& bytes, std::initializer_list<std::string_view> pieces) {
  size_t size = 2;
  for (std::string_view piece : pieces) size += piece.size();
  const size_t start = bytes.size();
  bytes.resize(start + size);
  char* out = bytes.data() + start;
  for (std::string_view piece : pieces) {
    if (!HasControl(piece)) {
      out = std::copy(piece.begin(), piece.end(), out);
      continue;
    }
    for (char c : piece) {
      if (!DroppedFromTic(c)) *out++ = c;
    }
  }
  *out++ = '\r';
  *out++ = '\n';
  bytes.resize(static_cast<size_t>(out - bytes.data()));
}

// `n` in decimal, in `buffer`.
std::string_view Decimal(int64_t n, std::array<char, 24>& buffer) {
  const char* end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), n).ptr;
  return {buffer.data(), static_cast<size_t>(end - buffer.data())};
}

// Whether the Seenby lines of a TIC name this system, told line by line as they are made: with
// SKIPSEEN, and in every hatched TIC, the own address stands among them, once, so that a peer that
// skips the systems that have seen a file does not send it back here.
class OwnSeenby {
 public:
  OwnSeenby(const std::string& own, uint16_t ownZone)
      : own_(own), ownZone_(ownZone), self_(SystemOf(own, ownZone)) {}

  void Note(std::string_view seenbyValue) {
    if (named_ || !self_) return;
    std::string words(seenbyValue);
    for (std::string word = TakeWord(words); !word.empty(); word = TakeWord(words)) {
      if (SystemOf(word, ownZone_) == self_) {
        named_ = true;
        return;
      }
    }
  }
  // The own Seenby line, unless one of the lines noted names this system.
  void AppendUnlessNamed(std::string& bytes) const {
    if (!named_) AppendTicLine(bytes, {"Seenby ", own_});
  }

 private:
  const std::string& own_;
  uint16_t ownZone_;
  std::optional<FidoAddress> self_;
  bool named_ = false;
};

void AppendSeenbyLine(std::string& bytes, std::string_view value, OwnSeenby* own) {
  if (own != nullptr) own->Note(value);
  AppendTicLine(bytes, {"Seenby ", value});
}

// The Seenby lines of the area's downlinks, in list order.
void AppendSendToSeenbys(const DistributionJob& job, std::string& bytes, OwnSeenby* own) {
  // Each blank-separated word, upper-cased, without its domain.
  const std::string_view sendTo = job.sendTo;
  std::string upper;
  for (size_t start = sendTo.find_first_not_of(' '); start != std::string_view::npos;
       start = sendTo.find_first_not_of(' ', start)) {
    const size_t end = std::min(sendTo.find(' ', start), sendTo.size());
    const std::string_view word = sendTo.substr(start, end - start);
    upper.assign(word.substr(0, word.find('@')));
    for (char& c : upper) c = UpperCaseChar(c);
    AppendSeenbyLine(bytes, upper, own);
    start = end;
  }
}

void AppendLongDescription(const DistributionJob& job, std::string& bytes) {
  for (int i = 0; i < job.description.LineCount(); ++i) {
    AppendTicLine(bytes, {"LDesc ", job.description.descLines[static_cast<size_t>(i)]});
  }
}

// Every inbound line of `first` (then `next`, which matches more) as "<first><value>"; the Seenby
// lines told to `own`.
void CopyInboundLines(const TicLines& tic, std::string_view first, std::string_view next,
                      std::string& bytes, OwnSeenby* own = nullptr) {
  int index = 0;
  std::string_view keyword = first;
  while (FindNextLineStarting(tic, keyword, index) != 0) {
    const std::string value = KeywordValue(keyword, tic.Line(index));
    if (own != nullptr) own->Note(value);
    AppendTicLine(bytes, {first, value});
    keyword = next;
  }
}

// An address text without its domain.
std::string_view WithoutDomain(std::string_view address) {
  return address.substr(0, address.find('@'));
}

// ToAbsoluteHostPath of `programPath`, kept in `known` for the job's next downlinks once found.
const HostPath& AbsoluteHostPath(DistributionJob::HostKnown& known,
                                 const std::string& programPath) {
  if (known.host.error != 0 || known.path.empty() || known.path != programPath) {
    known.host = ToAbsoluteHostPath(programPath);
    known.path.assign(programPath);
  }
  return known.host;
}

// True when `path` is the distributed file's: job.fileDirectory + job.fileName.
bool IsFilePath(const DistributionJob& job, std::string_view path) {
  return path.size() == job.fileDirectory.size() + job.fileName.size() &&
         path.starts_with(job.fileDirectory) && path.ends_with(job.fileName);
}

// The distributed file's path, made once for all its downlinks (and again should the job's
// directory or name change).
const std::string& FilePath(DistributionJob& job) {
  if (!IsFilePath(job, job.filePath)) job.filePath.assign(job.fileDirectory).append(job.fileName);
  return job.filePath;
}

// AttachPath of the distributed file or the outbound TIC, found once for every downlink; kept in
// the job until the next one is asked for.
const std::string& AttachPath(DistributionJob& job, const std::string& programPath) {
  for (DistributionJob::Known* known : {&job.ticAttach, &job.fileAttach}) {
    if (!known->path.empty() && known->path == programPath) return known->host;
  }
  // Any other path is a TIC's.
  DistributionJob::Known& known = IsFilePath(job, programPath) ? job.fileAttach : job.ticAttach;
  known.host = quorv::AttachPath(programPath);
  known.path.assign(programPath);
  known.hostIsAbsolute = false;
  return known.host;
}

// What the messages and TIC names of a destination take from its address: its point, and its node
// number as the three characters of a TIC name. Taken apart once a run for each destination.
struct DestinationParts {
  std::string point;
  std::string node3;
  bool complete = false;  // a complete address (CompleteAddress): flow files can name it
  FidoAddress address;    // then: its numbers
};

// A hash of its own, so that the table is looked up by hash even while it holds a few entries.
struct DestinationHash {
  size_t operator()(const std::string& text) const {
    return std::hash<std::string_view>{}(text);
  }
};

const DestinationParts& PartsOf(const std::string& destination) {
  static std::unordered_map<std::string, DestinationParts, DestinationHash> known;
  // The destination of the last call, asked for again by each message and TIC name of its send.
  static const std::pair<const std::string, DestinationParts>* last = nullptr;
  if (last != nullptr && last->first == destination) return last->second;
  auto it = known.find(destination);
  if (it == known.end()) {
    // More destinations than a run sends to; past them they are simply taken apart again.
    if (known.size() >= 4096) known.clear();
    AddressParts parts = SplitAddress(destination);
    DestinationParts taken{std::move(parts.point), FitRight(parts.node, '0', 3)};
    taken.complete = CompleteAddress(destination, &taken.address);
    it = known.emplace(destination, std::move(taken)).first;
  }
  last = &*it;
  return it->second;
}

// The Date value of a file changed at `seconds`: its time in UTC by the system's time zone, or
// without it (a GMT line set an offset) the DOS date and time as UnixTime.
uint32_t FileDateValue(int64_t seconds, const LocalTime& stamp, bool inUtc) {
  return inUtc ? static_cast<uint32_t>(seconds)
               : UnixTime(stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute);
}

// The distributed file's Date value and its true size, read once for every downlink.
const DistributionJob::Known& FileFacts(DistributionJob& job, const std::string& path, bool inUtc) {
  if (!job.fileDate.path.empty() && job.fileDate.path == path) return job.fileDate;
  // One stat gives the time both ways and the size; the time in UTC is the file's own, with no
  // second look at the zone's rules.
  LocalTime stamp;
  int64_t seconds = 0;
  int64_t size = 0;
  if (int error = fs::GetStampAndSize(path, &stamp, &seconds, &size)) FailRun(error);
  job.fileDate = {path, {}, FileDateValue(seconds, stamp, inUtc), size};
  return job.fileDate;
}

// True when the outbound TIC at `ticPath` is the one of `job` to its destination: it stands,
// and names the area, the file, its CRC and the destination. TICs that cannot be read are not.
bool SendsThisFile(const DistributionJob& job, const std::string& ticPath) {
  fs::File file;
  if (fs::File::Open(ticPath, fs::File::Mode::kRead, &file) != 0) return false;
  const std::string wanted[] = {"Area " + job.areaTag, "To " + job.destination,
                                "File " + job.fileName, "CRC " + job.crcText};
  bool found[std::size(wanted)] = {};
  TextReader reader(file);
  std::string line;
  while (reader.ReadLine(&line)) {
    for (size_t i = 0; i < std::size(wanted); ++i) found[i] = found[i] || line == wanted[i];
  }
  return std::all_of(std::begin(found), std::end(found), [](bool f) { return f; });
}

}  // namespace

void KnowFileFacts(DistributionJob& job, const fs::File& file, bool inUtc) {
  int64_t size = 0;
  int64_t seconds = 0;
  if (!file.ReadWholeAsOpened(&size, &seconds)) return;
  const LocalTime stamp = inUtc ? LocalTime{} : LocalTimeOf(seconds);
  job.fileDate = {FilePath(job), {}, FileDateValue(seconds, stamp, inUtc), size};
}

std::string AttachPath(const std::string& programPath) {
  if (!IsPosixStyle(programPath)) {
    if (!IsRelativePath(programPath)) return programPath;
    if (std::string directory = CurrentDirectoryOnDrive(); !directory.empty()) {
      return directory + programPath;
    }
  }
  HostPath host = ToAbsoluteHostPath(programPath);
  return host.error == 0 ? host.path : programPath;
}

// One file attach of the netmail step; false when the message was not made.
bool Outbound::SendAttach(DistributionJob& job, const std::string& subject, uint16_t attributes,
                          bool killFileSent, int32_t number) {
  return SendAttach(job, subject, attributes, killFileSent, number, PartsOf(job.destination).point);
}

bool Outbound::SendAttach(DistributionJob& job, const std::string& subject, uint16_t attributes,
                          bool killFileSent, int32_t number, std::string_view point) {
  NetmailWriter& netmail = netmail_;
  const std::string& attach = AttachPath(job, subject);
  const NetmailStatus status =
      netmail
          .CreateNetmail(config_.settings.mailDir, kProductName, kSysOp, job.destination,
                         job.originAddress, attach, attributes, number)
          .status;
  if (status != NetmailStatus::kCreated) {
    log_.LogEntry(kMarkFailure, "Unable to create .MSG file for " + job.destination + "!!");
    if (status == NetmailStatus::kSubjectTooLong) {
      log_.LogLine("            Path too long for a file attach (" +
                   std::to_string(kMaxAttachSubject) + " characters at most): " + attach);
    }
    if (status == NetmailStatus::kNoNumber) {
      log_.LogLine("            No message number from " + std::to_string(kLowestMessageNumber) +
                   " to " + std::to_string(kHighestMessageNumber) + " is free in " +
                   config_.settings.mailDir);
    }
  }
  netmail.AppendNetmailLine({"\x01INTL ", job.destination, " ", job.originAddress});
  netmail.AppendNetmailLine({"\x01TOPT ", point});
  netmail.AppendNetmailLine({"\x01PID ", kProductName});
  if (killFileSent)
    netmail.AppendNetmailLine(
        "\x01"
        "FLAGS KFS");
  netmail.CloseNetmail();
  return status == NetmailStatus::kCreated;
}

// The two messages of one destination: the distributed file, then its TIC; with OUTBOUND, the
// two lines of its flow file instead.
bool Outbound::SendAttaches(DistributionJob& job, const std::string& filePath) {
  const std::string& destination = job.destination;
  if (!config_.settings.outbound.empty()) {
    return SendFlowLines(job, filePath,
                         FlowFlavourFor(config_.nodes.NodeFlavour(destination),
                                        config_.settings.mailStatus));
  }
  bool made = SendAttach(job, filePath, NetmailAttributes(destination), false);
  if (!SendAttach(job, job.ticPath, NetmailAttributes(destination) | kAttrTicAttach, true)) {
    made = false;
  }
  return made;
}

// The number the file's message to the current destination is to take; 0 with flow files.
int32_t Outbound::FileMessageNumber() {
  if (!config_.settings.outbound.empty()) return 0;
  return std::max(netmail_.NextNumber(config_.settings.mailDir), 0);
}

// Writes `lines` as the new TIC of job.destination and sets job.ticPath. The TIC is
// written whole without a name, then named; a name that another program took meanwhile is passed
// over for the next one. Each name is told to `chosen` before the TIC can stand under it. With
// `hold`, a TIC that finds every name taken is kept in HELDTICS for a later run (told to `chosen`
// as well), job.ticPath is left empty and false is returned; without, the run stops with level 7.
bool Outbound::WriteOutboundTic(DistributionJob& job, const std::string& bytes,
                                const std::function<void(const std::string&, int32_t)>& chosen,
                                bool hold, const PlannedSend* planned) {
  job.ticPath.clear();
  fs::File file;
  // A planned send tries its noted name first; the names after it are noted as they are chosen.
  bool first = planned != nullptr;
  std::string chosenPath;
  for (;;) {
    if (!first) {
      chosenPath = hold ? ChooseTicPath(job.destination) : AllocateTicPath(job.destination);
    }
    const std::string& path = first ? planned->ticPath : chosenPath;
    if (path.empty()) {
      HoldTic(job, bytes, chosen);
      return false;
    }
    if (!first && chosen) chosen(path, planned ? planned->fileMessage : FileMessageNumber());
    first = false;
    if (!file.isOpen()) {
      if (int error = fs::File::CreateUnnamed(TicsDirectory(config_.settings), &file))
        FailRun(error);
      if (int error = file.Write(bytes.data(), bytes.size())) FailRun(error);
    }
    int error = file.Publish(path);
    if (error == 0) {
      job.ticPath.assign(path);
      // The name just taken is spelled on the host as Publish found it.
      const bool whole = IsPosixStyle(path) && file.hostPath().starts_with('/');
      if (whole) {
        job.ticAttach.host.assign(file.hostPath());
      } else {
        job.ticAttach.host = quorv::AttachPath(path);
      }
      job.ticAttach.path.assign(path);
      job.ticAttach.hostIsAbsolute = whole;
      break;
    }
    if (error != kDosFileExists) FailRun(error);
  }
  if (int error = file.Close()) FailRun(error);
  return true;
}

// Keeps the TIC `bytes` of job.destination in HELDTICS under a name of its own ("H" and seven
// digits), logged: DeliverHeldTics gives it its name in TICS and its messages once one is free.
void Outbound::HoldTic(DistributionJob& job, const std::string& bytes,
                       const std::function<void(const std::string&, int32_t)>& chosen) {
  const std::string held = HeldTicsDirectory(config_.settings);
  if (!DirectoryExists(held)) {
    if (int error = fs::MakeDirectory(held)) FailRun(error);
  }
  fs::File file;
  if (int error = fs::File::CreateUnnamed(held, &file)) FailRun(error);
  if (int error = file.Write(bytes.data(), bytes.size())) FailRun(error);
  for (int n = 1;; ++n) {
    const std::string path = held + "H" + FitRight(std::to_string(n), '0', 7) + ".TIC";
    if (FileExists(path)) continue;
    // Noted first, so that the record of a stopped run names the held TIC as this send's.
    if (chosen) chosen(path, 0);
    const int error = file.Publish(path);
    if (error == 0) break;
    if (error != kDosFileExists) FailRun(error);
  }
  if (int error = file.Close()) FailRun(error);
  const std::string node3 = FitRight(SplitAddress(job.destination).node, '0', 3);
  log_.LogEntry(kMarkFailure, "Not sent: the TIC of " + job.fileName + " to " + job.destination +
                                  ", every name QV" + node3 + "???.TIC is taken in " +
                                  TicsDirectoryName(config_.settings));
  log_.LogLine("            Kept in " + std::string(WithoutSeparator(held)) +
               " for a later run to send it once a name is free");
}

void Outbound::DeliverHeldTics() {
  const std::string held = HeldTicsDirectory(config_.settings);
  if (!DirectoryExists(held)) return;
  const std::string tics = TicsDirectory(config_.settings);
  for (const fs::DirEntry& entry : fs::FindFiles(held + "*.TIC")) {
    std::string heldPath = held + entry.realName;
    // What the TIC says of its send, as the writer put it.
    std::string area, fileName, destination;
    {
      fs::File file;
      if (fs::File::Open(heldPath, fs::File::Mode::kRead, &file) != 0) continue;
      TextReader reader(file);
      std::string line;
      while (reader.ReadLine(&line)) {
        if (area.empty() && line.starts_with("Area ")) area = line.substr(5);
        if (fileName.empty() && line.starts_with("File ")) fileName = line.substr(5);
        if (destination.empty() && line.starts_with("To ")) destination = line.substr(3);
      }
    }
    const AreaRecord* record = LookupArea(config_.areas, UpperCase(area));
    if (record == nullptr || fileName.empty() || destination.empty()) continue;
    DistributionJob job;
    job.destination = destination;
    job.fileName = fileName;
    job.fileDirectory = record->path == kPassThroughPath ? tics : record->path;
    job.originAddress = BeforeAt(config_.settings.address);
    // A held TIC named "QV..." has its name chosen already, by a run that stopped before it stood
    // in TICS: the name is its own, and what was made for it is looked for.
    std::string ticPath;
    if (entry.name.starts_with("QV") && entry.name.size() == 12) {
      ticPath = tics + entry.name;
    } else {
      ticPath = ChooseTicPath(destination);
      if (ticPath.empty()) continue;
      const std::string named = held + FileNamePart(ticPath);
      if (int error = fs::RenamePath(heldPath, named)) FailRun(error);
      heldPath = named;
    }
    job.ticPath = ticPath;
    // The attaches first: once the TIC stands in TICS, the mailer may send it.
    const std::string& filePath = FilePath(job);
    if (!config_.settings.outbound.empty()) {
      if (!FlowListsTic(destination, ticPath)) SendAttaches(job, filePath);
    } else if (!HasAttachMessage(quorv::AttachPath(ticPath), destination)) {
      SendAttaches(job, filePath);
    }
    if (int error = fs::RenamePath(heldPath, ticPath)) {
      log_.LogEntry(kMarkFailure, "Unable to move the held " + FileNamePart(heldPath) + " to " +
                                      TicsDirectoryName(config_.settings) + " (Error " +
                                      std::to_string(error) + ")");
      continue;
    }
    log_.LogEntry(kMarkCreated, "Sent the held TIC of " + fileName + " to " + destination + " as " +
                                    FileNamePart(ticPath));
  }
}

// True when the mail directory holds a message to `destination` whose subject is `subject`: any
// such message, or with `number` only the message of that number.
bool Outbound::HasAttachMessage(const std::string& subject, const std::string& destination,
                                int32_t number) const {
  return !FindAttachMessages(config_.settings.mailDir, subject,
                             ToFidoAddress(SplitAddress(destination)), number)
              .empty();
}

uint16_t Outbound::NetmailAttributes(const std::string& destination) const {
  const Flavour flavour =
      NetmailFlavourFor(config_.nodes.NodeFlavour(destination), config_.settings.mailStatus);
  return NetmailFlavourBits(flavour) | kAttrPrivate | kAttrFileAttached | kAttrKillSent |
         kAttrLocal;
}

void Outbound::KnowTicNames(TicNameRanges names) {
  ticNames_ = std::move(names);
  const std::string held = HeldTicsDirectory(config_.settings);
  if (DirectoryExists(held)) AddTicNames(held, {}, ticNames_);
  ticNamesScanned_ = true;
}

std::string Outbound::ChooseTicPath(const std::string& destination) {
  const std::string& node3 = PartsOf(destination).node3;
  if (!ticNamesScanned_) {
    ticNames_ = ScanTicNames(config_.settings, {});
    ticNamesScanned_ = true;
  }
  TicNameRange& range = ticNames_[node3];

  // Nothing adds a downlink before the counter is set.
  uint16_t& counter = downlinks_.Counter(destination);
  const int stored = counter;
  int number = ChooseTicSequence(range, stored);
  if (number == 0) {
    // What the run remembers may be out of date: the mailer deletes TICs once sent.
    range = std::move(ScanTicNames(config_.settings, node3)[node3]);
    range.highest = kLastTicSequence;
    number = ChooseTicSequence(range, stored);
    if (number == 0) return {};
  }
  counter = static_cast<uint16_t>(number);
  range.taken.set(static_cast<size_t>(number));
  range.highest = std::max(range.highest, number);
  const std::string& tics = TicsDirectory(config_.settings);
  std::string path;
  path.reserve(tics.size() + 12);
  path.append(tics).append("QV", 2).append(node3).append(TicSequenceName(number)).append(".TIC", 4);
  return path;
}

std::string Outbound::AllocateTicPath(const std::string& destination) {
  std::string path = ChooseTicPath(destination);
  if (path.empty()) StopRun(kLevelNoTicName);
  return path;
}

const std::string& Outbound::ForwardPassword(const DistributionJob& job) const {
  if (const NodeRecord* node = config_.nodes.FindNode(job.destination);
      node != nullptr && !node->password.empty()) {
    return node->password;
  }
  return job.areaPassword;
}

void Outbound::MakeForwardText(DistributionJob& job, const TicLines& tic, ForwardText& text) {
  // The inbound lines whose values are carried on, found in one pass over the TIC: the first line
  // of each keyword, by how it starts (NextStartingValue), and the first five Log lines.
  enum Keyword { kOrigin, kAuthor, kEncrypted, kGarbled, kSource, kCreated, kKeywords };
  static constexpr std::array<std::string_view, kKeywords> kStarts = {
      "Origin ", "Author ", "Encrypted ", "Garbled ", "Source ", "Created "};
  constexpr std::string_view kLog = "Log ";
  std::array<int, kKeywords> firstLine{};
  std::array<int, 5> logLines{};
  size_t logs = 0;
  for (int n = 1; n <= tic.count(); ++n) {
    const std::string_view line = tic.Line(n);
    for (size_t k = 0; k < kStarts.size(); ++k) {
      if (firstLine[k] == 0 && StartsWithFolded(line, kStarts[k])) firstLine[k] = n;
    }
    if (logs < logLines.size() && StartsWithFolded(line, kLog)) logLines[logs++] = n;
  }
  // The value of the first line of `keyword`; empty when there is none.
  auto first = [&](Keyword keyword) {
    const int n = firstLine[keyword];
    return n == 0 ? std::string() : KeywordValue(kStarts[keyword], tic.Line(n));
  };
  std::array<char, 24> number;

  // The keyword lines come before every line of text from elsewhere (an author, a log, the
  // descriptions), so that a reader that takes the first line containing a keyword meets the
  // real Replaces and Pw first. Names hold no blank, so no File or Replaces line holds "Pw ".
  std::string& lines = text.lines;
  lines.clear();
  lines.reserve(1024);
  AppendTicLine(lines, {"Area ", job.areaTag});
  const std::string origin = first(kOrigin);
  AppendTicLine(lines, {"Origin ", origin.empty() ? job.originAddress : origin});
  AppendTicLine(lines, {"From ", config_.settings.address});

  text.toAt = lines.size();  // the destination's To line goes here
  if (!job.replaces.empty()) AppendTicLine(lines, {"Replaces ", job.replaces});
  AppendTicLine(lines, {"File ", job.fileName});
  const bool inUtc = !config_.settings.gmtGiven;
  const DistributionJob::Known& facts = FileFacts(job, FilePath(job), inUtc);
  // The size of the file as it lies here, which a peer's check (and our own CHECKCRC) compares.
  AppendTicLine(lines, {"Size ", Decimal(facts.size, number)});

  text.pwAt = lines.size();  // and its Pw line here
  if (const std::string author = first(kAuthor); !author.empty()) {
    AppendTicLine(lines, {"Author ", author});
  }
  for (Keyword keyword : {kEncrypted, kGarbled}) {
    if (const std::string value = first(keyword); !value.empty()) {
      AppendTicLine(lines, {kStarts[keyword], value});
    }
  }
  for (size_t i = 0; i < logs; ++i) {
    if (const std::string value = KeywordValue(kLog, tic.Line(logLines[i])); !value.empty()) {
      AppendTicLine(lines, {kLog, value});
    }
  }
  if (const std::string source = first(kSource); !source.empty()) {
    AppendTicLine(lines, {"Source ", source});
  }
  AppendTicLine(lines, {"Desc ", job.description.desc});
  AppendLongDescription(job, lines);
  AppendTicLine(lines, {"CRC ", job.crcText});
  if (const std::string created = first(kCreated); created.empty()) {
    AppendTicLine(lines, {"Created ", "by Quorvex", kCreatorNotice});
  } else {
    AppendTicLine(lines, {"Created ", created});
  }
  AppendTicLine(lines, {"Date ", Decimal(facts.date, number)});
  CopyInboundLines(tic, "Path ", "Path", lines);
  AppendTicLine(lines, {"Path ", job.originAddress, " ", OwnPathStamp()});
  std::optional<OwnSeenby> own;
  if (config_.settings.skipSeen) own.emplace(job.originAddress, ZoneOf(config_.settings.address));
  OwnSeenby* noted = own ? &*own : nullptr;
  CopyInboundLines(tic, "Seenby ", "Seenby", lines, noted);
  AppendSendToSeenbys(job, lines, noted);
  if (own) own->AppendUnlessNamed(lines);
  text.made = true;
}

void Outbound::AppendForwardTic(const DistributionJob& job, const ForwardText& text,
                                std::string& bytes) const {
  const std::string_view lines = text.lines;
  bytes.reserve(bytes.size() + lines.size() + 64);
  bytes += lines.substr(0, text.toAt);
  AppendTicLine(bytes, {"To ", job.destination});
  bytes += lines.substr(text.toAt, text.pwAt - text.toAt);
  AppendTicLine(bytes, {"Pw ", ForwardPassword(job)});
  bytes += lines.substr(text.pwAt);
}

void Outbound::ForwardTic(DistributionJob& job, const TicLines& tic, const SendNotes& notes) {
  BreakDeferral together;
  ForwardText text;
  MakeForwardText(job, tic, text);
  std::string bytes;
  AppendForwardTic(job, text, bytes);
  if (!WriteOutboundTic(job, bytes, notes.chosen, true)) return;
  if (notes.written) notes.written(job.ticPath);
  SendAttaches(job, FilePath(job));
}

std::vector<PlannedSend> Outbound::PlanSends(const std::vector<std::string>& destinations) {
  std::vector<PlannedSend> plan;
  plan.reserve(destinations.size());
  std::vector<int32_t> numbers;
  if (config_.settings.outbound.empty()) {
    numbers = netmail_.ReserveNumbers(config_.settings.mailDir,
                                      static_cast<int>(destinations.size()) * 2);
  }
  for (size_t i = 0; i < destinations.size(); ++i) {
    PlannedSend send;
    send.destination = destinations[i];
    send.ticPath = ChooseTicPath(send.destination);
    if (!numbers.empty()) {
      send.fileMessage = numbers[2 * i];
      send.ticMessage = numbers[2 * i + 1];
    }
    plan.push_back(std::move(send));
  }
  return plan;
}

bool Outbound::WritePlannedTic(DistributionJob& job, const TicLines& inbound, PlannedSend& send,
                               const std::function<void(const std::string&, int32_t)>& chosen,
                               ForwardText& text) {
  BreakDeferral together;
  job.destination = send.destination;
  // Every line but To and Pw is the same for each destination of the file.
  if (!text.made) MakeForwardText(job, inbound, text);
  // Built in the room of the TIC before it.
  std::string& bytes = ticBytes_;
  bytes.clear();
  AppendForwardTic(job, text, bytes);
  send.written = WriteOutboundTic(job, bytes, chosen, true, &send);
  if (send.written) {
    send.ticPath.assign(job.ticPath);
    send.ticAttach.assign(job.ticAttach.host);
    send.ticAttachIsHost = job.ticAttach.hostIsAbsolute;
  }
  return send.written;
}

void Outbound::SendPlannedAttaches(DistributionJob& job, const PlannedSend& send) {
  if (!send.written) return;
  BreakDeferral together;
  // Into the job's own texts, whose room is kept from one destination to the next.
  job.destination.assign(send.destination);
  job.ticPath.assign(send.ticPath);
  job.ticAttach.path.assign(send.ticPath);
  job.ticAttach.host.assign(send.ticAttach);
  job.ticAttach.hostIsAbsolute = send.ticAttachIsHost;
  const std::string& filePath = FilePath(job);
  if (!config_.settings.outbound.empty()) {
    SendAttaches(job, filePath);
    return;
  }
  const uint16_t attributes = NetmailAttributes(send.destination);
  // A file's message that could not be made leaves its number to the TIC's.
  const std::string& point = PartsOf(send.destination).point;
  const bool fileMade = SendAttach(job, filePath, attributes, false, send.fileMessage, point);
  SendAttach(job, send.ticPath, attributes | kAttrTicAttach, true,
             fileMade ? send.ticMessage : send.fileMessage, point);
}

void Outbound::ResumeForwardTic(DistributionJob& job, const TicLines& inbound,
                                const StoppedSend& stopped, const SendNotes& notes) {
  BreakDeferral together;
  std::string ticPath = stopped.writtenTic;
  const bool noted = !ticPath.empty();
  if (!stopped.ticPath.empty() &&
      stopped.ticPath.starts_with(HeldTicsDirectory(config_.settings))) {
    // Held for want of a name: a later run sends it.
    if (FileExists(stopped.ticPath)) return;
    ForwardTic(job, inbound, notes);
    return;
  }
  if (noted) {
    if (!FileExists(ticPath)) return;
  } else if (!stopped.ticPath.empty() && SendsThisFile(job, stopped.ticPath)) {
    // Named, and the run stopped before it could note so: nothing was sent for it yet.
    ticPath = stopped.ticPath;
  } else {
    ForwardTic(job, inbound, notes);
    return;
  }
  job.ticPath = ticPath;
  const std::string& filePath = FilePath(job);
  // Once the mailer may send the TIC, its absence must say that it was sent.
  auto noteWritten = [&] {
    if (!noted && notes.written) notes.written(ticPath);
  };
  if (!config_.settings.outbound.empty()) {
    // Both lines go in one write: with the TIC's line there, the file's is too.
    if (FlowListsTic(job.destination, ticPath)) return;
    noteWritten();
    SendAttaches(job, filePath);
    return;
  }
  // The file's message is made before the TIC's: with the TIC's there, both are.
  if (HasAttachMessage(AttachPath(job, ticPath), job.destination)) return;
  const uint16_t attributes = NetmailAttributes(job.destination);
  const bool fileMessageMade =
      stopped.fileMessage > 0 &&
      HasAttachMessage(AttachPath(job, filePath), job.destination, stopped.fileMessage);
  // A file's message made now is noted by its number first, so that a run stopped again finds it.
  if (!fileMessageMade && notes.chosen) notes.chosen(ticPath, FileMessageNumber());
  noteWritten();
  if (!fileMessageMade) SendAttach(job, filePath, attributes, false);
  SendAttach(job, ticPath, attributes | kAttrTicAttach, true);
}

bool Outbound::HatchTic(DistributionJob& job, const std::string& author,
                        const std::array<std::string, kHatchComments>& comments) {
  BreakDeferral together;

  // A node definition's password stands even when empty: a hatched file's downlink gets no
  // area password that its node definition did not give it.
  const NodeRecord* node = config_.nodes.FindNode(job.destination);
  std::string password = node != nullptr ? node->password : job.areaPassword;

  // The Pw line comes before the descriptions, as in a forwarded TIC; with its blank even when
  // empty, so that a reader that looks for "Pw " finds this line and not a description's words.
  std::string bytes;
  std::array<char, 24> number;
  AppendTicLine(bytes, {"Area ", job.areaTag});
  AppendTicLine(bytes, {"Origin ", job.originAddress});
  AppendTicLine(bytes, {"From ", config_.settings.address});
  AppendTicLine(bytes, {"To ", job.destination});
  if (!job.replaces.empty()) AppendTicLine(bytes, {"Replaces ", job.replaces});
  // The name as the file is spelled on disk, which is the name the mailer sends it under: a
  // downlink on a host that tells case apart must find the file its TIC names.
  const HostPath onDisk = ToHostPath(job.fileName);
  AppendTicLine(bytes, {"File ", FileNamePart(onDisk.error == 0 ? onDisk.path : job.fileName)});
  const bool inUtc = !config_.settings.gmtGiven;
  AppendTicLine(bytes, {"Size ", Decimal(FileFacts(job, job.fileName, inUtc).size, number)});
  AppendTicLine(bytes, {"Pw ", password});
  AppendTicLine(bytes, {"Desc ", job.description.desc});
  AppendLongDescription(job, bytes);
  AppendTicLine(bytes, {"CRC ", job.crcText});
  if (!author.empty()) AppendTicLine(bytes, {"Author ", author});
  AppendTicLine(bytes, {"Source ", config_.settings.address});
  for (const std::string& comment : comments) {
    if (comment.empty()) break;
    AppendTicLine(bytes, {"Log ", comment});
  }
  AppendTicLine(bytes, {"Created by ", kProductName, kCreatorNotice});
  // One reading of the clock for the Date and the Path stamp.
  if (inUtc) {
    const int64_t now = clock_.SecondsSinceEpoch();
    AppendTicLine(bytes, {"Date ", Decimal(now, number)});
    AppendTicLine(bytes, {"Path ", job.originAddress, " ", UtcStamp(now)});
  } else {
    const LocalTime now = clock_.Now();
    AppendTicLine(
        bytes,
        {"Date ", Decimal(UnixTime(now.year, now.month, now.day, now.hour, now.minute), number)});
    AppendTicLine(bytes, {"Path ", job.originAddress, " ", GmtStamp(now, config_.settings.gmt)});
  }
  // This system has seen the file it releases: a peer that skips the systems in the Seenby lines
  // does not send it back here.
  OwnSeenby own(job.originAddress, ZoneOf(config_.settings.address));
  AppendSendToSeenbys(job, bytes, &own);
  own.AppendUnlessNamed(bytes);

  WriteOutboundTic(job, bytes);
  return SendAttaches(job, job.fileName);
}

const std::string& Outbound::OwnPathStamp() {
  // The stamp changes only with the second: it is made again only when that has.
  const int64_t second = clock_.SecondsSinceEpoch();
  if (pathStamp_.empty() || second != pathStampSecond_) {
    pathStamp_ =
        config_.settings.gmtGiven ? GmtStamp(clock_.Now(), config_.settings.gmt) : UtcStamp(second);
    pathStampSecond_ = second;
  }
  return pathStamp_;
}

bool Outbound::LoadDownlinks() {
  return quorv::LoadDownlinks(config_.settings.quorvDir, downlinks_);
}

void Outbound::SaveDownlinks() { quorv::SaveDownlinks(config_.settings.quorvDir, downlinks_); }

bool Outbound::SendFlowLines(DistributionJob& job, const std::string& filePath, Flavour flavour) {
  auto refuse = [&](const std::string& why) {
    log_.LogEntry(kMarkFailure, "Unable to write flow file for " + job.destination + "!!");
    log_.LogLine("            " + why);
    return false;
  };
  const DestinationParts& parts = PartsOf(job.destination);
  if (!parts.complete) {
    return refuse("Not a complete zone:net/node address: " + job.destination);
  }
  const FidoAddress& destination = parts.address;
  const FidoAddress& own = OwnFlowAddress();

  const HostPath& outbound = AbsoluteHostPath(job.outboundHost, config_.settings.outbound);
  const HostPath& file = AbsoluteHostPath(job.fileHost, filePath);
  // The TIC's as its naming found it, when that gave the whole of it.
  const bool ticKnown = job.ticAttach.hostIsAbsolute && job.ticAttach.path == job.ticPath;
  HostPath looked;
  if (!ticKnown) looked = ToAbsoluteHostPath(job.ticPath);
  const std::string& ticHost = ticKnown ? job.ticAttach.host : looked.path;
  for (const HostPath* path : {&outbound, &file, static_cast<const HostPath*>(&looked)}) {
    if (path->error != 0) {
      return refuse("No host path for " +
                    (path == &outbound ? config_.settings.outbound
                     : path == &file   ? filePath
                                       : job.ticPath) +
                    " (Error " + std::to_string(path->error) + ")");
    }
  }
  FlowEntry& entry = flowEntry_;
  entry.destination.assign(job.destination);
  FlowBasePath(outbound.path, own.zone, destination, &entry.flowPath);
  entry.flowPath.append(FlowExtension(flavour));
  entry.lines.clear();
  AppendFlowLines(file.path, ticHost, &entry.lines);
  pendingFlowPath_.assign(config_.settings.quorvDir).append(kPendingFlowName);
  flow_.Send(pendingFlowPath_, entry, clock_, log_);
  return true;
}

const FidoAddress& Outbound::OwnFlowAddress() {
  // Taken apart again only when the configured address is another text.
  if (!ownFlowAddressKnown_ || ownFlowAddressText_ != config_.settings.address) {
    if (!CompleteAddress(WithoutDomain(config_.settings.address), &ownFlowAddress_)) {
      ownFlowAddress_ = FidoAddress{};
    }
    ownFlowAddressText_ = config_.settings.address;
    ownFlowAddressKnown_ = true;
  }
  return ownFlowAddress_;
}

bool Outbound::FlowListsTic(const std::string& ticDestination, const std::string& ticPath) {
  FidoAddress destination;
  const HostPath outbound = ToAbsoluteHostPath(config_.settings.outbound);
  const HostPath tic = ToAbsoluteHostPath(ticPath);
  if (!CompleteAddress(ticDestination, &destination) || outbound.error != 0 || tic.error != 0) {
    return false;
  }
  const FidoAddress& own = OwnFlowAddress();
  const std::string base = FlowBasePath(outbound.path, own.zone, destination);
  const std::string wanted = "^" + tic.path;
  auto lists = [&](const std::string& path) {
    std::vector<std::string> lines;
    return ReadFlowFile(path, &lines) == 0 &&
           std::find(lines.begin(), lines.end(), wanted) != lines.end();
  };
  for (Flavour flavour : kFlavours) {
    if (lists(base + std::string(FlowExtension(flavour)))) return true;
  }
  return lists(config_.settings.quorvDir + std::string(kPendingFlowName));
}

int Outbound::WithdrawFlowLines(const std::string& destination, const std::string& fileHostPath,
                                const std::string& ticHostPath) {
  FidoAddress address;
  const HostPath outbound = ToAbsoluteHostPath(config_.settings.outbound);
  if (!CompleteAddress(destination, &address) || outbound.error != 0) return 0;
  const FidoAddress& own = OwnFlowAddress();
  const std::string base = FlowBasePath(outbound.path, own.zone, address);
  const std::vector<std::string> lines = {fileHostPath, "^" + ticHostPath};
  for (Flavour flavour : kFlavours) {
    if (int error =
            flow_.WithdrawLines(base + std::string(FlowExtension(flavour)), lines, clock_, log_)) {
      return error;
    }
  }
  return 0;
}

void Outbound::DeliverPendingFlowLines(Console& console) {
  const std::string pending = config_.settings.quorvDir + std::string(kPendingFlowName);
  if (!FileExists(pending)) return;
  console.SetColours(kRed, kBlack);
  console.Write("\xFE Appending pending flow file lines...");
  int kept = 0;
  flow_.DeliverPending(pending, clock_, log_, &kept);
  console.WriteLine(kept == 0 ? "Success!"
                              : std::to_string(kept) + " kept pending, destination busy!");
}

}  // namespace quorv
