// The outbound TIC writer: for one downlink of an area, an outbound TIC file in the program's TICS
// directory, named "QV" + three characters of the downlink's node number + a three-digit sequence
// number + ".TIC", and two netmail file attaches in the mail directory, the first carrying the
// distributed file and the second the TIC (which the mailer deletes once sent, FLAGS KFS).
//
// ForwardTic sends a received file on, copying chosen lines of its inbound TIC; HatchTic sends a
// file the operator releases. Both work from ctx.job, whose destination the caller sets for each
// downlink in turn, and keep one destination's TIC, messages and counter together: an operator
// break waits until all of it is written. A TIC is built without a name and named only when
// whole, so no mailer or tosser ever meets half of one. Its keyword lines (Area, Origin, From, To,
// Replaces, File, Pw) come before any text from elsewhere (Author, Log, the descriptions), and no
// line holds a NUL, ^A or Ctrl-Z.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "fido/tic_record.h"
#include "platform/clock.h"
#include "run/run_context.h"

namespace quorv {

inline constexpr int kHatchComments = 5;

// The attribute word of both messages to `destination`: the crash or hold flavour of its node
// definition, else that of MAILSTATUS, with private, file attached, kill/sent and local.
uint16_t NetmailAttributes(RunContext& ctx, const std::string& destination);

// What a file attach names: for a path in POSIX style the host's path with the spelling each
// part really has, which a mailer of this host can open; a DOS path as built, which a DOS mailer
// resolves itself. Always a whole path: the mailer works in a directory of its own, so a relative
// path is completed from the current directory, on its drive for a DOS path that one holds.
std::string AttachPath(const std::string& programPath);

// Chooses the name of the next outbound TIC for `destination` and sets its counter in
// ctx.downlinks. Numbers go on from the higher of the counter and the highest number in TICS for
// the same three node characters; once 999 is reached they restart upwards from the counter (from
// 1 when the counter itself is 999) at the first free name. No free name stops the run with level
// 7. TICS is scanned once per node characters in a run, and made when it is missing; the names
// chosen since are remembered, so the number chosen is not chosen again.
std::string AllocateTicPath(RunContext& ctx, const std::string& destination);

// What the record of the file under way is told of one destination's send, each when given.
struct SendNotes {
  // Before anything of the destination is written: the path its outbound TIC is to take and the
  // number its file's message is to take (0 with flow files, or when the mail directory cannot
  // be read); again with the next path when another program took the first meanwhile.
  std::function<void(const std::string& ticPath, int32_t fileMessage)> chosen;
  // The outbound TIC's path once it stands under its name, before its messages are made.
  std::function<void(const std::string& ticPath)> written;
};

// Sends the file of ctx.job to ctx.job.destination, with the lines of the inbound TIC
// (ctx.ticLines). With SKIPSEEN the own address is added to the Seenby lines unless one of them
// names it already. A message that cannot be made is logged and the run goes on; an I/O failure
// on the TIC or on the distributed file ends the run. The Replaces line carries ctx.job.replaces,
// the value the reader checked.
void ForwardTic(RunContext& ctx, const SendNotes& notes = {});

// What a stopped run had noted of its send to a destination.
struct StoppedSend {
  std::string ticPath;      // the path chosen for the outbound TIC; empty when none was noted
  int32_t fileMessage = 0;  // the number chosen for the file's message; 0 when none was noted
  std::string writtenTic;   // the outbound TIC noted as written; empty when none was
};

// ForwardTic for a destination that a stopped run was sending the file to, from what it noted:
// only this file's own TIC and messages are looked for, by the names noted, never a TIC or message
// of another file that looks the same. A noted TIC that is gone was sent by the mailer, so its
// messages were whole. A TIC at the chosen path, not noted as written, is this file's when it
// names this file, area, CRC and destination; no message was made for it yet. Of this file's TIC,
// only the messages (or flow file lines) not found in the mail directory (or the outbound and its
// pending file) are made: the TIC's message by its subject, which names this TIC alone, the file's
// by its noted number (a record that notes none has the file's message made again). With no TIC
// of this file, or none that can be told from a look-alike, the file is sent whole. Messages and
// flow lines are written whole, so what is found is complete.
void ResumeForwardTic(RunContext& ctx, const StoppedSend& stopped, const SendNotes& notes = {});

// Sends the hatched file of ctx.job to ctx.job.destination, with its author (may be empty) and up
// to five comments (the first empty one ends them). False when a message file was not made.
bool HatchTic(RunContext& ctx, const std::string& author,
              const std::array<std::string, kHatchComments>& comments);

}  // namespace quorv
