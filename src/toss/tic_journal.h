// QUORV.JNL in the program directory: the record of the one received file whose work is under
// way. A file's work has several steps (placed in its area, entered in FILES.LST, sent to each
// downlink, its TIC deleted) that a kill of the process can split. The record is begun before the
// file is moved and each step is noted as it is done; it is emptied once the TIC is gone (an empty
// record names no file), and removed at the end of the run. The next
// run, meeting that TIC without its file, finishes the steps not noted instead of taking the TIC
// for an orphan, and names in the log what it cannot know to be done.
//
// The record is text, one step a line, CR LF: "TIC", "AREA", "FILE", "SIZE", "DUPLICATE" or "NEW"
// (whether a file of the name stood in the area, to stay there, so that the received one is set
// aside, deleted as a copy of it or kept in the inbound with its TIC: a kept one is met again as a
// TIC with its file, never taken for a file placed), then "PLACED", "LISTED", and "SENDING" / "SENT" with a downlink's address around the
// outbound TIC and messages of each downlink, "WROTE" with the address and the TIC's path between
// them once the TIC stands under its name.
//
// "SENDING" also names what the downlink's send is to make, chosen before any of it is written:
// "SENDING <address> <number> <path>", the number the file's message is to take (0 with flow files)
// and the path the outbound TIC is to take (a name that another program took meanwhile is noted
// again with the next one: the last line counts). The run that finishes the work looks at exactly
// those names, so an older TIC or message of another file of the same name, still waiting for the
// same downlink, is never taken for this file's. A "SENDING" line of an earlier version names
// neither: what it had begun cannot be told from a look-alike, and that downlink is sent the file
// again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorv {

inline constexpr std::string_view kTicJournalName = "QUORV.JNL";
inline constexpr std::string_view kNewTicJournalName = "QUORV~.JNL";

struct TicJournal {
  std::string ticName;  // the TIC's own spelling in the inbound directory
  std::string area;
  std::string file;
  int64_t size = 0;
  bool duplicate = false;
  bool placed = false;
  bool listed = false;
  // A downlink whose outbound TIC was begun, with the names chosen for it.
  struct Send {
    std::string address;
    int32_t fileMessage = 0;  // the number of the file's message; 0 for none noted
    std::string ticPath;      // the outbound TIC's path; empty in a record that names none
  };
  std::vector<Send> sending;
  std::vector<std::string> sent;  // downlinks whose TIC and messages were all written
  std::vector<std::pair<std::string, std::string>> written;  // address and outbound TIC path

  bool Sent(std::string_view address) const;
  // The last "SENDING" of `address`; null when there is none.
  const Send* SendingTo(std::string_view address) const;
  bool Interrupted(std::string_view address) const {
    return SendingTo(address) != nullptr && !Sent(address);
  }
  // The outbound TIC last noted as written for `address`; empty when none was.
  std::string WrittenTic(std::string_view address) const;
};

// Reads the record in `quorvDir`; false when there is none (or it names no TIC).
bool ReadTicJournal(const std::string& quorvDir, TicJournal* journal);

// Writes a new record in `quorvDir` (beside the old one, renamed over it). Failures are run-time
// failures: no file is moved without its record.
void BeginTicJournal(const std::string& quorvDir, const TicJournal& journal);

// The steps of the file's work, each appended to the record once it is done. Failures are
// run-time failures.
void NotePlaced(const std::string& quorvDir);
void NoteListed(const std::string& quorvDir);
// Before any of the downlink's send is written: the number its file message is to take (0 with
// flow files) and the path its outbound TIC is to take.
void NoteSending(const std::string& quorvDir, std::string_view address, int32_t fileMessage,
                 std::string_view ticPath);
// The downlink's outbound TIC stands under its name.
void NoteWrote(const std::string& quorvDir, std::string_view address, std::string_view ticPath);
// The downlink's TIC and messages are all written.
void NoteSent(const std::string& quorvDir, std::string_view address);

// Ends the record: it is emptied, and the next BeginTicJournal writes into it, or removed. A record
// that can be neither is harmless (it names a TIC gone).
void EndTicJournal(const std::string& quorvDir);

// At the end of the run: removes the emptied record (an empty one is no record either way).
void CloseTicJournal(const std::string& quorvDir);

}  // namespace quorv
