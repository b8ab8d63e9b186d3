// The outbound of a run and its TIC writer: for one downlink of an area, an outbound TIC file in
// the program's TICS directory, named "QV" + three characters of the downlink's node number + three
// characters of a sequence (tic_names.h) + ".TIC", and two netmail file attaches in the mail
// directory, the first carrying the distributed file and the second the TIC (which the mailer
// deletes once sent, FLAGS KFS).
//
// Outbound::ForwardTic sends a received file on, copying chosen lines of its inbound TIC; HatchTic
// sends a file the operator releases. Both work from a DistributionJob, whose destination the
// caller sets for each downlink in turn, and keep one destination's TIC, messages and counter
// together: an operator break waits until all of it is written. A TIC is built without a name and
// named only when whole, so no mailer or tosser ever meets half of one. Its keyword lines (Area,
// Origin, From, To, Replaces, File, Size, Pw) come before any text from elsewhere (Author, Log,
// the descriptions), and no line holds a NUL, ^A or Ctrl-Z. Size is the file's true size; the
// Date line and the own Path stamp are in UTC unless a GMT line gives the offset.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.h"
#include "distribute/distribution_job.h"
#include "distribute/downlink_data.h"
#include "distribute/flow_file.h"
#include "platform/file_system.h"
#include "distribute/netmail.h"
#include "log/log_file.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "fido/tic_record.h"

namespace quorv {

inline constexpr int kHatchComments = 5;


// What a file attach names: for a path in POSIX style the host's path with the spelling each
// part really has, which a mailer of this host can open; a DOS path as built, which a DOS mailer
// resolves itself. Always a whole path: the mailer works in a directory of its own, so a relative
// path is completed from the current directory, on its drive for a DOS path that one holds.
std::string AttachPath(const std::string& programPath);

// Gives `job` the distributed file's date and size from `file`, the file held open through its
// move into the job's directory, when it has been read whole as its open found it (for its CRC):
// the outbound TICs then carry the size and date of the very bytes whose CRC they give, and no
// downlink's TIC looks at the file again. Otherwise the first TIC looks at the file where it lies.
void KnowFileFacts(DistributionJob& job, const fs::File& file, bool inUtc);


// What the record of the file under way is told of one destination's send, each when given.
struct SendNotes {
  // Before anything of the destination is written: the path its outbound TIC is to take and the
  // number its file's message is to take (0 with flow files, or when the mail directory cannot
  // be read); again with the next path when another program took the first meanwhile.
  std::function<void(const std::string& ticPath, int32_t fileMessage)> chosen;
  // The outbound TIC's path once it stands under its name, before its messages are made.
  std::function<void(const std::string& ticPath)> written;
};

// What a stopped run had noted of its send to a destination.
struct StoppedSend {
  std::string ticPath;      // the path chosen for the outbound TIC; empty when none was noted
  int32_t fileMessage = 0;  // the number chosen for the file's message; 0 when none was noted
  std::string writtenTic;   // the outbound TIC noted as written; empty when none was
};

// What one destination's send of a received file is to take, chosen before any of it is written
// (Outbound::PlanSends), so that the record of the file under way can name it all at once.
struct PlannedSend {
  std::string destination;
  std::string ticPath;      // the outbound TIC's path; empty when every name is taken
  int32_t fileMessage = 0;  // the file's message number; 0 with flow files or without a number
  int32_t ticMessage = 0;   // the TIC's message number
  bool written = false;     // the TIC stands under ticPath (WritePlannedTic)
  std::string ticAttach;    // then: its attach path, as it was named
  bool ticAttachIsHost = false;  // and that is the whole host path its naming found
};

// The text of the TICs of one file that is the same for each of its destinations: the lines before
// To, between To and Pw, and after Pw, each ended by CR LF, one after the other in `lines`. Made by
// the first WritePlannedTic of the file; one for each file.
struct ForwardText {
  bool made = false;
  std::string lines;
  size_t toAt = 0;  // where the To line goes in
  size_t pwAt = 0;  // where the Pw line goes in
};

// The outbound state of one run, with one owner: the downlink counters of DOWNLINK.DAT, the
// outbound TIC names known in TICS, the netmail writer with the highest message number known in the
// mail directory, and with OUTBOUND the flow files. Built with the configuration it sends by, the
// clock and the log; every outbound TIC, file attach and flow line of the run is made through it.
class Outbound {
 public:
  Outbound(const Configuration& config, Clock& clock, LogFile& log)
      : config_(config), clock_(clock), log_(log), netmail_(clock) {}

