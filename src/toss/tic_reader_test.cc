#include "toss/tic_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "fixed_clock.h"
#include "log/log_file.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "scripted_keys.h"
#include "test_util.h"

namespace quorv {
namespace {

class TicReaderTest : public ::testing::Test {
 protected:
  TicReaderTest() : cwd_(dir_.path()) {
    settings_.ticDir = (dir_ / "in").string() + "/";
    std::filesystem::create_directories(dir_ / "in");
  }

  TicReadStatus Parse(const std::vector<std::string>& lines) {
    tic_.Clear();
    lines_.lines = lines;
    return ParseTic(log_, lines_, tic_, "TEST.TIC");
  }

  void WriteInbound(const std::string& name, const std::string& bytes) {
    test::WriteFile(dir_ / "in" / name, bytes);
  }

  std::vector<std::string> LogLines() {
    log_.CloseLog();
    return test::SplitCrLf(test::ReadFile(dir_ / "QUORV.LOG"));
  }

  test::ScopedTempDir dir_;
  test::ScopedCurrentDir cwd_;
  FixedClock clock_{LocalTime{1995, 6, 5, 1, 9, 5, 3}};
  Settings settings_;
  LogFile log_{clock_};
  TicRecord tic_;
  TicLines lines_;
};

TEST_F(TicReaderTest, ParseFindsKeywordsAnywhereAndTheFirstLineWins) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    TicReadStatus status;
    const char* area;
    const char* desc;
    const char* file;
    const char* password;
    const char* replaces;
  };
  const std::vector<std::string> kRest = {"File foo.zip", "From 2:250/1"};
  auto with = [&](std::vector<std::string> lines) {
    lines.insert(lines.end(), kRest.begin(), kRest.end());
    return lines;
  };
  const Case kCases[] = {
      {"area comment and case", with({"AREA  nodediff ; comment", "Desc A file"}),
       TicReadStatus::kRead, "NODEDIFF", "A file", "foo.zip", "", ""},
      {"area description line passed over",
       with({"Area UTIL", "AreaDesc Utilities desc here", "Desc The real one"}),
       TicReadStatus::kRead, "UTIL", "The real one", "foo.zip", "", ""},
      {"area description line and no Desc", with({"Area UTIL", "AreaDesc Utilities desc x"}),
       TicReadStatus::kKeywordMissing, "UTIL", "", "", "", ""},
      {"semicolon ends the value", with({"Area UTIL", "Desc This is a test; really"}),
       TicReadStatus::kRead, "UTIL", "This is a test", "foo.zip", "", ""},
      {"LDesc before Desc wins", with({"Area UTIL", "LDesc Long text", "Desc Short"}),
       TicReadStatus::kRead, "UTIL", "Long text", "foo.zip", "", ""},
      {"file case kept, replaces and pw upper-cased",
       with({"area util", "desc x", "Replaces old.zip", "Pw secret"}), TicReadStatus::kRead, "UTIL",
       "x", "foo.zip", "SECRET", "OLD.ZIP"},
      // Pw and Replaces come only from a line they begin: a description mentioning them is text.
      {"a description mentioning replaces",
       with({"Area UTIL", "Desc This release replaces VICTIM.ZIP", "Replaces OLD.ZIP"}),
       TicReadStatus::kRead, "UTIL", "This release replaces VICTIM.ZIP", "foo.zip", "", "OLD.ZIP"},
      {"a description mentioning replaces, no Replaces line",
       with({"Area UTIL", "LDesc It replaces VICTIM.ZIP", "Desc x", "Log replaces: none"}),
       TicReadStatus::kRead, "UTIL", "It replaces VICTIM.ZIP", "foo.zip", "", ""},
      {"a description mentioning a pw",
       with({"Area UTIL", "Desc A PW manager for DOS", "LDesc pw x", "Pw secret"}),
       TicReadStatus::kRead, "UTIL", "A PW manager for DOS", "foo.zip", "SECRET", ""},
      {"a description mentioning a pw, no Pw line",
       with({"Area UTIL", "Desc A PW manager for DOS", "Author Pw Smith x"}), TicReadStatus::kRead,
       "UTIL", "A PW manager for DOS", "foo.zip", "", ""},
      {"Pw and Replaces indented, in any case",
       with({"Area UTIL", "Desc x", "  pW\tsecret ; note", "\tREPLACES  old.zip"}),
       TicReadStatus::kRead, "UTIL", "x", "foo.zip", "SECRET", "OLD.ZIP"},
      {"a longer first word is another keyword",
       with({"Area UTIL", "Desc x", "Pwd secret", "ReplacesAll old.zip", "Pw real"}),
       TicReadStatus::kRead, "UTIL", "x", "foo.zip", "REAL", ""},
      {"Pw without a value is not found", with({"Area UTIL", "Desc x", "Pw"}), TicReadStatus::kRead,
       "UTIL", "x", "foo.zip", "", ""},
      {"keywords indented",
       {"  Area UTIL", "\tDesc x", "   File a.zip", " From 1:1/1"},
       TicReadStatus::kRead,
       "UTIL",
       "x",
       "a.zip",
       "",
       ""},
      {"no From",
       {"Area UTIL", "Desc x", "File foo.zip"},
       TicReadStatus::kKeywordMissing,
       "UTIL",
       "x",
       "foo.zip",
       "",
       ""},
      {"no Area",
       {"Desc x", "File foo.zip", "From 1:1/1"},
       TicReadStatus::kKeywordMissing,
       "",
       "",
       "",
       "",
       ""},
      {"no File",
       {"Area UTIL", "Desc x", "From 1:1/1"},
       TicReadStatus::kKeywordMissing,
       "UTIL",
       "x",
       "",
       "",
       ""},
      {"empty file", {}, TicReadStatus::kKeywordMissing, "", "", "", "", ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.status, Parse(c.lines)) << c.name;
    EXPECT_EQ(c.area, tic_.area) << c.name;
    EXPECT_EQ(c.desc, tic_.description.desc) << c.name;
    EXPECT_EQ(c.desc, tic_.description.descLines[0]) << c.name;
    EXPECT_EQ(c.file, tic_.file) << c.name;
    EXPECT_EQ(c.password, tic_.password) << c.name;
    EXPECT_EQ(c.replaces, tic_.replaces) << c.name;
  }
}

