// Test support for the configuration readers: a run context working in a fresh temporary
// directory (the current directory while it lives), with its log open there, and the text screen
// and the log read back as lines.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "control/run_context.h"
#include "platform/stop.h"
#include "test_util.h"

namespace quorv::test {

struct ConfigTestBed {
  ConfigTestBed() { ctx.log.OpenLog(); }
  ~ConfigTestBed() { ctx.log.CloseLog(); }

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

  // The rows of the screen from the top down to the last one written, without trailing blanks.
  std::vector<std::string> Screen() const {
    std::vector<std::string> rows;
    for (int row = 1; row <= Console::kRows; ++row) {
      std::string text;
      for (int column = 1; column <= Console::kColumns; ++column) {
        text += static_cast<char>(console.CellAt(column, row).ch);
      }
      text.erase(text.find_last_not_of(' ') + 1);
      rows.push_back(text);
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }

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
