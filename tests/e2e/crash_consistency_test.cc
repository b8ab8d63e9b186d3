// A toss killed with SIGKILL at random moments and run again: after every kill no received file is
// lost, and after the run to the end every placed file is listed once and sent to each of its
// downlinks once, with FILES.LST, DOWNLINK.DAT, the outbound TICs and the messages each whole.
//
// The moments come from a seeded generator; the seed is printed, and QUORV_CRASH_SEED repeats a
// run. QUORV_CRASH_KILLS sets the number of kills (at least 200 by default; the sanitizer build's
// test script asks for fewer, its runs being slower).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_util.h"

extern char** environ;

namespace quorv::test {
namespace {

namespace fsys = std::filesystem;

struct Received {
  std::string tic;
  std::string area;  // the configured tag, or NOPE (unknown)
  std::string file;  // empty for an orphan
  std::vector<std::string> more;
};

// Area directory (empty: TICS, a pass-through area) and downlinks of each configured area.
struct Area {
  std::string dir;
  std::vector<std::string> downlinks;
};
const std::map<std::string, Area> kAreas = {
    {"A1", {"a1", {"1:234/57", "1:234/58"}}},
    {"A2", {"a2", {"1:234/59"}}},
    {"A3", {"a3", {}}},
    {"PT", {"", {"1:234/57"}}},
};

std::vector<Received> Inbound() {
  std::vector<Received> in;
  auto add = [&](const std::string& prefix, int count, const std::string& area) {
    for (int i = 0; i < count; ++i) {
      std::string name = prefix;
      name += std::to_string(10 + i);
      in.push_back({name + ".TIC", area, name + ".ZIP", {}});
    }
  };
  add("X", 12, "A1");
  add("Y", 8, "A2");
  add("Z", 6, "A3");
  add("P", 4, "PT");
  in.push_back({"NEW2.TIC", "A2", "NEW2.ZIP", {"Replaces OLD2.ZIP"}});
  in.push_back({"SAME.TIC", "A3", "SAME.ZIP", {"Replaces SAME.ZIP"}});
  in.push_back({"ORPH.TIC", "A1", "", {}});
  in.push_back({"BADPW.TIC", "A1", "BADPW.ZIP", {"Pw wrong"}});
  in.push_back({"UNK.TIC", "NOPE", "UNK.ZIP", {}});
  return in;
}

// Two received files of one name in two areas differ.
std::string Contents(const Received& r) { return "the received " + r.file + " of " + r.area; }

std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// The directory and name that end `path` ("a1/X10.ZIP", "TICS/QV057001.TIC"): two files of one
// name in two areas are two files.
std::string DirAndName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t before = slash == 0 || slash == std::string::npos
                            ? std::string::npos
                            : path.find_last_of('/', slash - 1);
  return before == std::string::npos ? path : path.substr(before + 1);
}

class CrashConsistencyTest : public ::testing::Test {
 protected:
  void MakeTree(const fsys::path& root) {
    const std::string r = root.string();
    for (const char* sub : {"in", "prog", "bad", "mail", "outb", "a1", "a2", "a3", "new"})
      fsys::create_directories(root / sub);
    std::vector<std::string> cfg = {"ADDRESS 1:234/1",      "TICDIR " + r + "/in",
                                    "QUORV " + r + "/prog", "MAILDIR " + r + "/mail",
                                    "BADDIR " + r + "/bad", "OVERWRITE"};
    if (flow_) cfg.push_back("OUTBOUND " + r + "/outb");
    for (const auto& [tag, area] : kAreas) {
      cfg.push_back("AREA " + tag);
      std::string sendTo;
      for (const std::string& d : area.downlinks) sendTo += (sendTo.empty() ? "" : " ") + d;
      if (!sendTo.empty()) cfg.push_back("SENDTO " + sendTo);
      cfg.push_back(area.dir.empty() ? "PASSTHRU" : "PATH " + r + "/" + area.dir);
      cfg.push_back("PASSWORD pw");
    }
    WriteFile(root / "QUORV.CFG", CrLf(cfg));
    // What the areas held before: a file to be replaced by another, one replaced by itself.
    WriteFile(root / "a2/OLD2.ZIP", "old");
    WriteFile(root / "a3/SAME.ZIP", "old");
    WriteFile(root / "a2/FILES.LST", CrLf({"OLD2.ZIP             3  01-01-95  The old one"}));
    WriteFile(root / "a3/FILES.LST", CrLf({"SAME.ZIP             3  01-01-95  The old one"}));
    WriteInbound(root);
  }

