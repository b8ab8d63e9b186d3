// What a hub that runs unattended relies on, end to end with the real binary in a temporary BBS
// tree: links that sign TICs with their own NODE password (LINKPW), the store of tossed files
// that keeps a file coming back by a second way from being placed and sent round again
// (DUPEDAYS), and the reports of new files that callers read (ANNOUNCE).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"

namespace quorv::test {
namespace {

namespace fsys = std::filesystem;

// A BBS tree with the area UTILS (uplink 2:250/1, downlink 1:234/6) in a temporary folder.
class Tree {
 public:
  Tree() : root_(dir_.str()) {
    for (const char* sub : {"in", "prog", "files", "bad", "mail", "bbs"}) {
      fsys::create_directories(dir_ / sub);
    }
  }

  // `more` are global lines; `areaLines` the lines of the area block after AREA UTILS.
  void Configure(const std::vector<std::string>& more,
                 std::vector<std::string> areaLines = {}) {
    std::vector<std::string> lines = {"ADDRESS 1:234/1@fidonet", "TICDIR " + root_ + "/in",
                                      "QUORV " + root_ + "/prog", "MAILDIR " + root_ + "/mail"};
    lines.insert(lines.end(), more.begin(), more.end());
    if (areaLines.empty()) {
      areaLines = {"UPLINK 2:250/1", "SENDTO 1:234/6", "PATH " + root_ + "/files",
                   "PASSWORD areapw"};
    }
    lines.push_back("AREA UTILS");
    lines.insert(lines.end(), areaLines.begin(), areaLines.end());
    lines.insert(lines.end(), extraAreas_.begin(), extraAreas_.end());
    WriteFile(dir_ / "QUORV.CFG", CrLf(lines));
  }
  // Area blocks after UTILS.
  void AddAreaLines(const std::vector<std::string>& lines) {
    extraAreas_.insert(extraAreas_.end(), lines.begin(), lines.end());
  }
  std::string BadDirLine() const { return "BADDIR " + root_ + "/bad"; }

  // A TIC `name` of `area` announcing `file` (with `contents` in the inbound, unless empty) from
  // 2:250/1 with the area's password, and `more` lines.
  void Receive(const std::string& name, const std::string& file, const std::string& contents,
               const std::vector<std::string>& more = {}, const std::string& area = "UTILS") {
    std::vector<std::string> lines = {"Area " + area, "File " + file, "Desc About " + file,
                                      "From 2:250/1", "Pw AREAPW"};
    lines.insert(lines.end(), more.begin(), more.end());
    WriteFile(dir_ / "in" / name, CrLf(lines));
    if (!contents.empty()) WriteFile(dir_ / "in" / file, contents);
  }

  QuorvRun Toss() {
    QuorvRun run = RunQuorv(dir_.path(), {}, {}, {"TZ=UTC"});
    EXPECT_EQ(0, run.status) << ::testing::PrintToString(run.console);
    run.log = WithoutTimes(LastRun(run.log));
    return run;
  }

  const std::string& root() const { return root_; }
  fsys::path operator/(const std::string& relative) const { return dir_ / relative; }

  std::vector<std::string> Names(const std::string& sub) const {
    std::vector<std::string> names;
    for (const auto& entry : fsys::directory_iterator(dir_ / sub)) {
      if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The outbound TICs waiting in TICS that send `file`.
  int OutboundTicsOf(const std::string& file) const {
    int count = 0;
    for (const std::string& name : Names("prog/TICS")) {
      if (name.size() > 4 && name.substr(name.size() - 4) == ".TIC" &&
          ReadFile(dir_ / "prog/TICS" / name).find("\r\nFile " + file + "\r\n") !=
              std::string::npos) {
        ++count;
      }
    }
    return count;
  }

 private:
  ScopedTempDir dir_;
  std::string root_;
  std::vector<std::string> extraAreas_;
};

bool LogHas(const QuorvRun& run, const std::string& start) {
  return std::any_of(run.log.begin(), run.log.end(),
                     [&](const std::string& line) { return line.rfind(start, 0) == 0; });
}

// A TIC is taken with the area's password, and with LINKPW also with the password of the NODE
// line of the system its From line names; any other password is refused as ever.
TEST(UnattendedHubTest, LinkPasswordSignsTicsOfItsOwnSystemOnly) {
  struct Case {
    std::string name;
    bool linkPw;
    std::string from;
    std::string pw;  // the TIC's Pw value; empty for no Pw line
    bool accepted;
  };
  const Case kCases[] = {
      {"area password, LINKPW on", true, "2:250/1", "AREAPW", true},
      {"link password", true, "2:250/1", "LINKSECRET", true},
      {"link password in lower case", true, "2:250/1", "linksecret", true},
      {"link password, From with point and domain", true, "2:250/1.0@fidonet", "LINKSECRET", true},
      {"link password without LINKPW", false, "2:250/1", "LINKSECRET", false},
      {"another link's password", true, "2:250/1", "OTHERPW", false},
      {"link password from a system without a NODE line", true, "2:250/9", "LINKSECRET", false},
      {"no Pw, NODE line without a password", true, "1:234/7", "", false},
      {"a wrong password", true, "2:250/1", "WRONG", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Tree tree;
    std::vector<std::string> global = {"NODE 2:250/1 HOLD linksecret", "NODE 1:234/6 CRASH otherpw",
                                       "NODE 1:234/7 CRASH"};
    if (c.linkPw) global.insert(global.begin(), "LINKPW");
    tree.Configure(global);
    std::vector<std::string> lines = {"Area UTILS", "File FOO.ZIP", "Desc A tool",
                                      "From " + c.from};
    if (!c.pw.empty()) lines.push_back("Pw " + c.pw);
    WriteFile(tree / "in/0001.TIC", CrLf(lines));
    WriteFile(tree / "in/FOO.ZIP", "the tool");
    QuorvRun run = tree.Toss();
    EXPECT_EQ(c.accepted, Exists(tree / "files/FOO.ZIP"));
    EXPECT_EQ(!c.accepted, Exists(tree / "in/0001.TIC"));
    EXPECT_EQ(c.accepted ? 1 : 0, tree.OutboundTicsOf("FOO.ZIP"));
    EXPECT_EQ(!c.accepted, LogHas(run, "\xAF hh:mm:ss  Passwords in 0001.TIC (A=UTILS)"))
        << ::testing::PrintToString(run.log);
  }
}

}  // namespace
}  // namespace quorv::test