TEST_F(TicReaderTest, UnsafeFileFailsTheReadAndUnsafeReplacesIsDroppedWithALogEntry) {
  log_.OpenLog();
  EXPECT_EQ(TicReadStatus::kUnsafeFileName,
            Parse({"Area UTIL", "Desc x", "File ../../etc/passwd", "From 1:1/1"}));
  EXPECT_EQ("", tic_.file);
  EXPECT_EQ(TicReadStatus::kUnsafeFileName,
            Parse({"Area UTIL", "Desc x", "File OTHER.TIC", "From 1:1/1"}));
  EXPECT_EQ(TicReadStatus::kUnsafeFileName, Parse({"Area UTIL", "Desc x", "File ", "From 1"}));
  // A name no mailer, file list or DOS downlink can carry: crashmail would send BL and ANK.ZIP.
  EXPECT_EQ(TicReadStatus::kUnsafeFileName,
            Parse({"Area UTIL", "Desc x", "File BL ANK.ZIP", "From 1:1/1"}));
  EXPECT_EQ(TicReadStatus::kRead,
            Parse({"Area UTIL", "Desc x", "File nodelist_2026_357.txt", "From 1:1/1"}));

  EXPECT_EQ(TicReadStatus::kRead,
            Parse({"Area UTIL", "Desc x", "File a.zip", "From 1:1/1", "Replaces ..\\CONFIG.SYS"}));
  EXPECT_EQ("", tic_.replaces);
  EXPECT_EQ(TicReadStatus::kRead,
            Parse({"Area UTIL", "Desc x", "File a.zip", "From 1:1/1", "Replaces files.lst"}));
  EXPECT_EQ("", tic_.replaces);
  EXPECT_EQ(TicReadStatus::kRead,
            Parse({"Area UTIL", "Desc x", "File a.zip", "From 1:1/1", "Replaces OLD FILE.ZIP"}));
  EXPECT_EQ("", tic_.replaces);
  EXPECT_EQ(TicReadStatus::kRead,
            Parse({"Area UTIL", "Desc x", "File a.zip", "From 1:1/1", "Replaces"}));
  std::vector<std::string> log = LogLines();
  ASSERT_EQ(3u, log.size());
  EXPECT_EQ("! 09:05:03  Ignoring unsafe Replaces value in ticfile TEST.TIC", log[0]);
  EXPECT_EQ(log[0], log[1]);
  EXPECT_EQ(log[0], log[2]);
}

