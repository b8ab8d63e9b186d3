// The file robot ("FileFix"): downlinks join and leave areas by netmail. With FILEFIX set, the
// start of every toss reads the stored messages in MAILDIR that are addressed to this system (its
// ADDRESS, point included) and to FileFix, AllFix or FileMgr (any case), and that are neither local
// nor received yet. A request is carried out only for a system with a NODE line whose password is
// the message's subject (in any case); a stranger gets no answer, a link with a wrong password an
// answer that says so. Each request is answered by one netmail from FileFix, written into MAILDIR
// with the flavour of the sender's NODE line, and marked received.
//
// A request is carried out in four steps, so that a run stopped at any moment (a kill, a break)
// leaves the next run a request either untouched or finished, never done twice:
//   1. the answer is written whole as FILEFIX.PND in MAILDIR, where no mailer takes it;
//   2. SUBSCRIB.TXT is replaced, naming the request as the one whose changes it holds;
//   3. FILEFIX.PND is renamed to the next free message number;
//   4. the request is marked received.
// A request that SUBSCRIB.TXT names and that is not yet received has had its changes made: the
// next run publishes the waiting answer, if any, and marks it. A FILEFIX.PND beside a file that
// names no such request is the answer of a request whose changes were never made, and goes.
#pragma once

#include <string>
#include <vector>

#include "config/configuration.h"
#include "config/subscriptions.h"
#include "log/log_file.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace quorv {

inline constexpr std::string_view kPendingAnswerFile = "FILEFIX.PND";
inline constexpr std::string_view kPendingAnswerNewFile = "FILEFIX.PNN";
inline constexpr std::string_view kRobotName = "FileFix";

// Answers the requests of MAILDIR as above and changes `subscriptions`, which are the ones that
// SUBSCRIB.TXT holds, with the file.
void RunFileRobot(Console& console, LogFile& log, Clock& clock, const Configuration& config,
                  Subscriptions& subscriptions);

// The downlinks of the run: SUBSCRIB.TXT read (what it holds that cannot be used is logged: lines
// not understood, areas the configuration does not have), the file robot run when `robotRuns` and
// FILEFIX is set, then every area's sendTo set to its SENDTO systems and subscribers.
void PrepareDownlinks(Console& console, LogFile& log, Clock& clock, Configuration& config,
                      bool robotRuns);

// What is wrong with SUBSCRIB.TXT for the configuration `config`: an area it names that the
// configuration does not have (with the number of its subscribers), and each line not
// understood. One text a problem, empty when there is none.
std::vector<std::string> SubscriptionFileProblems(const Configuration& config);

}  // namespace quorv