  // The TICs of inbound_ and their files, in the inbound directory.
  void WriteInbound(const fsys::path& root) {
    for (const Received& r2 : inbound_) {
      std::vector<std::string> lines = {"Area " + r2.area, "Origin 1:1/1", "From 1:1/1",
                                        "File " + (r2.file.empty() ? "GONE.ZIP" : r2.file),
                                        "Desc The file " + r2.file};
      bool password = false;
      for (const std::string& line : r2.more) {
        lines.push_back(line);
        password = password || line.starts_with("Pw");
      }
      if (!password) lines.push_back("Pw PW");
      WriteFile(root / "in" / r2.tic, CrLf(lines));
      if (!r2.file.empty()) WriteFile(root / "in" / r2.file, Contents(r2));
    }
  }

  // Whether inbound_ holds the TIC `tic`.
  bool Tosses(const std::string& tic) const {
    return std::any_of(inbound_.begin(), inbound_.end(),
                       [&](const Received& r) { return r.tic == tic; });
  }

  // Where `file` of `r` is now, or empty when nowhere: its area (or TICS), BADDIR, or the
  // inbound directory together with its TIC.
  std::string WhereIs(const fsys::path& root, const Received& r) {
    const std::string want = Contents(r);
    auto holds = [&](const fsys::path& p) { return Exists(p) && ReadFile(p) == want; };
    auto area = kAreas.find(r.area);
    if (area != kAreas.end()) {
      fsys::path placed =
          area->second.dir.empty() ? root / "prog/TICS" / r.file : root / area->second.dir / r.file;
      if (holds(placed)) return "area";
    }
    if (holds(root / "in" / r.file) && Exists(root / "in" / r.tic)) return "in";
    for (const auto& entry : fsys::directory_iterator(root / "bad")) {
      if (entry.path().filename().string().starts_with(r.file) && holds(entry.path())) return "bad";
    }
    return {};
  }

