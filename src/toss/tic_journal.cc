#include "toss/tic_journal.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <utility>

#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/stop.h"
#include "support/file_utils.h"
#include "support/text.h"

namespace quorv {
namespace {

// The keywords of the steps, as the record spells them.
constexpr std::string_view kPlaced = "PLACED";
constexpr std::string_view kListed = "LISTED";
constexpr std::string_view kSending = "SENDING";
constexpr std::string_view kWrote = "WROTE";
constexpr std::string_view kSent = "SENT";

std::string JournalPath(const std::string& quorvDir, std::string_view name) {
  return quorvDir + std::string(name);
}

// The record of the file under way, held open from its beginning to its end: a step noted is one
// write, not an open, a write and a close of its own. The descriptor stays with the record when it
// is renamed into place. At the end of a file's work the record is emptied, not removed, and the
// next file's record is written into it: an empty record is none, and a run's many files cost no
// file made and removed for each.
struct HeldJournal {
  std::string quorvDir;
  fs::File file;
  bool emptied = false;  // the held record is empty, and written from its start
  bool appends = false;  // every write of the held record goes to its end: no seek after a truncate
  std::string text;      // the lines being written, kept from one write to the next for its room
};
HeldJournal& Held() {
  static HeldJournal held;
  return held;
}

// The value after "KEY " when `line` begins so.
bool Value(const std::string& line, std::string_view key, std::string* value) {
  if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 ||
      line[key.size()] != ' ') {
    return false;
  }
  *value = line.substr(key.size() + 1);
  return true;
}

// "WROTE <address> <path>" with its CR LF.
void AppendWroteLine(std::string& out, std::string_view address, std::string_view ticPath) {
  out += kWrote;
  out += ' ';
  out += address;
  out += ' ';
  out += ticPath;
  out += "\r\n";
}

// A "SENDING" line with its CR LF.
void AppendSendingLine(std::string& line, std::string_view address, int32_t fileMessage,
                       std::string_view ticPath) {
  char number[16];
  char* end = std::to_chars(number, number + sizeof number, fileMessage).ptr;
  line.reserve(line.size() + kSending.size() + address.size() + ticPath.size() + 20);
  line += kSending;
  line += ' ';
  line += address;
  line += ' ';
  line.append(number, static_cast<size_t>(end - number));
  line += ' ';
  line += ticPath;
  line += "\r\n";
}

// Appends one step to the record: `line`, which ends with its CR LF.
void NoteStep(const std::string& quorvDir, std::string_view line) {
  HeldJournal& held = Held();
  if (!held.file.isOpen() || held.quorvDir != quorvDir) {
    // A record left by an earlier run, whose work this one finishes.
    if (int error = held.file.Close()) FailRun(error);
    if (int error = fs::File::Open(JournalPath(quorvDir, kTicJournalName), fs::File::Mode::kAppend,
                                   &held.file)) {
      FailRun(error);
    }
    held.quorvDir = quorvDir;
    held.appends = true;
  }
  // One write of the whole line: a kill leaves the step noted or not, never half a line.
  if (int error = held.file.Write(line.data(), line.size())) FailRun(error);
}

// "KEYWORD VALUE" with its CR LF.
std::string StepLine(std::string_view keyword, std::string_view value) {
  std::string line;
  line.reserve(keyword.size() + value.size() + 3);
  line += keyword;
  line += ' ';
  line += value;
  line += "\r\n";
  return line;
}

}  // namespace

bool TicJournal::Sent(std::string_view address) const {
  return std::find(sent.begin(), sent.end(), address) != sent.end();
}

const TicJournal::Send* TicJournal::SendingTo(std::string_view address) const {
  for (auto send = sending.rbegin(); send != sending.rend(); ++send) {
    if (send->address == address) return &*send;
  }
  return nullptr;
}

std::string TicJournal::WrittenTic(std::string_view address) const {
  for (auto step = written.rbegin(); step != written.rend(); ++step) {
    if (step->first == address) return step->second;
  }
  return {};
}

bool ReadTicJournal(const std::string& quorvDir, TicJournal* journal) {
  *journal = TicJournal();
  fs::File file;
  if (fs::File::Open(JournalPath(quorvDir, kTicJournalName), fs::File::Mode::kRead, &file) != 0) {
    return false;
  }
  // Not read as DOS text: a step's line holds a path, which may be longer than the 255 characters
  // of a text line. Every step is written whole with its CR LF: a last line without its end was
  // cut short (a crash of the machine in the middle of the write) and notes nothing.
  std::string value;
  for (const std::string& line : EndedLines(ReadRest(file))) {
    if (Value(line, "TIC", &value)) {
      journal->ticName = value;
    } else if (Value(line, "AREA", &value)) {
      journal->area = value;
    } else if (Value(line, "FILE", &value)) {
      journal->file = value;
    } else if (Value(line, "SIZE", &value)) {
      journal->size = std::strtoll(value.c_str(), nullptr, 10);
    } else if (line == "DUPLICATE") {
      journal->duplicate = true;
    } else if (line == kPlaced) {
      journal->placed = true;
    } else if (line == kListed) {
      journal->listed = true;
    } else if (Value(line, kSending, &value)) {
      // "<address>", or "<address> <number> <path>".
      TicJournal::Send send;
      const size_t blank = value.find(' ');
      send.address = value.substr(0, blank);
      const size_t second = blank == std::string::npos ? blank : value.find(' ', blank + 1);
      if (second != std::string::npos) {
        send.fileMessage =
            static_cast<int32_t>(std::strtol(value.c_str() + blank + 1, nullptr, 10));
        send.ticPath = value.substr(second + 1);
      }
      journal->sending.push_back(send);
    } else if (Value(line, kSent, &value)) {
      journal->sent.push_back(value);
    } else if (Value(line, kWrote, &value) && value.find(' ') != std::string::npos) {
      const size_t blank = value.find(' ');
      journal->written.emplace_back(value.substr(0, blank), value.substr(blank + 1));
    }
  }
  return !journal->ticName.empty() && !journal->file.empty();
}

