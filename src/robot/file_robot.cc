/*
 * Carries out the requests that other systems send by netmail to join or leave areas, and applies
 * the resulting subscriptions to the configuration. The robot first collects the requests, then
 * takes them one by one: it checks the sender, runs the commands on a copy of the subscriptions,
 * and saves answer and subscriptions before it publishes the answer and marks the request. The key
 * of the last applied request is kept with the subscriptions and tells the next run whether a
 * stopped one left something to finish. The robot changes the loaded subscriptions in place, so a
 * change already counts in the same run.
 */
#include "robot/file_robot.h"

#include <algorithm>
#include <optional>

#include "distribute/netmail.h"
#include "fido/address.h"
#include "fido/flavour.h"
#include "fido/stored_message.h"
#include "platform/file_system.h"
#include "platform/path_syntax.h"
#include "platform/stop.h"
#include "robot/robot_commands.h"
#include "support/crc32.h"
#include "support/file_utils.h"
#include "support/text.h"

namespace quorv {
namespace {

// A request is a few lines; a message far beyond its line limit is not read further than this.
constexpr size_t kMaxRequestBytes = 256 * 1024;

// Upper case, because the name in the message is upper-cased before it is compared with these.
constexpr std::string_view kRobotNames[] = {"FILEFIX", "ALLFIX", "FILEMGR"};

// One message accepted as a request. It is read once; the later steps work from this copy, and
// only MarkReceived opens the file at `path` again.
struct Request {
  std::string name;  // as the directory search gives it, upper-cased
  std::string path;
  std::string key;  // CRC-32 of its bytes with the attribute and times-read words as 0
  StoredNetmail message;
};

std::string AddressText(const FidoAddress& a) { return SubscriberText(a); }

// The request's key, which marking it received does not change.
std::string RequestKey(std::string bytes) {
  // Both words are two bytes long. The bytes must reach past both offsets: Requests takes the key
  // only after ParseStoredNetmail has accepted the message, which it does not do for one shorter
  // than a header.
  for (size_t offset : {kStoredTimesReadOffset, kStoredAttributeOffset}) {
    bytes[offset] = '\0';
    bytes[offset + 1] = '\0';
  }
  return HexLong(Crc32Update(0, bytes.data(), bytes.size()));
}

// The subscriptions name a request as "name:key", and only the key after the last colon counts, so
// a message that was renumbered between two runs is still recognised. A text without a colon is
// taken whole, and an empty one gives an empty key, which Run treats as no request.
std::string KeyOf(const std::string& appliedRequest) {
  const size_t colon = appliedRequest.rfind(':');
  return colon == std::string::npos ? appliedRequest : appliedRequest.substr(colon + 1);
}

// The destination is compared with the whole own address, so mail for another point of this system
// is not taken. The names are compared without outer blanks and in upper case.
bool ToRobot(const StoredNetmail& m, const FidoAddress& own) {
  const std::string to = UpperCase(TrimTrailingBlanks(TrimLeadingBlanks(m.toName)));
  return std::find(std::begin(kRobotNames), std::end(kRobotNames), to) != std::end(kRobotNames) &&
         m.destination == own && (m.attributes & (kStoredAttrLocal | kStoredAttrReceived)) == 0;
}

// True when the header alone shows a message that is no request: one to another name, one this
// system wrote (every attach the program sends is local), one received already.
bool NoRequestByHeader(std::string_view header) {
  // Too short to judge: false lets the bytes through, so that Requests finds the message
  // unparsable and logs it.
  if (header.size() < kStoredHeaderSize) return false;
  // The zone does not matter here, since only the attributes and the name are looked at. The
  // destination is left to ToRobot, which gets a message parsed with the own zone.
  const std::optional<StoredNetmail> m = ParseStoredNetmail(header, 0);
  return !m || (m->attributes & (kStoredAttrLocal | kStoredAttrReceived)) != 0 ||
         std::find(std::begin(kRobotNames), std::end(kRobotNames),
                   UpperCase(TrimTrailingBlanks(TrimLeadingBlanks(m->toName)))) ==
             std::end(kRobotNames);
}

// The whole file up to kMaxRequestBytes + 1 bytes; nothing when it cannot be read, or when its
// header shows it is no request (its body is not read then).
std::optional<std::string> ReadMessageFile(const std::string& path) {
  fs::File file;
  if (fs::File::Open(path, fs::File::Mode::kReadIfPlainFile, &file) != 0) return std::nullopt;
  std::string bytes(kStoredHeaderSize, '\0');
  size_t headerGot = 0;
  if (file.Read(bytes.data(), bytes.size(), &headerGot) != 0) return std::nullopt;
  bytes.resize(headerGot);
  if (NoRequestByHeader(bytes)) return std::nullopt;
  std::string buffer(64 * 1024, '\0');
  // The limit is tested before each read and a block is kept whole, so the result can pass the
  // limit by up to one block of 64 KB.
  while (bytes.size() <= kMaxRequestBytes) {
    size_t got = 0;
    if (file.Read(buffer.data(), buffer.size(), &got) != 0) return std::nullopt;
    if (got == 0) break;
    bytes.append(buffer, 0, got);
  }
  (void)file.Close();  // read only: a failed close loses nothing
  return bytes;
}

// The numbered messages of the mail directory in the order of their numbers.
std::vector<fs::DirEntry> NumberedMessages(const std::string& mailDir) {
  std::vector<std::pair<long, fs::DirEntry>> numbered;
  for (const fs::DirEntry& entry : fs::FindFiles(mailDir + "*.MSG")) {
    const std::string digits = entry.name.substr(0, entry.name.find('.'));
    // At most five digits, so std::stol cannot overflow. "12.MSG" gives 12, while "A1.MSG" and
    // "123456.MSG" are passed over.
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    numbered.emplace_back(std::stol(digits), entry);
  }
  // Sorted as numbers, because by name 10.MSG would come before 2.MSG and a sender's later request
  // could be carried out before the earlier one.
  std::sort(numbered.begin(), numbered.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<fs::DirEntry> entries;
  for (auto& [number, entry] : numbered) entries.push_back(std::move(entry));
  return entries;
}

// One pass over the mail directory. The references are not owned and must outlive the object;
// `subscriptions` is the caller's and is replaced after each request whose changes were saved.
class FileRobot {
 public:
  FileRobot(Console& console, LogFile& log, Clock& clock, const Configuration& config,
            Subscriptions& subscriptions, const FidoAddress& own)
      : console_(console),
        log_(log),
        clock_(clock),
        config_(config),
        subscriptions_(subscriptions),
        own_(own),
        mailDir_(config.settings.mailDir),
        pending_(mailDir_ + std::string(kPendingAnswerFile)) {}

  void Run() {
    // The whole list is made before the first answer is written, so answers published during the
    // loop are not looked at in this run.
    std::vector<Request> requests = Requests();
    // A copy of the key as the last run left it. Handle replaces subscriptions_ within the loop,
    // and this value must not change with it.
    const std::string applied = KeyOf(subscriptions_.appliedRequest);
    const bool resumes =
        !applied.empty() && std::any_of(requests.begin(), requests.end(),
                                        [&](const Request& r) { return r.key == applied; });
    // An answer whose request never had its changes made goes with the request untouched.
    if (!resumes && FileExists(pending_)) {
      if (int error = fs::RemoveFile(pending_)) FailRun(error);
    }
    for (const Request& request : requests) {
      if (!applied.empty() && request.key == applied) {
        Finish(request);
      } else {
        Handle(request);
      }
    }
  }

 private:
  std::vector<Request> Requests() {
    std::vector<Request> requests;
    for (const fs::DirEntry& entry : NumberedMessages(mailDir_)) {
      const std::string path = mailDir_ + entry.realName;
      std::optional<std::string> bytes = ReadMessageFile(path);
      // The empty result also stands for a message whose header shows it is no request, which is
      // the usual case in a directory of ordinary mail.
      if (!bytes) continue;  // taken away meanwhile, or no plain file: no request of ours
      std::optional<StoredNetmail> m = ParseStoredNetmail(*bytes, own_.zone);
      if (!m) {
        log_.LogEntry(kMarkFailure, std::string(kRobotName) + ": " + entry.name + " in " +
                                        std::string(WithoutSeparator(mailDir_)) +
                                        " is no stored message (shorter than a header), left"
                                        " alone");
        continue;
      }
      if (!ToRobot(*m, own_)) continue;
      requests.push_back({entry.name, path, RequestKey(*bytes), std::move(*m)});
    }
    return requests;
  }

  std::string Of(const Request& r) const {
    return "request " + r.name + " of " + AddressText(r.message.origin);
  }

  // Steps 3 and 4 of a request whose changes stand in SUBSCRIB.TXT.
  void Finish(const Request& r) {
    log_.LogEntry(kMarkStatus, std::string(kRobotName) + " finishes " + Of(r) +
                                   ", left unfinished by a stopped run");
    // A run stopped after the rename has no waiting answer any more; then only the mark is still
    // to be made.
    if (FileExists(pending_)) PublishAnswer(r);
    MarkReceived(r);
  }

  // Decides what the sender gets. A system without a NODE line is logged and marked, with no
  // answer; a wrong password gets an answer but no change; otherwise the commands are carried out.
  // The last two cases go through the same saving steps at the end.
  void Handle(const Request& r) {
    const FidoAddress& sender = r.message.origin;
    const std::string senderText = AddressText(sender);
    const NodeRecord* node = config_.nodes.FindNode(senderText);
    if (node == nullptr) {
      console_.WriteLine(std::string(kRobotName) + ": " + Of(r) + " from a stranger, not answered");
      log_.LogEntry(kMarkPassword, std::string(kRobotName) + " " + Of(r) + " (" +
                                       ShownText(r.message.fromName, 36) +
                                       "): no NODE line has the sender");
      log_.LogLine("            Nothing was done and no answer was sent.");
      // Marked all the same, or every later run would find the request again and log it once more.
      MarkReceived(r);
      return;
    }
    // The commands work on a copy. subscriptions_ takes it over only once SaveSubscriptions has
    // returned, so a failure on the way leaves the caller's subscriptions as they were.
    Subscriptions changed = subscriptions_;
    std::vector<std::string> answer;
    const std::string password = TrimTrailingBlanks(TrimLeadingBlanks(r.message.subject));
    // Only the subject is upper-cased, so the password of the NODE line has to be in upper case
    // already to match. A NODE line without a password refuses every request, and its sender is
    // told that the password is wrong.
    if (password.empty() || node->password.empty() || UpperCase(password) != node->password) {
      const std::string why = password.empty() ? "the subject holds no password"
                                               : "the password (the subject) is wrong";
      log_.LogEntry(kMarkPassword, std::string(kRobotName) + " " + Of(r) + ": " + why);
      log_.LogLine("            Nothing was done; the answer says so.");
      answer = {"Your request was not carried out: " + why + ".",
                "Nothing was changed. Write your password into the subject."};
    } else {
      CommandOutcome outcome =
          CarryOutCommands(config_.areas, sender, own_.zone, r.message.lines, changed);
      for (const std::string& change : outcome.changes) {
        log_.LogEntry(kMarkCreated, std::string(kRobotName) + ": " + senderText + " " + change);
      }
      // CarryOutCommands applies the same limit itself and has already put the refusal into the
      // answer; here it is only logged.
      if (r.message.lines.size() > kMaxRequestLines) {
        log_.LogEntry(kMarkFailure, std::string(kRobotName) + " " + Of(r) + " has more than " +
                                        std::to_string(kMaxRequestLines) +
                                        " lines: nothing was done");
      }
      answer = std::move(outcome.answer);
    }
    // Set for a refused request too, although its subscriptions are unchanged: a run stopped after
    // the save then finishes the answer instead of writing a second one.
    changed.appliedRequest = r.name + ":" + r.key;
    // The order matters. If the run stops after this line, the saved subscriptions do not name the
    // request, so Run removes the waiting answer and handles the request anew. Once
    // SaveSubscriptions is through, the next run goes to Finish, which does not run the commands
    // again.
    WritePendingAnswer(r, *node, answer);
    SaveSubscriptions(config_.settings, changed);
    subscriptions_ = std::move(changed);
    PublishAnswer(r);
    MarkReceived(r);
  }

  // Step 1: the whole answer message under a name no mailer takes.
  void WritePendingAnswer(const Request& r, const NodeRecord& node,
                          const std::vector<std::string>& text) {
    const FidoAddress& to = r.message.origin;
    MessageHeader header;
    header.fromName = kRobotName;
    header.toName = r.message.fromName.empty() ? "SysOp" : r.message.fromName;
    header.subject = std::string(kRobotName) + " answer";
    header.date = clock_.Now();
    header.to = to;
    header.from = own_;
    // The answer is marked local, and the robot passes over local messages, so it does not take
    // its own answers for requests.
    header.attributes = static_cast<uint16_t>(
        kAttrPrivate | kAttrKillSent | kAttrLocal |
        NetmailFlavourBits(NetmailFlavourFor(node.flavour, config_.settings.mailStatus)));
    std::string bytes = EncodeMessageHeader(header);
    auto line = [&](const std::string& l) { bytes += l + "\r"; };
    auto system = [](const FidoAddress& a) {
      return std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
    };
    // INTL holds the addresses without their points, destination first; the points follow in lines
    // of their own. An answer to 2:5/10.3 from 2:5/20 gets "INTL 2:5/10 2:5/20" and "TOPT 3", and
    // no FMPT.
    line("\x01INTL " + system(to) + " " + system(own_));
    if (to.point != 0) line("\x01TOPT " + std::to_string(to.point));
    // FMPT stands in a literal of its own because F is a hexadecimal digit: written in one piece,
    // the escape before it would take the F in.
    if (own_.point != 0)
      line(
          "\x01"
          "FMPT " +
          std::to_string(own_.point));
    // The request's key serves as the serial number, so an answer written again after a stopped
    // run has the same id as the first.
    line("\x01MSGID: " + AddressText(own_) + " " + r.key);
    if (std::optional<std::string> msgid = KludgeValue(r.message, "MSGID:")) {
      // ShownText turns control characters into '?', so text taken from the request cannot end
      // this line early or begin another control line.
      line("\x01REPLY: " + ShownText(*msgid, 72));
    }
    line("\x01PID " + std::string(kProductName));
    line(std::string(kRobotName) + " of " + AddressText(own_) + " answers your request of " +
         ShownText(r.message.dateText, 20) + ":");
    line("");
    for (const std::string& l : text) line(l);
    bytes.push_back('\0');
    ReplaceFile(pending_, mailDir_ + std::string(kPendingAnswerNewFile), bytes);
  }

  // Step 3: the waiting answer under the next free message number; a number taken meanwhile by
  // another program gives way to the next.
  void PublishAnswer(const Request& r) {
    int32_t number = NextMessageNumber(mailDir_) + 1;
    const bool posix = IsPosixStyle(mailDir_);
    for (;; ++number) {
      // Past the highest number the search goes on in the gaps; a result of 0 means there is no
      // free number, and the run fails.
      if (number > kHighestMessageNumber) number = LowestFreeMessageNumber(mailDir_);
      if (number == 0) FailRun(kDosFileExists);
      const std::string name = std::to_string(number) + (posix ? ".msg" : ".MSG");
      const int error = fs::RenamePath(pending_, mailDir_ + name);
      if (error == 0) {
        console_.WriteLine(std::string(kRobotName) + ": " + Of(r) + " answered in " + name);
        log_.LogEntry(kMarkCreated, std::string(kRobotName) + " answered " + Of(r) + " in " + name);
        return;
      }
      // Goes on to the next number only if the name is taken and the answer still waits. When the
      // answer itself is gone no number could succeed, and the loop would not end.
      if (FileExists(mailDir_ + name) && FileExists(pending_)) continue;
      FailRun(error);
    }
  }

  // Step 4.
  void MarkReceived(const Request& r) {
    // Writes just the two bytes of the attribute word, low byte first: 0x0105 is written as 05 01.
    // The rest of the file stays as it is, and RequestKey leaves this word out, so the request
    // keeps its key.
    const uint16_t attributes = r.message.attributes | kStoredAttrReceived;
    const char word[2] = {static_cast<char>(attributes & 0xFF), static_cast<char>(attributes >> 8)};
    fs::File file;
    int error = fs::File::Open(r.path, fs::File::Mode::kUpdate, &file);
    if (error == 0) error = file.Seek(static_cast<int64_t>(kStoredAttributeOffset));
    if (error == 0) error = file.Write(word, sizeof word);
    // The file is closed even after a failed write. The first error is the one reported, and an
    // error that shows only at the close counts as well.
    const int closeError = file.isOpen() ? file.Close() : 0;
    if (error == 0) error = closeError;
    if (error != 0) FailRun(error);
  }

  Console& console_;
  LogFile& log_;
  Clock& clock_;
  const Configuration& config_;
  Subscriptions& subscriptions_;
  const FidoAddress own_;
  // Must be declared before pending_, which is built from it: members are initialised in the order
  // of their declaration.
  const std::string mailDir_;
  const std::string pending_;
};

}  // namespace

void RunFileRobot(Console& console, LogFile& log, Clock& clock, const Configuration& config,
                  Subscriptions& subscriptions) {
  const Settings& s = config.settings;
  const std::optional<FidoAddress> own = SystemOf(BeforeAt(s.address), ZoneOf(s.address));
  // A missing setting is logged and the robot skipped; it does not end the run.
  if (!own || s.mailDir.empty()) {
    log.LogEntry(kMarkFailure, std::string(kRobotName) +
                                   " needs this system's ADDRESS and a MAILDIR: no request is"
                                   " read");
    return;
  }
  FileRobot(console, log, clock, config, subscriptions, *own).Run();
}

namespace {

std::vector<std::string> ProblemsOf(const Configuration& config,
                                    const Subscriptions& subscriptions) {
  std::vector<std::string> problems;
  for (const std::string& tag : UnknownSubscribedAreas(config.areas, subscriptions)) {
    const std::vector<FidoAddress>* systems = subscriptions.SubscribersOf(tag);
    problems.push_back(std::string(kSubscriptionFile) + " names area " + ShownText(tag) +
                       ", which " + config.fileName + " does not define (" +
                       std::to_string(systems == nullptr ? 0 : systems->size()) +
                       " subscribers get no files of it)");
  }
  for (const std::string& problem : subscriptions.problems) {
    problems.push_back(std::string(kSubscriptionFile) + " " + problem);
  }
  return problems;
}

}  // namespace

std::vector<std::string> SubscriptionFileProblems(const Configuration& config) {
  return ProblemsOf(config, LoadSubscriptions(config.settings));
}

void PrepareDownlinks(Console& console, LogFile& log, Clock& clock, Configuration& config,
                      bool robotRuns) {
  Subscriptions subscriptions = LoadSubscriptions(config.settings);
  // Checked before the robot runs, so the log shows the file as it was found and not as the robot
  // may have rewritten it.
  for (const std::string& problem : ProblemsOf(config, subscriptions)) {
    log.LogEntry(kMarkFailure, problem);
  }
  if (robotRuns && config.settings.fileFix) {
    RunFileRobot(console, log, clock, config, subscriptions);
  }
  // Comes after the robot, so that areas joined or left just now are already linked or unlinked in
  // this run. It is also done when the robot is switched off.
  ApplySubscriptions(config.areas, subscriptions, ZoneOf(config.settings.address));
}

}  // namespace quorv
