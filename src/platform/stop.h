// The program's two ways of ending a run early. Both are exceptions of the program's own types,
// thrown from wherever the condition is met and caught only in main, which then runs the exit
// procedure once. Tests catch them with EXPECT_THROW and look at the number.
#pragma once

#include <exception>
#include <string>
#include <vector>

namespace quorv {

// The level of an operator break (Ctrl-C, SIGTERM, SIGHUP, or the end of the key input). The
// program's own levels are in platform/error_levels.h.
inline constexpr int kBreakLevel = 255;

// A stop that the program chose: a configuration error, a missing sub-directory, a break.
// Where the stop knows more than its level says (which keyword, which line, which path), it carries
// the lines that say it; the exit procedure writes them after the level's own lines, in the log
// and, unless the console has shown them already, on the console.
class ErrorLevelStop : public std::exception {
 public:
  explicit ErrorLevelStop(int level, std::vector<std::string> reason = {},
                          bool reasonShown = false);
  int level() const { return level_; }
  const std::vector<std::string>& reason() const { return reason_; }
  // The console has said it already: the reason goes to the log alone.
  bool reasonShown() const { return reasonShown_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  int level_;
  std::vector<std::string> reason_;
  bool reasonShown_ = false;
  std::string text_;
};

// A failure at run time that no caller tests itself: an I/O error (the DOS error code), exhausted
// memory (203), or any other unexpected condition (217). An I/O error carries the words of the
// file service call that failed with its code, when the last one did (see FailedCallText).
class RunTimeFailure : public std::exception {
 public:
  explicit RunTimeFailure(int code);
  int code() const { return code_; }
  const std::string& detail() const { return detail_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  int code_;
  std::string text_;
  std::string detail_;
};

inline constexpr int kOutOfMemoryFailure = 203;
inline constexpr int kUnexpectedFailure = 217;

// Ends the run with an error level; the exit procedure writes that level's lines.
[[noreturn]] void StopRun(int level);
// The same with the lines that say why (see ErrorLevelStop); `reasonShown` when the console has
// shown them already.
[[noreturn]] void StopRun(int level, std::vector<std::string> reason, bool reasonShown = false);

// Ends the run through the run-time failure path with the failure's number.
[[noreturn]] void FailRun(int code);

}  // namespace quorv
