// Two systems in a chain, both the real binary: a hub tosses what its uplink sent and forwards it,
// and its downlink, in a tree of its own, tosses what the hub wrote, as its mailer would have
// delivered it. What one writes the other must read as it was meant: descriptions stay text, the
// Pw and Replaces lines are the real ones, and a big echo's Seenby lines travel whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"

namespace quorv::test {
namespace {

namespace fsys = std::filesystem;

std::string TrimmedRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

class TicChainTest : public ::testing::Test {
 protected:
  TicChainTest() : root_(dir_.str()) {
    for (const char* sub : {"hub/in", "hub/prog", "hub/mail", "hub/files", "down/in", "down/prog",
                            "down/mail", "down/files", "src"}) {
      fsys::create_directories(dir_ / sub);
    }
    WriteFile(
        dir_ / "hub/QUORV.CFG",
        CrLf({"ADDRESS 1:234/1", "TICDIR " + root_ + "/hub/in", "QUORV " + root_ + "/hub/prog",
              "MAILDIR " + root_ + "/hub/mail", "ZIP /usr/bin/unzip -o -j -C !1! !2!", "AREA UTILS",
              "SENDTO 1:234/57", "PATH " + root_ + "/hub/files", "PASSWORD utilpw",
              "NODE 1:234/57 HOLD downpw"}));
    WriteFile(
        dir_ / "down/QUORV.CFG",
        CrLf({"ADDRESS 1:234/57", "TICDIR " + root_ + "/down/in", "QUORV " + root_ + "/down/prog",
              "MAILDIR " + root_ + "/down/mail", "ZIP /usr/bin/unzip -o -j -C !1! !2!",
              "AREA UTILS", "PATH " + root_ + "/down/files", "PASSWORD downpw"}));
    // What both systems' areas held before: the file a description names, and the one that the
    // new file really replaces.
    for (const char* system : {"hub", "down"}) {
      const fsys::path files = dir_ / system / "files";
      WriteFile(files / "VICTIM.ZIP", "victim");
      WriteFile(files / "OLD.ZIP", "old");
      WriteFile(files / "FILES.LST", CrLf({"VICTIM.ZIP           6  01-01-95  Kept",
                                           "OLD.ZIP              3  01-01-95  Replaced"}));
    }
  }

  // A real ZIP archive in the hub's inbound carrying a FILE_ID.DIZ of `diz`.
  void Archive(const std::string& name, const std::vector<std::string>& diz) {
    WriteFile(dir_ / "src/FILE_ID.DIZ", CrLf(diz));
    RunResult zip = test::Run(
        "/usr/bin/zip", {"-X", "-j", "-q", root_ + "/hub/in/" + name, root_ + "/src/FILE_ID.DIZ"},
        dir_ / "src");
    ASSERT_EQ(0, zip.status) << zip.output;
  }

  void Received(const std::string& ticName, std::vector<std::string> lines) {
    lines.insert(lines.begin(), {"Area UTILS", "From 1:1/1", "Origin 1:1/1"});
    WriteFile(dir_ / "hub/in" / ticName, CrLf(lines));
  }

  QuorvRun Toss(const std::string& system) {
    QuorvRun run = RunQuorv(dir_ / system);
    EXPECT_EQ(0, run.status) << ::testing::PrintToString(run.console);
    return run;
  }

