// The run context: the program-wide records of one run, passed by reference to every part of the
// program, so that a test can build one, run one function and look at the result.
#pragma once

#include <string>

#include "config/area_list.h"
#include "config/node_list.h"
#include "config/settings.h"
#include "distribute/distribution_job.h"
#include "distribute/flow_file.h"
#include "distribute/netmail.h"
#include "fido/tic_record.h"
#include "log/log_file.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "support/archiver_window.h"
#include "support/record_list.h"

namespace quorv {

struct RunFlags {
  bool hatchMode = false;
  bool usageShown = false;
};

struct RunContext {
  RunContext(Console& theConsole, Clock& theClock, KeySource& theKeys)
      : console(theConsole), clock(theClock), keys(theKeys), log(theClock) {}

  Console& console;
  Clock& clock;
  KeySource& keys;
  LogFile log;  // with the run counters
  RunFlags flags;
  std::string configFileName = "QUORV.CFG";
  Settings settings;

  // The four program-wide tables.
  AreaList areas;
  UplinkList uplinks;
  DownlinkList downlinks;
  NodeList nodes;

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
