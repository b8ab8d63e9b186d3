// Test beds for unit tests. Each works in a fresh temporary directory (the current directory while
// it lives), with a fixed clock and no keys; the text screen and the log are read back as lines.
// TestBed holds the parts that the modules below the program's control take one by one; the run
// context of the control layer has a bed of its own (run_context_test_bed.h).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "fixed_clock.h"
#include "log/log_file.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/stop.h"
#include "scripted_keys.h"
#include "support/archiver_window.h"
#include "test_util.h"

namespace quorv::test {

// The rows of the screen from the top down to the last one written, without trailing blanks.
std::vector<std::string> ScreenRows(const Console& console);

// The temporary directory of a bed, with its log file.
struct TestDirectory {
  // Makes the directory (relative to the temporary directory) and returns its host path.
  std::string MakeDir(const std::string& relative) {
    std::filesystem::create_directories(dir / relative);
    return (dir / relative).string();
  }

  // The log's entries (the empty line that opening writes is left out).
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines = SplitCrLf(ReadFile(dir / "QUORV.LOG"));
    if (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
    return lines;
  }

  ScopedTempDir dir;
  ScopedCurrentDir cwd{dir.path()};
};

// The screen, the clock, the keys, a configuration to fill and the log, open in the directory.
struct TestBed : TestDirectory {
  TestBed() { log.OpenLog(); }
  ~TestBed() { log.CloseLog(); }

  std::vector<std::string> Screen() const { return ScreenRows(console); }

  FixedClock clock{LocalTime{1995, 6, 5, 1, 9, 5, 3}};
  ScriptedKeys keys{""};
  Console console;
  Configuration config;
  LogFile log{clock};
  ArchiverWindow archiverWindow;
};

// The level `step` stops the run with, or 0 when it returns.
inline int StopLevel(const std::function<void()>& step) {
  try {
    step();
  } catch (const ErrorLevelStop& stop) {
    return stop.level();
  }
  return 0;
}

}  // namespace quorv::test