  // The state a peer or the BBS could read at any moment: nothing torn.
  void ExpectNothingHalfWritten(const fsys::path& root) {
    for (const auto& entry : fsys::directory_iterator(root / "mail")) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(".")) continue;  // unnamed work in progress, never read by a mailer
      ASSERT_TRUE(std::regex_match(name, std::regex(R"(\d+\.msg)"))) << name;
      ExpectWholeMessage(entry.path());
    }
    for (const auto& entry : fsys::directory_iterator(root / "outb")) {
      const std::string name = entry.path().filename().string();
      if (name.ends_with(".bsy")) continue;
      const std::string text = ReadFile(entry.path());
      EXPECT_TRUE(text.empty() || text.ends_with("\r\n")) << name;
      for (const std::string& line : SplitCrLf(text)) {
        EXPECT_TRUE(line.starts_with("/") || line.starts_with("^/")) << name << ": " << line;
      }
    }
    if (Exists(root / "prog/TICS")) {
      for (const auto& entry : fsys::directory_iterator(root / "prog/TICS")) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("QV")) continue;
        std::vector<std::string> lines = SplitCrLf(ReadFile(entry.path()));
        ASSERT_FALSE(lines.empty()) << name;
        // A whole TIC ends with the Seenby line of its area's last downlink; a hatched one with
        // that of this system after it.
        auto area = kAreas.find(lines[0].substr(std::string("Area ").size()));
        ASSERT_NE(kAreas.end(), area) << name;
        ASSERT_FALSE(area->second.downlinks.empty()) << name;
        if (lines.back() == "Seenby 1:234/1" && lines.size() >= 2) lines.pop_back();
        EXPECT_EQ("Seenby " + area->second.downlinks.back(), lines.back()) << name;
      }
    }
    for (const char* dir : {"a1", "a2", "a3"}) {
      if (!Exists(root / dir / "FILES.LST")) continue;
      const std::string list = ReadFile(root / dir / "FILES.LST");
      EXPECT_TRUE(list.empty() || list.ends_with("\r\n")) << dir;
      for (const std::string& line : SplitCrLf(list)) {
        if (line.empty() || line[0] == ' ') continue;
        EXPECT_TRUE(
            std::regex_search(line, std::regex(R"(^[A-Z0-9]+\.ZIP +\d+ +\d\d-\d\d-\d\d +)")))
            << dir << ": " << line;
      }
    }
    if (Exists(root / "prog/DOWNLINK.DAT")) {
      const std::string data = ReadFile(root / "prog/DOWNLINK.DAT");
      EXPECT_EQ(0u, data.size() % 258);
      for (size_t at = 0; at + 258 <= data.size(); at += 258) {
        std::string address = data.substr(at + 1, static_cast<unsigned char>(data[at]));
        EXPECT_TRUE(std::regex_match(address, std::regex(R"(1:234/5[789])"))) << address;
      }
    }
  }

  // After a run to the end: everything done once.
  void ExpectAllDoneOnce(const fsys::path& root, int trial) {
    SCOPED_TRACE(trial);
    std::map<std::string, int> listed;
    for (const char* dir : {"a1", "a2", "a3"}) {
      for (const std::string& line : SplitCrLf(ReadFile(root / dir / "FILES.LST"))) {
        if (!line.empty() && line[0] != ' ') ++listed[line.substr(0, line.find(' '))];
      }
    }
    // (destination, area and file) -> outbound TICs; (destination, attached directory and name)
    // -> messages.
    std::map<std::pair<std::string, std::string>, int> tics;
    std::map<std::pair<std::string, std::string>, int> attaches;
    for (const auto& entry : fsys::directory_iterator(root / "prog/TICS")) {
      const std::string name = entry.path().filename().string();
      if (!name.starts_with("QV")) continue;
      std::string to;
      std::string file;
      std::string area;
      for (const std::string& line : SplitCrLf(ReadFile(entry.path()))) {
        if (line.starts_with("To ")) to = line.substr(3);
        if (line.starts_with("File ")) file = line.substr(5);
        if (line.starts_with("Area ")) area = line.substr(5);
      }
      ++tics[{to, area + " " + file}];
    }
    for (const auto& entry : fsys::directory_iterator(root / "mail")) {
      if (entry.path().filename().string().starts_with(".")) continue;
      StoredMessage m = ReadStoredMessage(entry.path());
      ++attaches[{m.to.substr(0, m.to.rfind('.')), DirAndName(m.subject)}];
    }
    // With OUTBOUND, a flow file's line (or one waiting in the pending file) is the attach.
    const std::map<std::string, std::string> kFlowNames = {
        {"00ea0039", "1:234/57"}, {"00ea003a", "1:234/58"}, {"00ea003b", "1:234/59"}};
    for (const auto& entry : fsys::directory_iterator(root / "outb")) {
      const std::string name = entry.path().filename().string();
      if (name.ends_with(".bsy")) continue;
      for (const std::string& line : SplitCrLf(ReadFile(entry.path()))) {
        ++attaches[{kFlowNames.at(name.substr(0, 8)), DirAndName(line)}];
      }
    }
    std::string waitingFor;
    bool flowPathNext = false;
    for (const std::string& line : SplitCrLf(ReadFile(root / "prog/OUTBOUND.PND"))) {
      if (flowPathNext) {
        flowPathNext = false;
      } else if (!line.starts_with("/") && !line.starts_with("^")) {
        waitingFor = line;
        flowPathNext = true;
      } else {
        ++attaches[{waitingFor, DirAndName(line)}];
      }
    }
    for (const Received& r : inbound_) {
      if (r.file.empty()) {
        EXPECT_TRUE(Exists(root / "bad" / r.tic)) << r.tic;
        continue;
      }
      auto area = kAreas.find(r.area);
      if (area == kAreas.end() || r.file == "BADPW.ZIP") {
        EXPECT_EQ(area == kAreas.end() ? "bad" : "in", WhereIs(root, r)) << r.file;
        continue;
      }
      EXPECT_EQ("area", WhereIs(root, r)) << r.file;
      EXPECT_FALSE(Exists(root / "in" / r.tic)) << r.tic;
      if (!area->second.dir.empty()) {
        EXPECT_EQ(1, listed[r.file]) << r.file;
      }
      const std::string placed =
          (area->second.dir.empty() ? "TICS" : area->second.dir) + "/" + r.file;
      for (const std::string& d : area->second.downlinks) {
        EXPECT_EQ(1, (tics[{d, r.area + " " + r.file}])) << r.file << " to " << d;
        EXPECT_EQ(1, (attaches[{d, placed}])) << r.file << " to " << d;
      }
    }
    // Each outbound TIC goes with exactly one message that carries it.
    for (const auto& entry : fsys::directory_iterator(root / "prog/TICS")) {
      const std::string name = entry.path().filename().string();
      if (!name.starts_with("QV")) continue;
      int carried = 0;
      for (const auto& [key, count] : attaches) carried += key.second == "TICS/" + name ? count : 0;
      EXPECT_EQ(1, carried) << name;
    }
    EXPECT_NE(Tosses("NEW2.TIC"), Exists(root / "a2/OLD2.ZIP"));
    EXPECT_EQ(Tosses("NEW2.TIC") ? 0 : 1, listed["OLD2.ZIP"]);
    EXPECT_EQ(1, listed["SAME.ZIP"]);
    EXPECT_FALSE(Exists(root / "prog/QUORV.JNL"));
    for (const std::string& line : SplitCrLf(ReadFile(root / "QUORV.LOG"))) {
      EXPECT_EQ(std::string::npos, line.find("Unfinished")) << line;
    }
  }

  ScopedTempDir dir_;
  bool flow_ = false;  // OUTBOUND (flow files) instead of netmail file attaches
  std::vector<Received> inbound_ = Inbound();
};

