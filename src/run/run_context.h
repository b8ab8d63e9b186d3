// The run context: the program-wide records of one run, passed by reference to every part of the
// program, so that a test can build one, run one function and look at the result.
#pragma once

#include <string>

#include "config/configuration.h"
#include "distribute/distribution_job.h"
#include "distribute/flow_file.h"
#include "distribute/netmail.h"
#include "log/log_file.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "support/archiver_window.h"
#include "support/record_list.h"
#include "toss/tic_record.h"

namespace quorv {

struct RunFlags {
  bool hatchMode = false;
  bool usageShown = false;
};

struct RunContext {
  RunContext(Console& theConsole, Clock& theClock, KeySource& theKeys,
             const Configuration& theConfig)
      : console(theConsole), clock(theClock), keys(theKeys), log(theClock), config(theConfig) {}

  Console& console;
  Clock& clock;
  KeySource& keys;
  LogFile log;  // with the run counters
  RunFlags flags;
  // The configuration, read once at the start of the run and then only read.
  const Configuration& config;

  DownlinkList downlinks;

  // The TIC being worked on.
  TicRecord tic;
  TicLines ticLines;

  // Distribution to downlinks: the file being sent, the outbound TIC names known in TICS, and the
  // netmail writer with the highest message number known in the mail directory.
  DistributionJob job;
  TicNameRanges ticNames;
  NetmailWriter netmail{clock};
  // With OUTBOUND: the flow files, and the destinations whose lines wait in this run.
  FlowOutbound flowOutbound;

  // The archiver window with the screen it covers; while it is open, every way out closes it
  // first.
  ArchiverWindow archiverWindow;
};

}  // namespace quorv
