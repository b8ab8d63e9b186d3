// A run context for unit tests: it works in a fresh temporary directory (the current directory
// while it lives) with its log open there, a fixed clock and no keys; the text screen and the log
// are read back as lines.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fixed_clock.h"
#include "run/run_context.h"
#include "platform/stop.h"
#include "scripted_keys.h"
#include "test_util.h"

namespace quorv::test {

// The rows of the screen from the top down to the last one written, without trailing blanks.
std::vector<std::string> ScreenRows(const Console& console);

struct ContextTestBed {
  ContextTestBed() { ctx.log.OpenLog(); }
  ~ContextTestBed() { ctx.log.CloseLog(); }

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

  std::vector<std::string> Screen() const { return ScreenRows(console); }

  ScopedTempDir dir;
  ScopedCurrentDir cwd{dir.path()};
  FixedClock clock{LocalTime{1995, 6, 5, 1, 9, 5, 3}};
  ScriptedKeys keys{""};
  Console console;
  RunContext ctx{console, clock, keys};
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