  // DOWNLINK.DAT of the program directory (downlink_data.h) into and out of the counters.
  bool LoadDownlinks();
  void SaveDownlinks();
  DownlinkList& downlinks() { return downlinks_; }

  // The flow files of OUTBOUND, for the start of a run and for taking a send back.
  FlowOutbound& flow() { return flow_; }

  // The attribute word of both messages to `destination`: the crash or hold flavour of its node
  // definition, else that of MAILSTATUS, with private, file attached, kill/sent and local.
  uint16_t NetmailAttributes(const std::string& destination) const;

  // Chooses the name of the next outbound TIC for `destination` and sets its downlink counter.
  // Numbers go on from the higher of the counter and the highest number in TICS for the same three
  // node characters, through the decimal names and then those with letters (tic_names.h); past
  // the last they restart upwards from the counter at the first free name, and below it when
  // none is free above. No free name at all stops the run with level 7. TICS
  // is scanned once per node characters in a run, and made when it is missing; the names chosen
  // since are remembered, so the number chosen is not chosen again.
  std::string AllocateTicPath(const std::string& destination);
  // The outbound TIC names in use in TICS, as a reading of it at the start of the toss found
  // them, so that the first name needs no reading of its own (HELDTICS is read here).
  void KnowTicNames(TicNameRanges names);
  // The same, but empty when every name is taken (the counter is then left alone).
  std::string ChooseTicPath(const std::string& destination);

  // Sends the TICs that earlier runs kept in HELDTICS because every name for their destination
  // was taken: each one that finds a free name gets its messages (or flow lines), then is moved
  // into TICS under that name, logged. One that still finds none stays held.
  void DeliverHeldTics();

  // Sends the file of `job` to job.destination, with the lines of the inbound TIC `inbound`. With
  // SKIPSEEN the own address is added to the Seenby lines unless one of them
  // names it already. A message that cannot be made is logged and the run goes on; an I/O failure
  // on the TIC or on the distributed file ends the run. The Replaces line carries job.replaces,
  // the value the reader checked. A TIC that finds every name of its node part taken in TICS is
  // not sent: it is kept in HELDTICS, logged with '!', for DeliverHeldTics of a later run, and
  // told to notes.chosen by its held path; nothing else is made for it.
  void ForwardTic(DistributionJob& job, const TicLines& inbound, const SendNotes& notes = {});

  // ForwardTic in two halves for a file's destinations all at once, so that its record is
  // written once before any TIC and once after all of them: PlanSends chooses every
  // destination's TIC name and message numbers (in the order given); WritePlannedTic writes one
  // destination's TIC under its planned name (the next free one, told to `chosen`, when another
  // program took that meanwhile; held as ForwardTic holds it when every name is taken), false
  // when held; SendPlannedAttaches then makes its messages, with the planned numbers, or its
  // flow lines.
  std::vector<PlannedSend> PlanSends(const std::vector<std::string>& destinations);
  bool WritePlannedTic(DistributionJob& job, const TicLines& inbound, PlannedSend& send,
                       const std::function<void(const std::string&, int32_t)>& chosen,
                       ForwardText& text);
  void SendPlannedAttaches(DistributionJob& job, const PlannedSend& send);

  // ForwardTic for a destination that a stopped run was sending the file to, from what it noted:
  // only this file's own TIC and messages are looked for, by the names noted, never a TIC or
  // message of another file that looks the same. A noted TIC that is gone was sent by the mailer,
  // so its messages were whole. A TIC at the chosen path, not noted as written, is this file's when
  // it names this file, area, CRC and destination; no message was made for it yet. Of this file's
  // TIC, only the messages (or flow file lines) not found in the mail directory (or the outbound
  // and its pending file) are made: the TIC's message by its subject, which names this TIC alone,
  // the file's by its noted number (a record that notes none has the file's message made again).
  // With no TIC of this file, or none that can be told from a look-alike, the file is sent whole.
  // Messages and flow lines are written whole, so what is found is complete.
  void ResumeForwardTic(DistributionJob& job, const TicLines& inbound, const StoppedSend& stopped,
                        const SendNotes& notes = {});

