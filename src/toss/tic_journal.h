// QUORV.JNL in the program directory: the record of the one received file whose work is under
// way. A file's work has several steps (placed in its area, entered in FILES.LST, sent to each
// downlink, its TIC deleted) that a kill of the process can split. The record is begun before the
// file is moved; it is emptied once the TIC is gone (an empty record names no file), and removed
// at the end of the run. The next run, meeting that TIC without its file, finishes the steps not
// done instead of taking the TIC for an orphan, and names in the log what it cannot know to be
// done.
//
// The record is text, one step a line, CR LF: "TIC", "AREA", "FILE", "SIZE", "DUPLICATE" or "NEW"
// (whether a file of the name stood in the area, to stay there, so that the received one is set
// aside, deleted as a copy of it or kept in the inbound with its TIC: a kept one is met again as a
// TIC with its file, never taken for a file placed), then one "SENDING <address> <number> <path>"
// for each downlink: the number the file's message is to take (0 with flow files) and the path the
// outbound TIC is to take, all chosen before anything is written and written in the same write as
// the header. A new file's record notes one step more, in one write: "WROTE" with each downlink's
// address and TIC path once every TIC stands under its name, before any message is made, since a
// TIC that the mailer has sent is gone and cannot say so itself. What else was done is seen on
// disk: the file placed (gone from the inbound, in its area), its list entry (found by its name),
// a TIC (at its path, naming this area, file, CRC and downlink), its messages (the TIC's by its
// subject, the file's by its number). A name that another program took meanwhile is noted again
// with the next one (the last "SENDING" counts).
//
// Records of earlier versions, which the reader still takes: steps noted one by one, "PLACED",
// "LISTED", and per downlink "SENDING" (with the names, or bare: what it had begun cannot be told
// from a look-alike, and that downlink is sent the file again), "WROTE" and "SENT"; a run that
// takes such a record up notes its steps the same way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "distribute/outbound_tic.h"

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

// Writes a new record in `quorvDir` (beside the old one, renamed over it), with a "SENDING" line
// for each send of `plan` (journal.sending is what a record read gives). Failures are run-time
// failures: no file is moved without its record.
void BeginTicJournal(const std::string& quorvDir, const TicJournal& journal,
                     const std::vector<PlannedSend>& plan = {});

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
// Every downlink's outbound TIC stands under its name (address, path): the sends of `plan` whose
// TIC was written, in one write, before any of their messages is made. Nothing is written for none.
void NoteWroteAll(const std::string& quorvDir, const std::vector<PlannedSend>& plan);

// Ends the record: it is emptied, and the next BeginTicJournal writes into it, or removed. A record
// that can be neither is harmless (it names a TIC gone).
void EndTicJournal(const std::string& quorvDir);

// At the end of the run: removes the emptied record (an empty one is no record either way).
void CloseTicJournal(const std::string& quorvDir);

}  // namespace quorv