TEST_F(CrashConsistencyTest, KilledAtRandomMomentsNothingIsLostAndAllIsDoneOnce) {
  const char* seedText = std::getenv("QUORV_CRASH_SEED");
  const char* killsText = std::getenv("QUORV_CRASH_KILLS");
  const uint32_t seed = seedText != nullptr
                            ? static_cast<uint32_t>(std::strtoul(seedText, nullptr, 10))
                            : std::random_device()();
  const int kills = killsText != nullptr ? std::atoi(killsText) : 200;
  std::printf("crash consistency: seed %u (QUORV_CRASH_SEED=%u repeats it), %d kills\n", seed, seed,
              kills);
  std::mt19937 random(seed);
  // A busy flag left by a killed run is not waited for.
  ScopedEnv busyWait("QUORV_BUSY_WAIT", "0");

  // How long an undisturbed toss takes: the kills fall anywhere from its start to past its end.
  // The shortest of three, so that a moment of load from the tests beside it does not stretch
  // every trial.
  const fsys::path run = dir_ / "run";
  auto whole = std::chrono::microseconds::max();
  for (int k = 0; k < 3; ++k) {
    fsys::remove_all(run);
    MakeTree(run);
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(0, WaitForExit(StartToss(run)));
    whole = std::min(whole, std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now() - start));
    ExpectAllDoneOnce(run, -1);
  }
  std::uniform_int_distribution<int64_t> moment(0, whole.count() * 11 / 10);

  int killed = 0;
  int lost = 0;
  int trial = 0;
  int resumed = 0;    // trials whose kill fell inside a file's work
  int flagsLeft = 0;  // busy flags a kill left behind
  const std::vector<Received>& inbound = inbound_;
  while (killed < kills && !HasFatalFailure()) {
    ++trial;
    // Every other trial sends through flow files.
    flow_ = trial % 2 == 0;
    fsys::remove_all(run);
    MakeTree(run);
    // Every third trial is killed twice before it is let run to the end.
    for (int k = 0; k < (trial % 3 == 0 ? 2 : 1); ++k) {
      pid_t pid = StartToss(run);
      ASSERT_GT(pid, 0);
      std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
      kill(pid, SIGKILL);
      if (WaitForExit(pid) == 128 + SIGKILL) ++killed;
      for (const Received& r : inbound) {
        if (r.file.empty() || !WhereIs(run, r).empty()) continue;
        ++lost;
        ADD_FAILURE() << "trial " << trial << ": " << r.file << " lost";
      }
      ExpectNothingHalfWritten(run);
    }
    ASSERT_EQ(0, WaitForExit(StartToss(run))) << "trial " << trial;
    ExpectNothingHalfWritten(run);
    ExpectAllDoneOnce(run, trial);
    resumed +=
        ReadFile(run / "QUORV.LOG").find("left unfinished by a stopped run") != std::string::npos;
  }
  std::printf(
      "crash consistency: %d trials, %d kills, %d files lost, %d runs resumed a file, %d busy "
      "flags left\n",
      trial, killed, lost, resumed, flagsLeft);
  EXPECT_EQ(0, lost);
}