  // Sends the hatched file of `job` to job.destination, with its author (may be empty) and up
  // to five comments (the first empty one ends them), a Replaces line when job.replaces is set,
  // and a Seenby line of this system. False when a message file was not made.
  bool HatchTic(DistributionJob& job, const std::string& author,
                const std::array<std::string, kHatchComments>& comments);

  // The flow-file step of distribution: lists `filePath` (a program path) and job.ticPath for
  // job.destination in OUTBOUND with `flavour`. False, logged, when the destination has no flow
  // file (not a complete address, or a path without a host path); lines kept pending count as
  // sent.
  bool SendFlowLines(DistributionJob& job, const std::string& filePath, Flavour flavour);

  // True when a flow file of `destination` (of any flavour) or the pending file lists the
  // outbound TIC `ticPath` (a program path) for sending.
  bool FlowListsTic(const std::string& destination, const std::string& ticPath);

  // The flow-file side of taking back a send that the mailer has not made: marks the lines of
  // `fileHostPath` and of the TIC `ticHostPath` as sent in every flow file of `destination`. 0, 80
  // when a flag stayed held, else the DOS code of the failure.
  int WithdrawFlowLines(const std::string& destination, const std::string& fileHostPath,
                        const std::string& ticHostPath);

  // At the start of a run: appends the lines that earlier runs kept pending, with a console line
  // when there were any.
  void DeliverPendingFlowLines(Console& console);

 private:
  bool SendAttach(DistributionJob& job, const std::string& subject, uint16_t attributes,
                  bool killFileSent, int32_t number = 0);
  // The same with the point of job.destination, for the TOPT line, taken apart already.
  bool SendAttach(DistributionJob& job, const std::string& subject, uint16_t attributes,
                  bool killFileSent, int32_t number, std::string_view point);
  // The lines of job's TIC of the inbound TIC `inbound` that are the same for every destination.
  void MakeForwardText(DistributionJob& job, const TicLines& inbound, ForwardText& text);
  // The TIC of `text` to job.destination, with its To and Pw lines, appended to `bytes`.
  void AppendForwardTic(const DistributionJob& job, const ForwardText& text,
                        std::string& bytes) const;
  const std::string& ForwardPassword(const DistributionJob& job) const;
  bool SendAttaches(DistributionJob& job, const std::string& filePath);
  int32_t FileMessageNumber();
  // The time stamp of the own Path line: in UTC by the system's time zone, or with a GMT line the
  // local time shifted by its hours.
  const std::string& OwnPathStamp();
  // The own address's numbers for the names of flow files; all 0 when it is not complete.
  const FidoAddress& OwnFlowAddress();
  bool WriteOutboundTic(DistributionJob& job, const std::string& bytes,
                        const std::function<void(const std::string&, int32_t)>& chosen = nullptr,
                        bool hold = false, const PlannedSend* planned = nullptr);
  void HoldTic(DistributionJob& job, const std::string& bytes,
               const std::function<void(const std::string&, int32_t)>& chosen);
  bool HasAttachMessage(const std::string& subject, const std::string& destination,
                        int32_t number = 0) const;

  const Configuration& config_;
  Clock& clock_;
  LogFile& log_;
  DownlinkList downlinks_;
  TicNameRanges ticNames_;  // every node part's, from the run's first scan of TICS
  bool ticNamesScanned_ = false;
  NetmailWriter netmail_;
  FlowOutbound flow_;
  std::string ticBytes_;  // the text of the TIC being written, its room kept for the next
  FlowEntry flowEntry_;   // the flow lines being sent, likewise
  std::string pendingFlowPath_;
  bool ownFlowAddressKnown_ = false;
  std::string ownFlowAddressText_;  // the ADDRESS text OwnFlowAddress was taken from
  FidoAddress ownFlowAddress_;
  std::string pathStamp_;  // OwnPathStamp at the second pathStampSecond_ (seconds since 1970)
  int64_t pathStampSecond_ = 0;
};

}  // namespace quorv
