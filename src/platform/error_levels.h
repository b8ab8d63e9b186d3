// The error levels of the stops the program chooses, thrown with StopRun (stop.h, beside this
// file). Scheduling batch files test them, so each number keeps its meaning; the exit procedure
// writes each one's lines. The level of an operator break (255) is stop.h's own.
#pragma once

namespace quorv {

inline constexpr int kLevelNoConfiguration = 2;  // the configuration file cannot be opened
inline constexpr int kLevelBadPath = 3;          // a path in the configuration does not exist
inline constexpr int kLevelNoWorkDirectory = 4;  // WORK or TICS cannot be entered
inline constexpr int kLevelNoAreaPath = 5;       // an area has no usable PATH nor PASSTHRU
inline constexpr int kLevelKeywordMissing = 6;   // a required keyword is missing
inline constexpr int kLevelNoTicName = 7;        // no free name for an outbound TIC
inline constexpr int kLevelMakeWork = 8;         // WORK cannot be created
inline constexpr int kLevelMakeTics = 9;         // TICS cannot be created
inline constexpr int kLevelBadArchiver = 10;     // an archiver command is unusable
inline constexpr int kLevelNoAreaPassword = 11;  // an area has no PASSWORD
inline constexpr int kLevelAlreadyRunning = 12;  // another run holds the program directory
// A hatch without questions (HATCH --file=... --area=... --desc=...) that cannot be made.
inline constexpr int kLevelHatchArea = 13;    // the area to hatch into is not in the configuration
inline constexpr int kLevelHatchFile = 14;    // the file to hatch cannot be found or read
inline constexpr int kLevelHatchOption = 15;  // a hatch option is missing, unknown or unfit

}  // namespace quorv