// A big echo's TIC has hundreds of Seenby lines: within the byte bound every line is kept.
TEST_F(TicReaderTest, LoadKeepsEveryLineCutToItsLength) {
  std::vector<std::string> lines = {std::string(300, 'x')};
  for (int n = 1; n <= 3000; ++n) lines.push_back("Seenby 1:1/" + std::to_string(n));
  WriteInbound("FULL.TIC", test::CrLf(lines));
  ASSERT_EQ(TicReadStatus::kRead, LoadTicLines(settings_, lines_, "FULL.TIC"));
  ASSERT_EQ(3001, lines_.count());
  EXPECT_EQ(std::string(255, 'x'), lines_.Line(1));
  EXPECT_EQ("Seenby 1:1/1", lines_.Line(2));
  EXPECT_EQ("Seenby 1:1/3000", lines_.Line(3001));

  // A line longer than a block of the read, its CR the block's last byte and its LF the next
  // block's first: one line, cut to its length, and no empty line after it.
  WriteInbound("SPLIT.TIC", std::string(8191, 'y') + "\r\nArea Z\r\n");
  ASSERT_EQ(TicReadStatus::kRead, LoadTicLines(settings_, lines_, "SPLIT.TIC"));
  EXPECT_EQ((std::vector<std::string>{std::string(255, 'y'), "Area Z"}), lines_.lines);

  // As many empty lines as the bound holds bytes.
  WriteInbound("EMPTY.TIC", std::string(kMaxTicBytes, '\n'));
  ASSERT_EQ(TicReadStatus::kRead, LoadTicLines(settings_, lines_, "EMPTY.TIC"));
  EXPECT_EQ(kMaxTicBytes, lines_.count());

  EXPECT_EQ(TicReadStatus::kUnableToOpen, LoadTicLines(settings_, lines_, "MISSING.TIC"));
}

TEST_F(TicReaderTest, LoadReadsAnyLineEndUpToCtrlZAndTakesAbsoluteNamesAsGiven) {
  test::WriteFile(dir_ / "elsewhere" / "X.TIC",
                  "Area A\nDesc B\rFile C\r\nFrom D\x1A"
                  "Pw E\r\n");
  ASSERT_EQ(TicReadStatus::kRead,
            LoadTicLines(settings_, lines_, (dir_ / "elsewhere" / "X.TIC").string()));
  EXPECT_EQ((std::vector<std::string>{"Area A", "Desc B", "File C", "From D"}), lines_.lines);
}

// The host allows a TIC named "C:X.TIC" in the inbound; it is that file, not X.TIC of drive C.
TEST_F(TicReaderTest, ATicFoundInTheInboundIsReadFromThere) {
  test::WriteFile(dir_ / "root/X.TIC", test::CrLf({"Area ROOT", "Desc x", "File R", "From 1"}));
  WriteInbound("C:X.TIC", test::CrLf({"Area INBOUND", "Desc x", "File I", "From 1"}));
  test::ScopedEnv drive("QUORV_DRIVE_C", (dir_ / "root").string());
  ASSERT_EQ(TicReadStatus::kRead, ReadTic(settings_, log_, lines_, tic_, "C:X.TIC", "C:X.TIC"));
  EXPECT_EQ("INBOUND", tic_.area);
}

TEST_F(TicReaderTest, ReadFindsTheFileWithoutRegardToCaseAndTakesItsSize) {
  WriteInbound("foo.zip", std::string(1234, 'z'));
  WriteInbound("ONE.TIC", test::CrLf({"Area UTIL", "Desc x", "File FOO.ZIP", "From 1:1/1"}));
  WriteInbound("TWO.TIC", test::CrLf({"Area UTIL", "Desc x", "File gone.zip", "From 1:1/1"}));
  // A name with a wildcard, which could borrow the size of another file that it matches as a
  // pattern (0OO.ZIP comes first in the directory), is no name a TIC may give.
  WriteInbound("0oo.zip", std::string(10, 'z'));
  WriteInbound("?oo.zip", std::string(20, 'z'));
  WriteInbound("THREE.TIC", test::CrLf({"Area UTIL", "Desc x", "File ?oo.zip", "From 1:1/1"}));

  tic_.Clear();
  ASSERT_EQ(TicReadStatus::kRead, ReadTic(settings_, log_, lines_, tic_, "ONE.TIC"));
  EXPECT_FALSE(tic_.orphan);
  EXPECT_EQ(1234, tic_.size);
  EXPECT_EQ("FOO.ZIP", tic_.file);

  tic_.Clear();
  ASSERT_EQ(TicReadStatus::kRead, ReadTic(settings_, log_, lines_, tic_, "two.tic"));
  EXPECT_TRUE(tic_.orphan);
  EXPECT_EQ(0, tic_.size);

  tic_.Clear();
  EXPECT_EQ(TicReadStatus::kUnsafeFileName, ReadTic(settings_, log_, lines_, tic_, "THREE.TIC"));
  EXPECT_EQ(0, tic_.size);
}

