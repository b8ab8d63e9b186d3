// The program's two ways of ending a run early. Both are exceptions of the program's own types,
// thrown from wherever the condition is met and caught only in main, which then runs the exit
// procedure once. Tests catch them with EXPECT_THROW and look at the number.
#pragma once

#include <exception>
#include <string>

namespace quorv {

// The error levels of the stops the program chooses; the exit procedure writes each one's lines.
inline constexpr int kLevelNoConfiguration = 2;  // the configuration file cannot be opened
inline constexpr int kLevelBadPath = 3;          // a path in the configuration does not exist
inline constexpr int kLevelNoWorkDirectory = 4;  // WORK or TICS cannot be entered
inline constexpr int kLevelNoAreaPath = 5;       // an area has neither PATH nor PASSTHRU
inline constexpr int kLevelKeywordMissing = 6;   // a required keyword is missing
inline constexpr int kLevelNoTicName = 7;        // no free name for an outbound TIC
inline constexpr int kLevelMakeWork = 8;         // WORK cannot be created
inline constexpr int kLevelMakeTics = 9;         // TICS cannot be created
inline constexpr int kLevelBadArchiver = 10;     // an archiver command is unusable
inline constexpr int kLevelNoAreaPassword = 11;  // an area has no PASSWORD
// The level of an operator break (Ctrl-C, SIGTERM, SIGHUP, or the end of the key input).
inline constexpr int kBreakLevel = 255;

// A stop that the program chose: a configuration error, a missing sub-directory, a break.
class ErrorLevelStop : public std::exception {
 public:
  explicit ErrorLevelStop(int level);
  int level() const { return level_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  int level_;
  std::string text_;
};

// A failure at run time that no caller tests itself: an I/O error (the DOS error code), exhausted
// memory (203), or any other unexpected condition (217).
class RunTimeFailure : public std::exception {
 public:
  explicit RunTimeFailure(int code);
  int code() const { return code_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  int code_;
  std::string text_;
};

inline constexpr int kOutOfMemoryFailure = 203;
inline constexpr int kUnexpectedFailure = 217;

// Ends the run with an error level; the exit procedure writes that level's lines.
[[noreturn]] void StopRun(int level);

// Ends the run through the run-time failure path with the failure's number.
[[noreturn]] void FailRun(int code);

}  // namespace quorv
