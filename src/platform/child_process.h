// Child programs: the stand-in for DOS program execution, used for the archivers. The program is
// started with a vector of argument words and no shell, so that no text from outside (an archive's
// name in a TIC file) can change what runs. The child runs in the current directory, in a session
// of its own with no controlling terminal, standard input from /dev/null, and its standard output
// and error sent back through one pipe, which the caller shows (in the archiver window). Limits
// keep a hostile archive harmless: no file the child writes grows past a size limit, and a child
// that has not ended within the time limit is killed with everything it started.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorv {

struct ChildLimits {
  int seconds = 60;                 // then the child and its process group are killed
  int64_t fileSizeBytes = 1 << 20;  // RLIMIT_FSIZE of the child: a description is small
};

enum class ChildEnd {
  kExited,       // it ran and ended by itself; its exit code is not examined
  kNotStarted,   // the program could not be started: `startError` holds the DOS code
  kTimedOut,     // killed at the time limit
  kInterrupted,  // killed because an operator break arrived (only returned while breaks are
                 // deferred; otherwise the level-255 stop is raised after the clean-up)
};

struct ChildResult {
  ChildEnd end = ChildEnd::kExited;
  int startError = 0;
};

// Receives the child's output as it arrives, in pieces of any size.
using ChildOutput = std::function<void(std::string_view bytes)>;

// Runs `program` (a program path, turned into a host path here) with `arguments` as its argv[1..],
// passed as they are, and waits for it to end. argv[0] is the program's host path. The output callback runs
// with breaks deferred, so that it never raises the stop in the middle of the wait; a break that
// arrives kills the child, which is then reaped and its pipe closed before the stop is raised.
// Whatever way the wait ends, nothing the child started is left running in its process group.
ChildResult RunChild(std::string_view program, const std::vector<std::string>& arguments,
                     const ChildOutput& output, const ChildLimits& limits = {});

// True when `program` (a program path) is a plain file that this user may run.
bool IsRunnableProgram(std::string_view program);

// The host path of the first runnable `name` in the directories of the host's PATH, as a shell
// would find it; empty when none holds one. The program itself never runs what it finds there:
// this only says which one a sysop most likely meant.
std::string FindOnHostSearchPath(std::string_view name);

}  // namespace quorv
