/*
 * Checks the exact bytes QUORV.LOG receives: header, entries, placed-file pairs, statistics and
 * masked control bytes. The fixture gives each test its own current directory and a fixed clock,
 * so stamps can be compared literally. A test opens the log, writes, closes it and then reads the
 * file back; one leaves it unopened to show that no file is made.
 */
#include "log/log_file.h"

#include <gtest/gtest.h>

#include "fixed_clock.h"
#include "test_util.h"

namespace quorv {
namespace {

class LogFileTest : public ::testing::Test {
 protected:
  // The fields run year, month, day, weekday, hour, minute, second: Monday 5 June 1995, 09:05:03.
  LogFileTest() : cwd_(dir_.path()), clock_(LocalTime{1995, 6, 5, 1, 9, 5, 3}), log_(clock_) {}

  std::vector<std::string> Lines() { return test::SplitCrLf(test::ReadFile(dir_ / "QUORV.LOG")); }

  // Declaration order counts: cwd_ is built from the path of dir_, and log_ keeps a reference to
  // clock_, so each must come after the member it uses.
  test::ScopedTempDir dir_;
  test::ScopedCurrentDir cwd_;
  FixedClock clock_;
  LogFile log_;
};

TEST_F(LogFileTest, FirstRunHasOneEmptyLineBeforeTheHeaderAndASecondRunTwo) {
  log_.OpenLog();
  log_.WriteRunHeader();
  log_.LogEntry(kMarkFailure, "Something failed");
  log_.CloseLog();
  EXPECT_EQ(test::ReadFile(dir_ / "QUORV.LOG"),
            "\r\n----------  Mon 5 Jun 1995 Quorvex For TriBBS v1.11\r\n"
            "! 09:05:03  Something failed\r\n");

  // Appending writes one empty line and the header writes another, hence the two at indexes 3 and
  // 4, where a new file has just the header's.
  LogFile second(clock_);
  second.OpenLog();
  second.WriteRunHeader();
  second.CloseLog();
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[2], "! 09:05:03  Something failed");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], "----------  Mon 5 Jun 1995 Quorvex For TriBBS v1.11");
}

TEST_F(LogFileTest, PlacedFileEntriesAlignTheSizeAfterTheAreaTag) {
  struct Case {
    const char* tag;
    const char* second;
  };
  // The padding is 14 less the tag length, so ABC gets 11 blanks. At 13 characters one blank is
  // left; longer tags keep that one and push the size to the right.
  const Case kCases[] = {
      {"ABC", "            Area: ABC           Size: 980"},
      {"ABCDEFGHIJKLM", "            Area: ABCDEFGHIJKLM Size: 980"},
      {"ABCDEFGHIJKLMN", "            Area: ABCDEFGHIJKLMN Size: 980"},
      {"ABCDEFGHIJKLMNOPQRST", "            Area: ABCDEFGHIJKLMNOPQRST Size: 980"},
  };
  log_.OpenLog();
  for (const Case& c : kCases) log_.LogMovedFile(c.tag, "TOOL.ZIP", "E:\\FILES\\NEW\\", 980);
  log_.LogReplacedFile("UTIL", "NEW.ZIP", "E:\\FILES\\", "OLD.ZIP", -1);
  log_.LogDeletedOrphan("ABC.TIC", "UTIL", "foo.zip");
  log_.CloseLog();
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 2 * std::size(kCases) + 3);
  for (size_t i = 0; i < std::size(kCases); ++i) {
    EXPECT_EQ(lines[2 * i], "+ 09:05:03  Moved file TOOL.ZIP to E:\\FILES\\NEW") << kCases[i].tag;
    EXPECT_EQ(lines[1 + 2 * i], kCases[i].second) << kCases[i].tag;
  }
  EXPECT_EQ(lines[8], "+ 09:05:03  Replaced E:\\FILES\\OLD.ZIP with NEW.ZIP");
  EXPECT_EQ(lines[9], "            Area: UTIL          Size: -1");
  EXPECT_EQ(lines[10], "- 09:05:03  Deleted orphan ABC.TIC (A=UTIL) (F=foo.zip)");
}

TEST_F(LogFileTest, StatisticsAreRightAlignedAndCutToTheirFields) {
  log_.OpenLog();
  log_.WriteStatistics();
  log_.stats = {0, 1234567, 3, 1};
  log_.WriteStatistics();
  // Six digits meet a field of five, which keeps the leading ones: 123456 is logged as 12345.
  log_.stats = {0, 0, 123456, 0};
  log_.WriteStatistics();
  log_.CloseLog();
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "\xF7 09:05:03  Orphans:        0  Unknown Areas:         0");
  EXPECT_EQ(lines[1], "            Total Files:    0  Total Bytes:           0");
  EXPECT_EQ(lines[2], "\xF7 09:05:03  Orphans:        0  Unknown Areas:         1");
  EXPECT_EQ(lines[3], "            Total Files:    3  Total Bytes:     1234567");
  EXPECT_EQ(lines[5], "            Total Files:12345  Total Bytes:           0");
}

TEST_F(LogFileTest, ControlBytesFromReceivedNamesCannotForgeOrColourEntries) {
  log_.OpenLog();
  log_.LogEntry(kMarkUnknown, "Unknown area - EVIL\r\n* 09:05:03  Forged\x1b[31m\x7F");
  log_.CloseLog();
  // CR and LF each become one question mark, so the entry stays on one line; the escape byte goes
  // too, leaving [31m as plain text.
  EXPECT_EQ(test::ReadFile(dir_ / "QUORV.LOG"),
            "? 09:05:03  Unknown area - EVIL??* 09:05:03  Forged?[31m?\r\n");
}

// Wherever it stands in the entry, a control byte is masked, and the bytes around the control
// range (blank, tilde, and the code page's own characters above 127) are kept.
TEST_F(LogFileTest, EveryControlByteIsMaskedWhereverItStands) {
  log_.OpenLog();
  const std::string kept = " ~\x80\xFF";
  std::string expected;
  for (char control : {'\x00', '\x1F', '\x7F'}) {
    // Twenty bytes make two eight-byte steps of the masking and a tail of four, so moving the
    // control byte through each position reaches both loops.
    for (size_t at = 0; at < 20; ++at) {
      std::string text(20, 'x');
      text.replace(0, kept.size(), kept);
      text[at] = control;
      log_.LogLine(text);
      text[at] = '?';
      expected += text + "\r\n";
    }
  }
  log_.CloseLog();
  EXPECT_EQ(test::ReadFile(dir_ / "QUORV.LOG"), expected);
}

TEST_F(LogFileTest, WritesNothingWhileClosed) {
  log_.LogEntry(kMarkStatus, "lost");
  log_.WriteStatistics();
  log_.CloseLog();
  EXPECT_FALSE(test::Exists(dir_ / "QUORV.LOG"));
}

}  // namespace
}  // namespace quorv
