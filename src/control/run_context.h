// The run context: what the program's control holds for the whole of one run (the console, the
// clock, the keys, the log with its counters, the flags of the command line, the loaded
// configuration, the outbound and the archiver window). Only the control layer sees it: start-up,
// the choice of mode and the exit procedure hand each mode the parts it works with.
#pragma once

#include <string>

#include "config/configuration.h"
#include "distribute/outbound_tic.h"
#include "log/log_file.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "support/archiver_window.h"

namespace quorv {

struct RunFlags {
  bool hatchMode = false;
  bool usageShown = false;
  // The first parameter as given when it named neither a file nor a keyword.
  std::string invalidParameter;
};

struct RunContext {
  RunContext(Console& theConsole, Clock& theClock, KeySource& theKeys,
             const Configuration& theConfig)
      : console(theConsole),
        clock(theClock),
        keys(theKeys),
        log(theClock),
        config(theConfig),
        outbound(theConfig, theClock, log) {}

  Console& console;
  Clock& clock;
  KeySource& keys;
  LogFile log;  // with the run counters
  RunFlags flags;
  // The configuration, read once at the start of the run and then only read.
  const Configuration& config;

  // The downlink counters, the outbound TIC names, the netmail writer and the flow files.
  Outbound outbound;

  // The archiver window with the screen it covers; while it is open, every way out closes it
  // first.
  ArchiverWindow archiverWindow;
};

}  // namespace quorv
