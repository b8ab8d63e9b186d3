// Helpers for the end-to-end tests: run the built quorv binary in a folder and read back its
// console (teletype) lines and its log.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "test_util.h"

namespace quorv::test {

struct QuorvRun {
  int status = -1;
  std::vector<std::string> console;  // the teletype's lines, UTF-8
  std::vector<std::string> log;      // QUORV.LOG's lines, code page 437 bytes
};

// Runs quorv with `args` in `dir`; `input` becomes its standard input.
QuorvRun RunQuorv(const std::filesystem::path& dir, const std::vector<std::string>& args = {},
                  const std::string& input = {}, const std::vector<std::string>& env = {});

// The log's lines from the last run header on (the lines of the latest run).
std::vector<std::string> LastRun(const std::vector<std::string>& log);

// A log line with its time stamp replaced by "hh:mm:ss", so that lines can be compared exactly.
std::string WithoutTime(const std::string& line);
std::vector<std::string> WithoutTimes(const std::vector<std::string>& lines);

// CRC-32 as TIC files carry it (the one of ZIP archives), worked out bit by bit apart from the
// program's own; CrcText gives it as a TIC's CRC line writes it, eight hexadecimal digits.
uint32_t Crc32(const std::string& bytes);
std::string CrcText(const std::string& bytes);

// True when `lines` holds `wanted` as a contiguous run.
bool ContainsRun(const std::vector<std::string>& lines, const std::vector<std::string>& wanted);
bool Contains(const std::vector<std::string>& lines, const std::string& line);

// Debian's crashmail on the PATH, or empty.
std::string FindCrashmail();
// Debian's binkd on the PATH or in /usr/sbin, or empty.
std::string FindBinkd();

// Runs `crashmail SCAN` as a tosser of this host would, with its preferences, log (crashmail.log),
// outbound (cm/out) and packet directory (cm/pkt) under `dir`: the mail directory is its NETMAIL
// area for `address`, every message routed to its destination, file attaches exported into flow
// files and kill/sent messages removed.
RunResult RunCrashmailScan(const std::string& crashmail, const std::filesystem::path& dir,
                           const std::string& address, const std::string& mailDir);

// The lines of a flow file, without empty ones.
std::vector<std::string> FlowLines(const std::filesystem::path& path);

// The usage screen as the console shows it: its frame, then (after one empty line) its text.
inline const std::vector<std::string> kUsageText = {
    "  Usage: QUORV.EXE [configuration file name] [HATCH]",
    "",
    "[Configuration file name]",
    "  Optional.  Specify the complete name and path of the configuration",
    "  file you want to use.  If nothing is specified, QUORV.CFG will be",
    "  assumed. ",
    "",
    "[HATCH]",
    "  If you want to hatch files into the FDN stream specify any of the",
    "  following keywords on the command line:",
    "    HATCH, -HATCH, or -H",
    "  Note: If you are using QUORV.CFG, you don't need to include the file",
    "  name on the command line.",
    "",
    "  Examples: QUORV HOME.CFG, QUORV HOME.CFG -H, QUORV HATCH",
};

inline const std::vector<std::string> kUsageFrame = {
    "┌──────────────────────┐",
    "│ Quorvex Command Line │",
    "└──────────────────────┘",
};

// Expects the message at `path` to be whole, as a mailer would send it: ended by its final NUL,
// its last kludge the PID line of a file's attach or the FLAGS KFS line of a TIC's.
void ExpectWholeMessage(const std::filesystem::path& path);

// A quorv toss started in `dir` with its output thrown away, under `wrapper` (a program and its
// arguments, found on the PATH) when one is given; -1 when it cannot be started. WaitForExit gives
// its exit status, or 128 and the signal that ended it.
pid_t StartToss(const std::filesystem::path& dir, const std::vector<std::string>& wrapper = {});
int WaitForExit(pid_t pid);

}  // namespace quorv::test
