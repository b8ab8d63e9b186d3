// Received input made to hurt: TICs of garbage, NUL bytes, huge lines, names that a shell would
// run, Replaces values that point outside the area, a FILE_ID.DIZ of 100 MB, an archiver that
// prints escape sequences. Each case is tossed by the real binary into an area with a downlink;
// every case must end the run normally, run nothing, change nothing outside the tree, keep every
// received file, and let no control byte reach the console or the log.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"

namespace quorv::test {
namespace {

namespace fsys = std::filesystem;

std::string Tic(const std::vector<std::string>& lines) { return CrLf(lines); }

// A TIC of the area UTIL for `file`; the lines of `more` come first, so that a Desc among them
// is the one read (the first line of a keyword wins).
std::vector<std::string> Usual(const std::string& file, std::vector<std::string> more = {}) {
  std::vector<std::string> lines = {"Area UTIL",    "Origin 1:1/1", "From 1:1/1",
                                    "File " + file, "Desc A file",  "Pw PW"};
  lines.insert(lines.begin(), more.begin(), more.end());
  return lines;
}

std::string Garbage(size_t size) {
  std::mt19937 random(12);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

struct Case {
  const char* name;
  std::string tic;    // the TIC's bytes
  std::string file;   // the received file it announces (made as a small ZIP archive), or empty
  const char* where;  // where that file must be after the run: "util", "in" or "bad"
  const char* logged = nullptr;  // a text the log must hold, when there is one to hold
};

class HostileInputTest : public ::testing::Test {
 protected:
  HostileInputTest() : root_(dir_.str()) {
    for (const char* sub : {"in", "prog", "util", "bad", "mail", "outside", "bin", "src"})
      fsys::create_directories(dir_ / sub);
    WriteFile(dir_ / "outside/keep.txt", "keep");
    // The archiver paints the screen and sets the terminal's title before it does its work.
    WriteFile(
        dir_ / "bin/unzip",
        "#!/bin/sh\nprintf '\\033[2J\\033]0;owned\\007\\033[31mred\\r\\n'\nexec unzip \"$@\"\n");
    chmod((dir_ / "bin/unzip").c_str(), 0755);
    WriteFile(dir_ / "QUORV.CFG",
              CrLf({"ADDRESS 1:2/3", "TICDIR " + root_ + "/in", "QUORV " + root_ + "/prog",
                    "MAILDIR " + root_ + "/mail", "BADDIR " + root_ + "/bad",
                    "ZIP " + root_ + "/bin/unzip -o -j -C !1! !2!", "AREA UTIL", "SENDTO 1:2/4",
                    "PATH " + root_ + "/util", "PASSWORD pw"}));
    WriteFile(dir_ / "util/FILES.LST", CrLf({"OLD.ZIP            3 01-01-95 Kept"}));
    WriteFile(dir_ / "util/OLD.ZIP", "old");
  }

  // A real ZIP archive with a FILE_ID.DIZ of `diz`.
  std::string Archive(const std::string& diz) {
    WriteFile(dir_ / "src/FILE_ID.DIZ", diz);
    RunResult zipped = quorv::test::Run(
        "/usr/bin/zip", {"-q", "-j", root_ + "/src/A.ZIP", "FILE_ID.DIZ"}, dir_ / "src");
    EXPECT_EQ(0, zipped.status) << zipped.output;
    std::string bytes = ReadFile(dir_ / "src/A.ZIP");
    fsys::remove(dir_ / "src/A.ZIP");
    return bytes;
  }

  ScopedTempDir dir_;
  std::string root_;
};

TEST_F(HostileInputTest, NothingRunsNothingOutsideChangesNothingIsLost) {
  if (!Exists("/usr/bin/zip") || !Exists("/usr/bin/unzip")) GTEST_SKIP() << "zip is missing";
  const std::string archive = Archive("A useful tool\r\nfor the test\r\n");
  std::string bigDiz;
  {
    std::string line(79, 'b');
    line += "\r\n";
    while (bigDiz.size() < (100u << 20)) bigDiz += line;
  }
  const std::string bomb = Archive(bigDiz);
  bigDiz.clear();

  std::vector<std::string> lines250 = Usual("L250.ZIP");
  while (lines250.size() < 250) lines250.push_back("Seenby 1:1/" + std::to_string(lines250.size()));
  std::vector<std::string> lines3000 = Usual("L3000.ZIP");
  while (lines3000.size() < 3000) {
    lines3000.push_back("Seenby 1:1/" + std::to_string(lines3000.size()));
  }

  const std::vector<Case> kCases = {
      {"garbage", Garbage(4096), "", ""},
      {"garbage after a good start", Tic(Usual("GARB.ZIP")) + Garbage(2000), "GARB.ZIP", "util"},
      {"NUL bytes in the description", Tic(Usual("NUL1.ZIP", {std::string("Desc a\0b\0c", 10)})),
       "NUL1.ZIP", "util"},
      {"a NUL byte in the name", Tic(Usual(std::string("NUL2.ZIP\0.TIC", 13))), "NUL2.ZIP", "in",
       "Unsafe file name in ticfile"},
      {"a line past the TIC limit", Tic(Usual("MEGA.ZIP", {"Desc " + std::string(2 << 20, 'm')})),
       "MEGA.ZIP", "in", "is larger than 64000 bytes"},
      {"a line of 60000 bytes", Tic(Usual("LONG.ZIP", {"Ldesc " + std::string(60000, 'l')})),
       "LONG.ZIP", "util"},
      {"250 lines", Tic(lines250), "L250.ZIP", "util"},
      {"3000 lines", Tic(lines3000), "L3000.ZIP", "util"},
      // The value ends at a semicolon, as every keyword's does: the TIC announces "A", an orphan,
      // and the file it did not name stays where it was received.
      {"a semicolon", Tic(Usual("A;B.ZIP")), "A;B.ZIP", "in", "Moved orphan"},
      // A shell would run these; ${IFS} is its blank.
      {"a command substitution", Tic(Usual("$(touch${IFS}PWNED).ZIP")), "$(touch${IFS}PWNED).ZIP",
       "util"},
      {"back quotes", Tic(Usual("`touch${IFS}PWNED`.ZIP")), "`touch${IFS}PWNED`.ZIP", "util"},
      {"a command substitution with a blank", Tic(Usual("$(touch PWNED).ZIP")),
       "$(touch PWNED).ZIP", "in", "Unsafe file name in ticfile"},
      {"an apostrophe", Tic(Usual("QU'OTE.ZIP")), "QU'OTE.ZIP", "util"},
      // Names a mailer, the file list or a DOS downlink cannot carry stay where they were received.
      {"quotes", Tic(Usual("Q'U\"OTE.ZIP")), "Q'U\"OTE.ZIP", "in", "Unsafe file name in ticfile"},
      {"a blank", Tic(Usual("BL ANK.ZIP")), "BL ANK.ZIP", "in", "Unsafe file name in ticfile"},
      {"an escape sequence", Tic(Usual("E\x1b[2J.ZIP")), "E\x1b[2J.ZIP", "in",
       "Unsafe file name in ticfile"},
      {"a path out of the inbound", Tic(Usual("../outside/keep.txt")), "", ""},
      {"Replaces out of the area", Tic(Usual("R1.ZIP", {"Replaces ../outside/keep.txt"})), "R1.ZIP",
       "util", "Ignoring unsafe Replaces value"},
      {"Replaces an absolute path",
       Tic(Usual("R2.ZIP", {"Replaces " + root_ + "/outside/keep.txt"})), "R2.ZIP", "util",
       "Ignoring unsafe Replaces value"},
      {"Replaces the file list", Tic(Usual("R3.ZIP", {"Replaces files.lst"})), "R3.ZIP", "util",
       "Ignoring unsafe Replaces value"},
      {"Replaces with backslashes", Tic(Usual("R4.ZIP", {"Replaces ..\\outside\\keep.txt"})),
       "R4.ZIP", "util", "Ignoring unsafe Replaces value"},
      {"Replaces with a control byte", Tic(Usual("R5.ZIP", {"Replaces OLD\x07.ZIP"})), "R5.ZIP",
       "util", "Ignoring unsafe Replaces value"},
      {"a description of 255 bytes without a blank",
       Tic(Usual("WORD.ZIP", {"Desc " + std::string(255, 'w')})), "WORD.ZIP", "util"},
      {"a FILE_ID.DIZ of 100 MB", Tic(Usual("BOMB.ZIP")), "BOMB.ZIP", "util"},
  };
  int n = 0;
  for (const Case& c : kCases) {
    const std::string ticName = "H" + std::to_string(++n) + ".TIC";
    WriteFile(dir_ / "in" / ticName, c.tic);
    if (!c.file.empty()) {
      // A file name this host cannot hold (a NUL byte) is received under its part before the NUL.
      const std::string stored = c.file.substr(0, c.file.find('\0'));
      WriteFile(dir_ / "in" / stored, c.file == "BOMB.ZIP" ? bomb : archive);
    }
  }
  QuorvRun run = RunQuorv(dir_.path());
  EXPECT_EQ(0, run.status);

  // The archiver ran (its text is shown), and its escape sequences were shown as glyphs.
  bool archiverShown = false;
  for (const std::string& line : run.console) {
    archiverShown = archiverShown || line.find("red") != std::string::npos;
    EXPECT_EQ(std::string::npos, line.find('\x1b')) << line;
    EXPECT_EQ(std::string::npos, line.find('\x07')) << line;
  }
  EXPECT_TRUE(archiverShown);
  std::string log;
  for (const std::string& line : run.log) {
    log += line + "\n";
    EXPECT_EQ(std::string::npos, line.find('\x1b')) << line;
  }
  EXPECT_EQ("keep", ReadFile(dir_ / "outside/keep.txt"));
  EXPECT_EQ("old", ReadFile(dir_ / "util/OLD.ZIP"));
  for (const auto& entry : fsys::recursive_directory_iterator(dir_.path())) {
    EXPECT_NE("PWNED", entry.path().filename().string()) << entry.path();
  }
  EXPECT_FALSE(Exists(fsys::current_path() / "PWNED"));
  EXPECT_LE(fsys::file_size(dir_ / "prog/WORK/FILE_ID.DIZ"), 1u << 20);

  const std::string list = ReadFile(dir_ / "util/FILES.LST");
  EXPECT_EQ(0u, list.find("OLD.ZIP"));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.logged != nullptr) {
      EXPECT_NE(std::string::npos, log.find(c.logged));
    }
    if (c.file.empty()) continue;
    const std::string stored = c.file.substr(0, c.file.find('\0'));
    EXPECT_TRUE(Exists(dir_ / c.where / stored)) << c.where;
    if (std::string(c.where) == "util") {
      // The list holds the name upper-cased in its field of 12.
      std::string listed = stored.substr(0, 12);
      for (char& ch : listed) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
      EXPECT_NE(std::string::npos, list.find(listed));
      bool sent = false;
      for (const auto& entry : fsys::directory_iterator(dir_ / "prog/TICS")) {
        sent =
            sent || ReadFile(entry.path()).find("\r\nFile " + stored + "\r\n") != std::string::npos;
      }
      EXPECT_TRUE(sent);
    }
  }
  for (const std::string& line : SplitCrLf(list)) EXPECT_LE(line.size(), 255u) << line;
}

}  // namespace
}  // namespace quorv::test