  // The hub's outbound TICs and the files they send, into the downlink's inbound, as the mailer
  // would deliver them; the TICs' lines, in the order they were written.
  std::vector<std::vector<std::string>> Deliver() {
    std::vector<std::vector<std::string>> tics;
    std::vector<fsys::path> paths;
    for (const auto& entry : fsys::directory_iterator(dir_ / "hub/prog/TICS")) {
      if (entry.path().extension() == ".TIC") paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    for (const fsys::path& path : paths) {
      std::vector<std::string> lines = SplitCrLf(ReadFile(path));
      for (const std::string& line : lines) {
        if (line.starts_with("File ")) {
          const std::string name = line.substr(5);
          fsys::copy_file(dir_ / "hub/files" / name, dir_ / "down/in" / name);
        }
      }
      fsys::copy_file(path, dir_ / "down/in" / path.filename());
      tics.push_back(lines);
    }
    return tics;
  }

  bool Listed(const std::string& system, const std::string& name) {
    for (const std::string& line : SplitCrLf(ReadFile(dir_ / system / "files/FILES.LST"))) {
      if (line.starts_with(name + " ")) return true;
    }
    return false;
  }

  ScopedTempDir dir_;
  std::string root_;
};

// Anyone who uploads to a BBS upstream writes the FILE_ID.DIZ, and the uploader of TOOL.ZIP
// mentions another file and a password manager in it. Neither system deletes VICTIM.ZIP or refuses
// the file for a password: only the real Replaces and Pw lines act, and the real Replaces is sent
// on, so both systems replace OLD.ZIP.
TEST_F(TicChainTest, DescriptionsStayTextAndTheRealReplacesTravels) {
  if (!Exists("/usr/bin/zip") || !Exists("/usr/bin/unzip")) GTEST_SKIP() << "zip/unzip missing";
  Archive("TOOL.ZIP", {"A PW manager for DOS", "This release replaces VICTIM.ZIP"});
  Received("TOOL.TIC", {"File TOOL.ZIP", "Desc A tool", "Replaces OLD.ZIP", "Pw utilpw"});
  // A TIC's own descriptions, before its Pw line, are text as well.
  WriteFile(dir_ / "hub/in/NOTE.TXT", "a note");
  Received("NOTE.TIC", {"File NOTE.TXT", "Desc This one replaces VICTIM.ZIP",
                        "LDesc A PW manager for DOS", "Pw utilpw"});
  Toss("hub");
  for (const char* name : {"TOOL.ZIP", "NOTE.TXT", "VICTIM.ZIP"}) {
    EXPECT_TRUE(Exists(dir_ / "hub/files" / name)) << name;
    EXPECT_TRUE(Listed("hub", name)) << name;
  }
  EXPECT_FALSE(Exists(dir_ / "hub/files/OLD.ZIP"));

  std::vector<std::vector<std::string>> tics = Deliver();
  ASSERT_EQ(2u, tics.size());
  // NOTE.TIC came first in the inbound. The keyword lines first, with the Replaces line read
  // from the inbound TIC; the description after them.
  const std::vector<std::string>& note = tics[0];
  std::vector<std::string> tool;
  for (const std::string& line : tics[1]) tool.push_back(TrimmedRight(line));
  ASSERT_GE(tool.size(), 10u) << ::testing::PrintToString(tool);
  ASSERT_GE(tool.size(), 11u) << ::testing::PrintToString(tool);
  EXPECT_EQ((std::vector<std::string>{"Area UTILS", "Origin 1:1/1", "From 1:234/1", "To 1:234/57",
                                      "Replaces OLD.ZIP", "File TOOL.ZIP", "Size 176", "Pw DOWNPW",
                                      "Desc A tool", "LDesc A PW manager for DOS",
                                      "LDesc This release replaces VICTIM.ZIP"}),
            std::vector<std::string>(tool.begin(), tool.begin() + 11));
  ASSERT_GE(note.size(), 7u);
  EXPECT_EQ("File NOTE.TXT", note[4]);  // no Replaces line of its own
  EXPECT_EQ("Size 6", note[5]);
  EXPECT_EQ("Pw DOWNPW", note[6]);

  QuorvRun down = Toss("down");
  for (const char* name : {"TOOL.ZIP", "NOTE.TXT", "VICTIM.ZIP"}) {
    EXPECT_TRUE(Exists(dir_ / "down/files" / name)) << name;
    EXPECT_TRUE(Listed("down", name)) << name;
  }
  EXPECT_FALSE(Exists(dir_ / "down/files/OLD.ZIP"));
  EXPECT_FALSE(Listed("down", "OLD.ZIP"));
  EXPECT_TRUE(fsys::is_empty(dir_ / "down/in"));
  for (const std::string& line : down.log) EXPECT_EQ(std::string::npos, line.find("Passwords in"));
}

// A big echo's TIC carries hundreds of Seenby lines: it is tossed, and sent on with every one.
TEST_F(TicChainTest, ATicOfThreeHundredSeenbyLinesIsTossedAndSentOnWithThem) {
  std::vector<std::string> lines = {"File BIG.ZIP", "Desc A big echo's file", "Pw utilpw",
                                    "Path 1:1/1 802000000 x"};
  std::vector<std::string> seenbys;
  for (int n = 1; n <= 300; ++n) seenbys.push_back("Seenby 1:" + std::to_string(n) + "/1");
  lines.insert(lines.end(), seenbys.begin(), seenbys.end());
  WriteFile(dir_ / "hub/in/BIG.ZIP", "big");
  Received("BIG.TIC", lines);
  QuorvRun hub = Toss("hub");
  EXPECT_TRUE(Exists(dir_ / "hub/files/BIG.ZIP"));
  EXPECT_TRUE(Listed("hub", "BIG.ZIP"));
  EXPECT_FALSE(Exists(dir_ / "hub/in/BIG.TIC"));
  EXPECT_FALSE(Contains(hub.console, "Error reading TIC file BIG.TIC - too many lines!"));

  std::vector<std::vector<std::string>> tics = Deliver();
  ASSERT_EQ(1u, tics.size());
  std::vector<std::string> forwarded;
  for (const std::string& line : tics[0]) {
    if (line.starts_with("Seenby ")) forwarded.push_back(line);
  }
  seenbys.push_back("Seenby 1:234/57");
  EXPECT_EQ(seenbys, forwarded);

  // The downlink reads the longer TIC as well.
  Toss("down");
  EXPECT_TRUE(Exists(dir_ / "down/files/BIG.ZIP"));
  EXPECT_TRUE(fsys::is_empty(dir_ / "down/in"));
}

}  // namespace
}  // namespace quorv::test
