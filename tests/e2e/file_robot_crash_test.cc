// The file robot killed at every write of its run in turn: strace stops the run with SIGKILL as its
// Nth write begins, for N from 1 to the number of writes of an undisturbed run, each time on a
// fresh copy of one tree, and the run after it goes to the end. Whatever the moment, every request
// ends up carried out once and marked received, every answer stands once and whole, SUBSCRIB.TXT
// holds what the undisturbed run left, and the file the toss received reaches each subscriber
// once. QUORV_KILL_STRIDE kills at every Nth write only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"

extern char** environ;

namespace quorv::test {
namespace {

namespace fsys = std::filesystem;

void PutWord(std::string& bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>(value >> 8);
}

// A request to FileFix at 1:234/1 from zone 1, net 234, `node`.
std::string Request(uint16_t node, const std::string& subject,
                    const std::vector<std::string>& lines) {
  std::string bytes(190, '\0');
  bytes.replace(0, 4, "Link");
  bytes.replace(36, 7, "FileFix");
  bytes.replace(72, subject.size(), subject);
  bytes.replace(144, 19, "26 Dec 26  08:00:00");
  PutWord(bytes, 166, 1);
  PutWord(bytes, 168, node);
  PutWord(bytes, 172, 234);
  PutWord(bytes, 174, 234);
  PutWord(bytes, 176, 1);
  PutWord(bytes, 178, 1);
  PutWord(bytes, 186, 0x0001);
  bytes += "\x01INTL 1:234/1 1:234/" + std::to_string(node) + "\r";
  for (const std::string& line : lines) bytes += line + "\r";
  bytes.push_back('\0');
  return bytes;
}

void MakeTree(const fsys::path& root) {
  const std::string r = root.string();
  for (const char* sub : {"in", "prog", "mail", "news", "utils"})
    fsys::create_directories(root / sub);
  WriteFile(
      root / "QUORV.CFG",
      CrLf({"ADDRESS 1:234/1", "TICDIR " + r + "/in", "QUORV " + r + "/prog",
            "MAILDIR " + r + "/mail", "FILEFIX", "AREA NEWS", "PATH " + r + "/news", "PASSWORD pw",
            "AREA UTILS", "SENDTO 1:234/57", "PATH " + r + "/utils", "PASSWORD pw",
            "NODE 1:234/57 HOLD pw57", "NODE 1:234/58 CRASH pw58", "NODE 1:234/59 NORMAL pw59"}));
  WriteFile(root / "prog/SUBSCRIB.TXT", CrLf({"UTILS 1:234/59"}));
  WriteFile(root / "mail/2.msg", Request(58, "pw58", {"+NEWS", "+UTILS"}));
  WriteFile(root / "mail/3.msg", Request(59, "pw59", {"+*", "-UTILS", "%QUERY"}));
  WriteFile(root / "mail/4.msg", Request(58, "pw58", {"-UTILS", "+UTILS", "-UTILS"}));
  WriteFile(root / "mail/5.msg", Request(57, "wrong", {"+NEWS"}));
  WriteFile(root / "mail/6.msg", Request(77, "pw58", {"+NEWS"}));
  WriteFile(root / "in/NEWS.ZIP", "today's news");
  WriteFile(root / "in/NEWS.TIC", CrLf({"Area NEWS", "Origin 1:234/99", "From 1:234/99",
                                        "File NEWS.ZIP", "Desc News", "Pw PW"}));
}

// What a finished run leaves: the answers by destination and text, the requests' attributes, the
// areas of SUBSCRIB.TXT, the destinations of the outbound TICs.
struct Outcome {
  std::multiset<std::string> answers;
  std::map<std::string, uint16_t> requests;
  std::vector<std::string> subscriptions;
  std::multiset<std::string> sentTo;
  bool operator==(const Outcome&) const = default;
};

Outcome OutcomeOf(const fsys::path& root) {
  Outcome o;
  for (const auto& entry : fsys::directory_iterator(root / "mail")) {
    const std::string name = entry.path().filename().string();
    StoredMessage m = ReadStoredMessage(entry.path());
    if (m.fromName == "FileFix") {
      std::string text = m.to;
      for (const std::string& line : m.lines) {
        if (!line.starts_with("\x01")) text += "|" + line;
      }
      o.answers.insert(text);
    } else if (m.toName == "FileFix") {
      o.requests[name] = m.attributes;
    }
  }
  for (const std::string& line : SplitCrLf(ReadFile(root / "prog/SUBSCRIB.TXT"))) {
    if (!line.starts_with(";") && !line.starts_with("@")) o.subscriptions.push_back(line);
  }
  if (Exists(root / "prog/TICS")) {
    for (const auto& entry : fsys::directory_iterator(root / "prog/TICS")) {
      for (const std::string& line : SplitCrLf(ReadFile(entry.path()))) {
        if (line.starts_with("To ")) o.sentTo.insert(line.substr(3));
      }
    }
  }
  return o;
}

// Nothing a mailer could take is torn: every message whole, only numbered messages and the
// robot's waiting answer (or its new copy) in the mail directory.
void ExpectNothingHalfWritten(const fsys::path& root) {
  for (const auto& entry : fsys::directory_iterator(root / "mail")) {
    const std::string name = entry.path().filename().string();
    if (name == "FILEFIX.PND" || name == "FILEFIX.PNN" || name.starts_with(".")) continue;
    ASSERT_TRUE(name.ends_with(".msg")) << name;
    EXPECT_TRUE(ReadStoredMessage(entry.path()).ended) << name;
  }
  const std::string subscriptions = ReadFile(root / "prog/SUBSCRIB.TXT");
  EXPECT_TRUE(subscriptions.ends_with("\r\n")) << subscriptions;
}

TEST(FileRobotCrashTest, KilledAtEveryWriteEachRequestIsCarriedOutOnce) {
  if (std::system("strace -f -qq -o /dev/null true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "strace is missing or may not trace here";
  }
  const char* strideText = std::getenv("QUORV_KILL_STRIDE");
  const int stride = strideText != nullptr ? std::max(1, std::atoi(strideText)) : 1;
  const char* asan = std::getenv("ASAN_OPTIONS");
  ScopedEnv noLeakCheck("ASAN_OPTIONS",
                        std::string(asan != nullptr ? asan : "") + ":detect_leaks=0");
  ScopedTempDir dir;
  const fsys::path base = dir / "base";
  const fsys::path run = dir / "run";
  // The configuration names the tree of the runs, which each run starts from a copy of base.
  MakeTree(run);
  fsys::copy(run, base, fsys::copy_options::recursive);
  const fsys::path trace = dir / "writes.txt";
  ASSERT_EQ(0, WaitForExit(StartToss(
                   run, {"strace", "-f", "-qq", "-o", trace.string(), "-e", "trace=write"})));
  const Outcome expected = OutcomeOf(run);
  ASSERT_EQ(4u, expected.answers.size());  // the stranger gets none
  ASSERT_EQ(5u, expected.requests.size());
  for (const auto& [name, attributes] : expected.requests) EXPECT_EQ(0x0005, attributes) << name;
  EXPECT_EQ((std::vector<std::string>{"NEWS 1:234/58 1:234/59"}), expected.subscriptions);
  EXPECT_EQ((std::multiset<std::string>{"1:234/58", "1:234/59"}), expected.sentTo);
  int writes = 0;
  const std::string traced = ReadFile(trace);
  for (size_t at = traced.find("write("); at != std::string::npos;
       at = traced.find("write(", at + 1)) {
    ++writes;
  }
  ASSERT_GT(writes, 20);

  for (int n = 1; n <= writes && !::testing::Test::HasFailure(); n += stride) {
    SCOPED_TRACE("killed at write " + std::to_string(n) + " of " + std::to_string(writes));
    fsys::remove_all(run);
    fsys::copy(base, run, fsys::copy_options::recursive);
    ASSERT_EQ(128 + SIGKILL,
              WaitForExit(
                  StartToss(run, {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=write",
                                  "-e", "inject=write:signal=SIGKILL:when=" + std::to_string(n)})));
    ExpectNothingHalfWritten(run);
    ASSERT_EQ(0, WaitForExit(StartToss(run)));
    ExpectNothingHalfWritten(run);
    EXPECT_FALSE(Exists(run / "mail/FILEFIX.PND"));
    EXPECT_EQ(expected, OutcomeOf(run));
  }
}

}  // namespace
}  // namespace quorv::test
