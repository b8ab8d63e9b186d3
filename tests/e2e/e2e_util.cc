/*
 * Helpers that let tests run the real binary and outside mail programs in a directory, then read
 * back what those left on disk. RunQuorv waits for a run to end and returns its status, console
 * lines and log; LastRun, WithoutTimes and ContainsRun then narrow that log to text that stays the
 * same between runs. StartToss instead returns while the toss is still going, and its process id
 * goes to WaitForExit. RunCrashmailScan writes its own settings below the directory, and FlowLines
 * reads the flow files that result. No state is shared except the files in that directory.
 */
#include "e2e/e2e_util.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace quorv::test {

// Bitwise CRC-32 in its reflected form. 0u - (crc & 1u) is all ones when the low bit is set and
// zero otherwise, so the polynomial is mixed in without a branch. Starting from all ones and
// inverting at the end gives 0 for empty input and CBF43926 for "123456789".
uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string CrcText(const std::string& bytes) {
  // Eight digits and the terminating NUL; the zero padding keeps leading zeros, as in 0333808B.
  char text[9];
  std::snprintf(text, sizeof text, "%08X", Crc32(bytes));
  return text;
}

QuorvRun RunQuorv(const std::filesystem::path& dir, const std::vector<std::string>& args,
                  const std::string& input, const std::vector<std::string>& env) {
  RunResult result = Run(QUORV_BINARY, args, dir, input, env);
  QuorvRun run;
  run.status = result.status;
  size_t start = 0;
  const std::string& out = result.output;
  // Blank lines inside the output are kept, but a final newline adds no empty entry: "a\n\nb\n"
  // gives "a", "" and "b".
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    run.console.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  run.log = SplitCrLf(ReadFile(dir / "QUORV.LOG"));
  return run;
}

std::vector<std::string> LastRun(const std::vector<std::string>& log) {
  // The test comes before the decrement, so the unsigned index reaches 0 without wrapping and an
  // empty log is skipped. The header line belongs to the result; with no header the whole log is
  // returned.
  for (size_t i = log.size(); i-- > 0;) {
    if (log[i].rfind("----------  ", 0) == 0) {
      return std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(i), log.end());
    }
  }
  return log;
}

std::string WithoutTime(const std::string& line) {
  // "M hh:mm:ss  text": a mark, a blank, the time, two blanks.
  auto digit = [&](size_t i) { return line[i] >= '0' && line[i] <= '9'; };
  // The length is tested first, since the later tests index up to position 11. Lines of another
  // shape, such as indented continuation lines, come back unchanged.
  if (line.size() < 12 || line[1] != ' ' || line[4] != ':' || line[7] != ':' ||
      line.compare(10, 2, "  ") != 0) {
    return line;
  }
  for (size_t i : {2, 3, 5, 6, 8, 9}) {
    if (!digit(i)) return line;
  }
  return line.substr(0, 2) + "hh:mm:ss" + line.substr(10);
}

std::vector<std::string> WithoutTimes(const std::vector<std::string>& lines) {
  std::vector<std::string> result;
  for (const auto& line : lines) result.push_back(WithoutTime(line));
  return result;
}

bool ContainsRun(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
  // The wanted lines must be adjacent and in this order.
  return std::search(lines.begin(), lines.end(), wanted.begin(), wanted.end()) != lines.end();
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

namespace {

// `name` in a directory of the PATH or then of `more` (separated by ":"), or empty.
std::string FindProgram(const std::string& name, const std::string& more = {}) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs((path != nullptr ? path : "/usr/bin:/bin") + (":" + more));
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::filesystem::path candidate = std::filesystem::path(dir) / name;
    // An empty entry would make the candidate relative to the current directory, so it is skipped.
    if (!dir.empty() && std::filesystem::exists(candidate)) return candidate.string();
  }
  return {};
}

}  // namespace

std::string FindCrashmail() { return FindProgram("crashmail"); }

// Debian installs the daemon under sbin, which a user's PATH may leave out.
std::string FindBinkd() { return FindProgram("binkd", "/usr/sbin:/usr/local/sbin"); }

RunResult RunCrashmailScan(const std::string& crashmail, const std::filesystem::path& dir,
                           const std::string& address, const std::string& mailDir) {
  const std::string root = dir.string();
  for (const char* sub : {"cm/in", "cm/out", "cm/tmp", "cm/pkt"}) {
    std::filesystem::create_directories(dir / sub);
  }
  auto quoted = [&](const std::string& keyword, const std::string& path) {
    return keyword + " \"" + path + "\"\n";
  };
  // Both packet directory settings name cm/pkt, so the copies that flow files list are found
  // there.
  WriteFile(dir / "crashmail.prefs",
            "SYSOP \"SysOp\"\n" + quoted("LOGFILE", root + "/crashmail.log") + "LOGLEVEL 6\n" +
                "DUPEFILE \"" + root + "/cm/dupes\" 200\n" +
                quoted("STATSFILE", root + "/cm/stats") + quoted("INBOUND", root + "/cm/in") +
                quoted("OUTBOUND", root + "/cm/out") + quoted("TEMPDIR", root + "/cm/tmp") +
                quoted("CREATEPKTDIR", root + "/cm/pkt") + quoted("PACKETDIR", root + "/cm/pkt") +
                "ALLOWKILLSENT\nNODIRECTATTACH\nAKA " + address + "\n" + "NETMAIL \"NETMAIL\" " +
                address + " MSG \"" + mailDir + "\"\n" + "ROUTE \"*:*/*.*\" \"*:*/*.*\" " +
                address + "\n");
  return Run(crashmail, {"SETTINGS", root + "/crashmail.prefs", "SCAN"}, dir);
}

std::vector<std::string> FlowLines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::stringstream text(ReadFile(path));
  for (std::string line; std::getline(text, line);) {
    // Dropping the CR lets flow files with either line ending compare equal.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

void ExpectWholeMessage(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  StoredMessage m = ReadStoredMessage(path);
  EXPECT_TRUE(m.ended) << name;
  // A failed ASSERT leaves only this function, not the calling test, but it does keep back() off
  // an empty vector.
  ASSERT_FALSE(m.lines.empty()) << name;
  // The second literal is split because F is a hex digit and would otherwise be read as part of
  // the \x01 escape.
  EXPECT_TRUE(m.lines.back() == "\x01PID Quorvex For TriBBS v1.11" || m.lines.back() ==
                                                                          "\x01"
                                                                          "FLAGS KFS")
      << name;
}

pid_t StartToss(const std::filesystem::path& dir, const std::vector<std::string>& wrapper) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  // The binary comes last, so a wrapper gets it as its final argument; with an empty wrapper it is
  // the program itself.
  std::vector<std::string> words = wrapper;
  words.push_back(QUORV_BINARY);
  std::vector<char*> argv;
  // These pointers lead into the strings of words, which must not change or go away before the
  // spawn.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int WaitForExit(pid_t pid) {
  int status = 0;
  // StartToss returns -1 when the spawn fails; that must not be passed here, as waitpid takes -1
  // to mean any child.
  waitpid(pid, &status, 0);
  // Death by a signal is reported as a shell does it: SIGKILL, 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace quorv::test