namespace {

// The record's first lines, up to its sends, in the held text.
std::string& JournalHeader(const TicJournal& journal) {
  char size[24];
  const int sizeDigits =
      static_cast<int>(std::to_chars(size, size + sizeof size, journal.size).ptr - size);
  std::string& header = Held().text;
  header.clear();
  header += "TIC ";
  header += journal.ticName;
  header += "\r\nAREA ";
  header += journal.area;
  header += "\r\nFILE ";
  header += journal.file;
  header += "\r\nSIZE ";
  header.append(size, static_cast<size_t>(sizeDigits));
  header += journal.duplicate ? "\r\nDUPLICATE\r\n" : "\r\nNEW\r\n";
  return header;
}

void WriteNewJournal(const std::string& quorvDir, const std::string& header) {
  HeldJournal& held = Held();
  if (held.emptied && held.file.isOpen() && held.quorvDir == quorvDir) {
    held.emptied = false;
    // One write into the empty record: a kill leaves it empty or whole.
    if (int error = held.file.Write(header.data(), header.size())) {
      (void)held.file.Truncate(0);  // the run ends with the write's own code either way
      FailRun(error);
    }
    return;
  }
  held.emptied = false;
  if (int error = held.file.Close()) FailRun(error);
  auto writeHeader = [&](fs::File& file) {
    if (int error = file.Write(header.data(), header.size())) FailRun(error);
  };
  const std::string path = JournalPath(quorvDir, kTicJournalName);
  // The record is written whole without a name and then named, so that a kill never leaves half
  // of it; where a record is left over (the name is taken), by way of a second name instead.
  fs::File file;
  if (fs::File::CreateUnnamed(quorvDir, &file) == 0) {
    writeHeader(file);
    int error = file.Publish(path);
    if (error == 0) {
      held.file = std::move(file);
      held.quorvDir = quorvDir;
      held.appends = held.file.AppendFromNowOn();
      return;
    }
    if (error != kDosFileExists) FailRun(error);
    (void)file.Close();  // still unnamed: the close only discards it
  }
  const std::string newPath = JournalPath(quorvDir, kNewTicJournalName);
  if (int error = fs::File::Open(newPath, fs::File::Mode::kCreate, &file)) FailRun(error);
  writeHeader(file);
  held.file = std::move(file);
  held.quorvDir = quorvDir;
  held.appends = held.file.AppendFromNowOn();
  if (int error = fs::ReplacePath(newPath, path)) {
    (void)held.file.Close();  // the run ends with the rename's own code either way
    FailRun(error);
  }
}

}  // namespace

void BeginTicJournal(const std::string& quorvDir, const TicJournal& journal,
                     const std::vector<PlannedSend>& plan) {
  std::string& header = JournalHeader(journal);
  // The names every downlink's send is to take, in the same write.
  for (const PlannedSend& send : plan) {
    AppendSendingLine(header, send.destination, send.fileMessage, send.ticPath);
  }
  WriteNewJournal(quorvDir, header);
}

void NotePlaced(const std::string& quorvDir) { NoteStep(quorvDir, "PLACED\r\n"); }

void NoteListed(const std::string& quorvDir) { NoteStep(quorvDir, "LISTED\r\n"); }

void NoteSending(const std::string& quorvDir, std::string_view address, int32_t fileMessage,
                 std::string_view ticPath) {
  std::string& line = Held().text;
  line.clear();
  AppendSendingLine(line, address, fileMessage, ticPath);
  NoteStep(quorvDir, line);
}

void NoteWroteAll(const std::string& quorvDir, const std::vector<PlannedSend>& plan) {
  std::string& lines = Held().text;
  lines.clear();
  for (const PlannedSend& send : plan) {
    if (send.written) AppendWroteLine(lines, send.destination, send.ticPath);
  }
  if (!lines.empty()) NoteStep(quorvDir, lines);
}

void NoteWrote(const std::string& quorvDir, std::string_view address, std::string_view ticPath) {
  std::string& line = Held().text;
  line.clear();
  AppendWroteLine(line, address, ticPath);
  NoteStep(quorvDir, line);
}

void NoteSent(const std::string& quorvDir, std::string_view address) {
  NoteStep(quorvDir, StepLine(kSent, address));
}

void EndTicJournal(const std::string& quorvDir) {
  HeldJournal& held = Held();
  if (held.file.isOpen() && held.quorvDir == quorvDir) {
    if (held.emptied) return;
    if (held.file.Truncate(0) == 0 && (held.appends || held.file.Seek(0) == 0)) {
      held.emptied = true;
      return;
    }
  }
  held.emptied = false;
  // A record that can be neither emptied nor removed names a TIC that is gone: it is harmless.
  (void)held.file.Close();
  (void)fs::RemoveFile(JournalPath(quorvDir, kTicJournalName));
}

void CloseTicJournal(const std::string& quorvDir) {
  HeldJournal& held = Held();
  if (!held.file.isOpen() || held.quorvDir != quorvDir) return;
  const bool emptied = std::exchange(held.emptied, false);
  // An empty record left behind is no record either way.
  (void)held.file.Close();
  if (emptied) (void)fs::RemoveFile(JournalPath(quorvDir, kTicJournalName));
}

}  // namespace quorv