// The files of `root` that an older send still waiting holds: its outbound TICs and file in TICS,
// its messages, its flow files; by path below `root`.
std::map<std::string, std::string> WaitingSends(const fsys::path& root) {
  std::map<std::string, std::string> files;
  for (const char* dir : {"prog/TICS", "mail", "outb"}) {
    for (const auto& entry : fsys::directory_iterator(root / dir)) {
      files[fsys::relative(entry.path(), root).string()] = ReadFile(entry.path());
    }
  }
  return files;
}

// The run killed at every write call of a small toss in turn: strace stops it with SIGKILL as its
// Nth write begins, for N from 1 to the number of writes of an undisturbed run, each time on a
// fresh copy of one tree, and the run after it goes to the end. The toss holds a file of a long
// name (placed over last week's copy, listed in FILES.LST, which it replaces) for two downlinks
// and another file for a third, while an older TIC of another file of the same long name, a
// pass-through file, still waits for one of those downlinks: the look-alike that a resumed send
// must never take for its own. Netmail first, then flow files. QUORV_KILL_STRIDE kills at every
// Nth write only (the sanitizer build's test script asks for every third).
TEST_F(CrashConsistencyTest, KilledAtEveryWriteNothingIsLostAndAllIsDoneOnce) {
  if (std::system("strace -f -qq -o /dev/null true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "strace is missing or may not trace here";
  }
  const char* strideText = std::getenv("QUORV_KILL_STRIDE");
  const int stride = strideText != nullptr ? std::max(1, std::atoi(strideText)) : 1;
  ScopedEnv busyWait("QUORV_BUSY_WAIT", "0");
  // The leak check at the end of a sanitizer build's run traces the process itself, which it
  // cannot do under strace.
  const char* asan = std::getenv("ASAN_OPTIONS");
  ScopedEnv noLeakCheck("ASAN_OPTIONS",
                        std::string(asan != nullptr ? asan : "") + ":detect_leaks=0");
  const Received lookAlike = {"OLDWEEK.TIC", "PT", "WEEKLYNODELIST.ZIP", {}};
  const std::vector<Received> toss = {{"WEEKLY.TIC", "A1", "WEEKLYNODELIST.ZIP", {}},
                                      {"X10.TIC", "A2", "X10.ZIP", {}}};
  const fsys::path run = dir_ / "run";
  const fsys::path base = dir_ / "base";
  const auto start = std::chrono::steady_clock::now();
  int points = 0;
  int resumed = 0;
  std::string counts;
  for (bool flow : {false, true}) {
    SCOPED_TRACE(flow ? "flow files" : "netmail");
    flow_ = flow;
    fsys::remove_all(run);
    fsys::remove_all(base);
    inbound_ = {lookAlike};
    MakeTree(run);
    WriteFile(run / "a1/WEEKLYNODELIST.ZIP", "last week's");
    WriteFile(run / "a1/FILES.LST", CrLf({"WEEKLYNODELIST.ZIP      11  01-01-95  Last week's"}));
    ASSERT_EQ(0, WaitForExit(StartToss(run)));
    inbound_ = toss;
    WriteInbound(run);
    const std::map<std::string, std::string> waiting = WaitingSends(run);
    ASSERT_EQ(1u, waiting.count("prog/TICS/WEEKLYNODELIST.ZIP"));
    fsys::copy(run, base, fsys::copy_options::recursive);
    // The look-alike stays as it was: its TIC and file, and its messages or flow lines.
    auto expectLookAlikeWaiting = [&] {
      for (const auto& [path, bytes] : waiting) {
        ASSERT_TRUE(Exists(run / path)) << path;
        const std::string now = ReadFile(run / path);
        if (path.starts_with("outb/")) {
          EXPECT_TRUE(now.starts_with(bytes)) << path;  // a flow file is only added to
        } else {
          EXPECT_EQ(bytes, now) << path;
        }
      }
    };

    const fsys::path trace = dir_ / "writes.txt";
    ASSERT_EQ(0, WaitForExit(StartToss(
                     run, {"strace", "-f", "-qq", "-o", trace.string(), "-e", "trace=write"})));
    ExpectAllDoneOnce(run, 0);
    expectLookAlikeWaiting();
    int writes = 0;
    const std::string traced = ReadFile(trace);
    for (size_t at = traced.find("write("); at != std::string::npos;
         at = traced.find("write(", at + 1)) {
      ++writes;
    }
    ASSERT_GT(writes, 20);
    counts += (counts.empty() ? "" : ", ") + std::to_string(writes) + (flow ? " (flow)" : "");

    for (int n = 1; n <= writes && !HasFailure(); n += stride) {
      SCOPED_TRACE("killed at write " + std::to_string(n));
      ++points;
      fsys::remove_all(run);
      fsys::copy(base, run, fsys::copy_options::recursive);
      ASSERT_EQ(128 + SIGKILL,
                WaitForExit(StartToss(
                    run, {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=write", "-e",
                          "inject=write:signal=SIGKILL:when=" + std::to_string(n)})));
      for (const Received& r : inbound_) EXPECT_NE("", WhereIs(run, r)) << r.file << " lost";
      ExpectNothingHalfWritten(run);
      ASSERT_EQ(0, WaitForExit(StartToss(run)));
      ExpectNothingHalfWritten(run);
      ExpectAllDoneOnce(run, n);
      expectLookAlikeWaiting();
      // In one place only: the inbound holds neither file any more.
      for (const Received& r : inbound_) EXPECT_FALSE(Exists(run / "in" / r.file)) << r.file;
      resumed +=
          ReadFile(run / "QUORV.LOG").find("left unfinished by a stopped run") != std::string::npos;
    }
  }
  std::printf(
      "every write: %s writes, %d kill points (stride %d), %d runs resumed a file, %.1f s\n",
      counts.c_str(), points, stride, resumed,
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// The moment of a kill that random delays hit least often, set up by hand: X10.ZIP placed and
// listed (its record not yet saying so), its outbound TIC and file attach to 1:234/57 written but
// not the TIC's message, and nothing yet for 1:234/58.
TEST_F(CrashConsistencyTest, AFileStoppedBetweenItsMessagesIsFinishedOnce) {
  const fsys::path run = dir_ / "run";
  MakeTree(run);
  ASSERT_EQ(0, WaitForExit(StartToss(run)));
  WriteFile(run / "in/X10.TIC", CrLf({"Area A1", "Origin 1:1/1", "From 1:1/1", "File X10.ZIP",
                                      "Desc The file X10.ZIP", "Pw PW"}));
  std::string ticTo57;
  std::string ticTo58;
  for (const auto& entry : fsys::directory_iterator(run / "prog/TICS")) {
    const std::string text = ReadFile(entry.path());
    if (text.find("\r\nFile X10.ZIP\r\n") == std::string::npos) continue;
    const bool to58 = text.find("\r\nTo 1:234/58\r\n") != std::string::npos;
    (to58 ? ticTo58 : ticTo57) = entry.path().filename().string();
    if (to58) fsys::remove(entry.path());
  }
  ASSERT_FALSE(ticTo57.empty());
  ASSERT_FALSE(ticTo58.empty());
  std::string fileMessageTo57;
  for (const auto& entry : fsys::directory_iterator(run / "mail")) {
    StoredMessage m = ReadStoredMessage(entry.path());
    const std::string attached = FileNameOf(m.subject);
    if (attached == ticTo57 || attached == ticTo58 ||
        (m.to == "1:234/58.0" && attached == "X10.ZIP")) {
      fsys::remove(entry.path());
    } else if (m.to == "1:234/57.0" && attached == "X10.ZIP") {
      fileMessageTo57 = entry.path().stem().string();
    }
  }
  ASSERT_FALSE(fileMessageTo57.empty());
  const std::string tic57 = (run / "prog/TICS" / ticTo57).string();
  WriteFile(run / "prog/QUORV.JNL",
            CrLf({"TIC X10.TIC", "AREA A1", "FILE X10.ZIP", "SIZE 20", "NEW", "PLACED",
                  "SENDING 1:234/57 " + fileMessageTo57 + " " + tic57, "WROTE 1:234/57 " + tic57}));
  ASSERT_EQ(0, WaitForExit(StartToss(run)));
  ExpectAllDoneOnce(run, 0);
  EXPECT_NE(std::string::npos, ReadFile(run / "QUORV.LOG")
                                   .find("Resuming X10.ZIP of X10.TIC, left unfinished by a "
                                         "stopped run"));
}

// The same with flow files: X10.ZIP's TIC to 1:234/58 noted as written but its lines not yet in
// the flow file, and its lines to 1:234/57 written but not noted as sent.
TEST_F(CrashConsistencyTest, AFileStoppedBeforeItsFlowLinesIsFinishedOnce) {
  flow_ = true;
  const fsys::path run = dir_ / "run";
  MakeTree(run);
  ASSERT_EQ(0, WaitForExit(StartToss(run)));
  std::string ticTo57;
  std::string ticTo58;
  for (const auto& entry : fsys::directory_iterator(run / "prog/TICS")) {
    const std::string text = ReadFile(entry.path());
    if (text.find("\r\nFile X10.ZIP\r\n") == std::string::npos) continue;
    const bool to58 = text.find("\r\nTo 1:234/58\r\n") != std::string::npos;
    (to58 ? ticTo58 : ticTo57) = entry.path().filename().string();
  }
  ASSERT_FALSE(ticTo57.empty());
  ASSERT_FALSE(ticTo58.empty());
  std::vector<std::string> kept;
  for (const std::string& line : SplitCrLf(ReadFile(run / "outb/00ea003a.flo"))) {
    if (!line.ends_with("/X10.ZIP") && !line.ends_with("/" + ticTo58)) kept.push_back(line);
  }
  WriteFile(run / "outb/00ea003a.flo", CrLf(kept));
  WriteFile(run / "in/X10.TIC", CrLf({"Area A1", "Origin 1:1/1", "From 1:1/1", "File X10.ZIP",
                                      "Desc The file X10.ZIP", "Pw PW"}));
  WriteFile(run / "prog/QUORV.JNL",
            CrLf({"TIC X10.TIC", "AREA A1", "FILE X10.ZIP", "SIZE 20", "NEW", "PLACED", "LISTED",
                  "SENDING 1:234/57 0 " + (run / "prog/TICS" / ticTo57).string(),
                  "WROTE 1:234/57 " + (run / "prog/TICS" / ticTo57).string(),
                  "SENDING 1:234/58 0 " + (run / "prog/TICS" / ticTo58).string(),
                  "WROTE 1:234/58 " + (run / "prog/TICS" / ticTo58).string()}));
  ASSERT_EQ(0, WaitForExit(StartToss(run)));
  ExpectAllDoneOnce(run, 0);
}

// A record left by an earlier version: "SENDING 1:234/57" without the names the send was to take.
// An older TIC of X10.ZIP of another area, waiting for 1:234/57, cannot be told from one that the
// stopped run wrote: X10.ZIP is sent to 1:234/57 again, logged, and the older TIC left alone.
TEST_F(CrashConsistencyTest, ARecordOfAnEarlierVersionSendsAgainAndTakesNoLookAlike) {
  const fsys::path run = dir_ / "run";
  inbound_ = {{"X10.TIC", "A1", "X10.ZIP", {}}};
  MakeTree(run);
  ASSERT_EQ(0, WaitForExit(StartToss(run)));
  // What was sent to 1:234/57 is taken back: the stopped run had made none of it.
  auto sendsTo57 = [&](const fsys::path& tic) {
    return ReadFile(tic).find("\r\nTo 1:234/57\r\n") != std::string::npos;
  };
  for (const auto& entry : fsys::directory_iterator(run / "prog/TICS")) {
    if (sendsTo57(entry.path())) fsys::remove(entry.path());
  }
  for (const auto& entry : fsys::directory_iterator(run / "mail")) {
    if (ReadStoredMessage(entry.path()).to == "1:234/57.0") fsys::remove(entry.path());
  }
  const std::string older = CrLf({"Area PT", "Origin 1:1/1", "From 1:234/1", "To 1:234/57",
                                  "File X10.ZIP", "Desc Another X10.ZIP", "CRC 0BADF00D", "Pw pw"});
  WriteFile(run / "prog/TICS/QV057009.TIC", older);
  WriteFile(run / "in/X10.TIC", CrLf({"Area A1", "Origin 1:1/1", "From 1:1/1", "File X10.ZIP",
                                      "Desc The file X10.ZIP", "Pw PW"}));
  WriteFile(run / "prog/QUORV.JNL",
            CrLf({"TIC X10.TIC", "AREA A1", "FILE X10.ZIP",
                  "SIZE " + std::to_string(Contents(inbound_[0]).size()), "NEW", "PLACED", "LISTED",
                  "SENDING 1:234/58", "SENT 1:234/58", "SENDING 1:234/57"}));
  ASSERT_EQ(0, WaitForExit(StartToss(run)));
  EXPECT_EQ(older, ReadFile(run / "prog/TICS/QV057009.TIC"));
  std::string sent;
  for (const auto& entry : fsys::directory_iterator(run / "prog/TICS")) {
    const std::string name = entry.path().filename().string();
    if (name != "QV057009.TIC" && sendsTo57(entry.path())) {
      EXPECT_TRUE(sent.empty()) << name;
      sent = name;
    }
  }
  ASSERT_FALSE(sent.empty());
  EXPECT_TRUE(ReadFile(run / "prog/TICS" / sent).starts_with("Area A1\r\n"));
  std::map<std::string, int> attached;  // by directory and name, to 1:234/57
  for (const auto& entry : fsys::directory_iterator(run / "mail")) {
    const StoredMessage m = ReadStoredMessage(entry.path());
    if (m.to == "1:234/57.0") ++attached[DirAndName(m.subject)];
  }
  EXPECT_EQ((std::map<std::string, int>{{"a1/X10.ZIP", 1}, {"TICS/" + sent, 1}}), attached);
  EXPECT_NE(
      std::string::npos,
      ReadFile(run / "QUORV.LOG")
          .find("Sending X10.ZIP to 1:234/57 again: the record of the stopped run names no TIC"));
  EXPECT_FALSE(Exists(run / "in/X10.TIC"));
  EXPECT_FALSE(Exists(run / "prog/QUORV.JNL"));
}

// Two runs on one tree at once, a toss and a hatch or two tosses: the run lock makes them take
// turns, so nothing is lost and no TIC or message of one is written over by the other.
TEST_F(CrashConsistencyTest, TwoRunsAtOnceTakeTurnsAndOverwriteNothing) {
  const fsys::path run = dir_ / "run";
  const std::vector<std::string> wait = {"QUORV_LOCK_WAIT=60"};
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    fsys::remove_all(run);
    MakeTree(run);
    WriteFile(run / "new/HATCHED.ZIP", "hatched");
    const bool withHatch = round % 2 == 0;
    auto toss = [&] { return RunQuorv(run, {}, {}, wait); };
    auto hatch = [&] {
      return RunQuorv(run, {"HATCH"},
                      (run / "new/HATCHED.ZIP").string() + "\nA2\nyA hatched file\nMe\n\n", wait);
    };
    std::future<QuorvRun> one = std::async(std::launch::async, toss);
    std::future<QuorvRun> two =
        std::async(std::launch::async, [&] { return withHatch ? hatch() : toss(); });
    EXPECT_EQ(0, one.get().status);
    EXPECT_EQ(0, two.get().status);
    ExpectNothingHalfWritten(run);
    ExpectAllDoneOnce(run, round);
    if (withHatch) {
      int hatched = 0;
      for (const auto& entry : fsys::directory_iterator(run / "prog/TICS")) {
        hatched += ReadFile(entry.path()).find("\r\nFile HATCHED.ZIP\r\n") != std::string::npos;
      }
      EXPECT_EQ(1, hatched);
    }
  }
}

}  // namespace
}  // namespace quorv::test