// The size is that of the entry the name resolves to, the one that is then moved, taken when the
// TIC is read: of BAR.ZIP and bar.zip the one the TIC spells, and a file that grew since the run
// began at its size now.
TEST_F(TicReaderTest, TheSizeIsThatOfTheResolvedFileAsItIsNow) {
  WriteInbound("BAR.ZIP", std::string(100, 'b'));
  WriteInbound("bar.zip", std::string(5, 'b'));
  WriteInbound("BAR.TIC", test::CrLf({"Area UTIL", "Desc x", "File bar.zip", "From 1:1/1"}));
  tic_.Clear();
  ASSERT_EQ(TicReadStatus::kRead, ReadTic(settings_, log_, lines_, tic_, "BAR.TIC"));
  EXPECT_EQ(5, tic_.size);

  // Sizes beyond 32 bits stay whole (a sparse file takes no room).
  std::filesystem::resize_file(dir_ / "in" / "bar.zip", 3LL << 30);
  tic_.Clear();
  ASSERT_EQ(TicReadStatus::kRead, ReadTic(settings_, log_, lines_, tic_, "BAR.TIC"));
  EXPECT_EQ(3LL << 30, tic_.size);
}

// Opened for the work that follows, the file answers as a look at it would: whatever stands under
// its name, it is there or not with the same size, and only a plain file is held open (a pipe
// without a writer does not hold the read up).
TEST_F(TicReaderTest, TheFileOpenedForItsWorkIsThereAsALookFindsIt) {
  WriteInbound("plain.zip", std::string(7, 'p'));
  std::filesystem::create_directory(dir_ / "in" / "dir.zip");
  std::filesystem::create_symlink(dir_ / "in" / "plain.zip", dir_ / "in" / "link.zip");
  std::filesystem::create_symlink(dir_ / "in" / "gone.zip", dir_ / "in" / "dangling.zip");
  ASSERT_EQ(0, mkfifo((dir_ / "in" / "pipe.zip").c_str(), 0644));
  struct Case {
    const char* file;
    bool orphan;
    int64_t size;
    bool open;
  };
  const Case kCases[] = {
      {"PLAIN.ZIP", false, 7, true},    {"link.zip", false, 7, true},
      {"dir.zip", false, 0, false},     {"pipe.zip", false, 0, false},
      {"dangling.zip", true, 0, false}, {"missing.zip", true, 0, false},
  };
  for (const Case& c : kCases) {
    WriteInbound("A.TIC",
                 test::CrLf({"Area UTIL", "Desc x", std::string("File ") + c.file, "From 1:1/1"}));
    for (bool opening : {false, true}) {
      fs::File received;
      tic_.Clear();
      ASSERT_EQ(TicReadStatus::kRead,
                ReadTic(settings_, log_, lines_, tic_, "A.TIC", {}, opening ? &received : nullptr))
          << c.file;
      EXPECT_EQ(c.orphan, tic_.orphan) << c.file << opening;
      EXPECT_EQ(c.size, tic_.size) << c.file << opening;
      EXPECT_EQ(c.open && opening, received.isOpen()) << c.file << opening;
    }
  }
}

TEST_F(TicReaderTest, AFileLargerThanTheTicBlockIsNotRead) {
  std::string tic = test::CrLf({"Area UTIL", "Desc x", "File FOO.ZIP", "From 1:1/1"});
  WriteInbound("FIT.TIC", tic + std::string(kMaxTicBytes - static_cast<int64_t>(tic.size()), ' '));
  WriteInbound("BIG.TIC",
               tic + std::string(kMaxTicBytes - static_cast<int64_t>(tic.size()) + 1, ' '));
  tic_.Clear();
  EXPECT_EQ(TicReadStatus::kRead, ReadTic(settings_, log_, lines_, tic_, "FIT.TIC"));
  tic_.Clear();
  EXPECT_EQ(TicReadStatus::kTooLarge, ReadTic(settings_, log_, lines_, tic_, "BIG.TIC"));
  EXPECT_EQ(0, lines_.count());
}

TEST_F(TicReaderTest, AFileThatCannotBeLoadedCarriesTheErrorName) {
  tic_.Clear();
  tic_.orphan = true;
  EXPECT_EQ(TicReadStatus::kUnableToOpen, ReadTic(settings_, log_, lines_, tic_, "NONE.TIC"));
  EXPECT_EQ("ERROR!!!", tic_.file);
  EXPECT_EQ("ERROR!! ERROR!!!", tic_.description.descLines[0]);
  EXPECT_EQ(1, tic_.description.descLineCount);
  EXPECT_FALSE(tic_.orphan);
  EXPECT_EQ("", tic_.area);
}

}  // namespace
}  // namespace quorv
