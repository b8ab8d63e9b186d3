/*
 * Checks the file list code against exact expected text, first the formatted lines alone, then
 * what appends, replaces and look-ups do with a real FILES.LST in a temporary directory. Entry
 * builds every record with one fixed date, so results don't depend on the clock. The fixture makes
 * its starting lists with FileListEntryLines, the function the layout tests pin to literal
 * columns; when those fail, failures in the list tests may only be their echo. A fault hook in the
 * file services stands in for another program's timing and for a failed rename.
 */
#include "describe/file_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/stop.h"
#include "test_util.h"

namespace quorv {
namespace {

// Only the year, month and day reach a list, where they read 06-15-95.
const LocalTime kJune15 = {1995, 6, 15, 4, 12, 0, 0};

// Pads but never cuts: Pad("x", 42) has 42 characters, while a text of 300 stays 300, which is how
// the tests get their overlong lines.
std::string Pad(std::string text, size_t width) {
  text.resize(width < text.size() ? text.size() : width, ' ');
  return text;
}

FileListEntry Entry(const std::string& name, int64_t size, const std::vector<std::string>& desc,
                    const std::string& replaces = "", bool addUpload = false) {
  FileListEntry entry;
  entry.fileName = name;
  entry.size = size;
  // 42 is the 5.x description width; in the 10.0 layout AppendPadded adds the three blanks still
  // missing to 45.
  for (const std::string& line : desc) entry.description.AddLine(Pad(line, 42));  // as shaped
  entry.replaces = replaces;
  entry.addUpload = addUpload;
  entry.date = kJune15;
  return entry;
}

TEST(FileListLinesTest, BothLayoutsToTheByte) {
  FileListEntry tool = Entry("tool.zip", 980, {"A useful tool"});
  EXPECT_EQ(std::vector<std::string>{"TOOL.ZIP    "
                                     "       980"
                                     "  06-15-95  " +
                                     Pad("A useful tool", 42)},
            FileListEntryLines(tool, true));
  EXPECT_EQ(std::vector<std::string>{"TOOL.ZIP    "
                                     "      980"
                                     " 06-15-95 " +
                                     Pad("A useful tool", 45)},
            FileListEntryLines(tool, false));
  // Both layouts fill 76 columns: 12 + 10 + 2 + 8 + 2 + 42 in 5.x and 12 + 9 + 1 + 8 + 1 + 45 in
  // 10.0.
  EXPECT_EQ(76u, FileListEntryLines(tool, true)[0].size());
  EXPECT_EQ(76u, FileListEntryLines(tool, false)[0].size());
}

TEST(FileListLinesTest, ContinuationAndUploaderLines) {
  struct Case {
    bool tribbs5;
    bool addUpload;
    std::vector<std::string> tail;  // the lines after the first
  };
  // The indents equal the columns before the description, 12 + 10 + 2 + 8 + 2 = 34 and 12 + 9 + 1
  // + 8 + 1 = 31, so further lines start right below the first one's text.
  const std::string i34(34, ' '), i31(31, ' ');
  const Case kCases[] = {
      {true, false, {i34 + Pad("second", 42), i34 + Pad("third", 42)}},
      {true,
       true,
       {i34 + Pad("second", 42), i34 + Pad("third", 42), i34 + Pad("Uploaded by Quorv v1.11", 42)}},
      {false, false, {i31 + Pad("second", 45), i31 + Pad("third", 45)}},
      {false,
       true,
       {i31 + Pad("second", 45), i31 + Pad("third", 45), i31 + Pad("Uploaded by Quorv v1.11", 45)}},
  };
  for (const Case& c : kCases) {
    std::vector<std::string> lines = FileListEntryLines(
        Entry("TOOL.ZIP", 980, {"first", "second", "third"}, "", c.addUpload), c.tribbs5);
    // Stops the test on an empty result, for which begin() + 1 below would be undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(c.tail, std::vector<std::string>(lines.begin() + 1, lines.end()))
        << c.tribbs5 << c.addUpload;
    for (const std::string& line : lines) EXPECT_EQ(76u, line.size());
  }
}

// A 16-character name pushes the rest 4 columns right, because the size is still padded to its own
// width. The 11 digits of 12345678901 overrun the 9 columns of 10.0 by two, and the 10 digits of
// 5000000000 just fill the 5.x column. Neither gets an extra blank, since the padding after
// TOOL.ZIP already parts name and size.
TEST(FileListLinesTest, LongNamesAndSizesShiftTheLine) {
  // The true size is written whole, however wide, past 32 bits too.
  EXPECT_EQ(
      "VERYLONGNAME.ZIP"
      "       980"
      "  06-15-95  " +
          Pad("x", 42),
      FileListEntryLines(Entry("verylongname.zip", 980, {"x"}), true)[0]);
  EXPECT_EQ(
      "TOOL.ZIP    "
      "12345678901"
      " 06-15-95 " +
          Pad("x", 45),
      FileListEntryLines(Entry("TOOL.ZIP", 12345678901, {"x"}), false)[0]);
  EXPECT_EQ(
      "TOOL.ZIP    "
      "5000000000"
      "  06-15-95  " +
          Pad("x", 42),
      FileListEntryLines(Entry("TOOL.ZIP", 5000000000, {"x"}), true)[0]);
}

class FileListTest : public ::testing::Test {
 protected:
  // Runs after the test body however it ends, so a hook that is still set, as in the failed
  // replace test, can't reach the next test.
  ~FileListTest() override { fs::SetFaultHook(nullptr); }
  // The closing separator is needed: AddFileListEntry joins FILES.LST straight onto this text. It
  // also upper-cases the whole path, so the tests rely on the file services finding `area` all the
  // same.
  std::string AreaDir() const { return dir_.str() + "/area/"; }
  void WriteList(const std::string& bytes) { test::WriteFile(dir_ / "area" / "FILES.LST", bytes); }
  std::vector<std::string> ReadList() {
    return test::SplitCrLf(test::ReadFile(dir_ / "area" / "FILES.LST"));
  }
  // One line of an entry in the 10.0 layout, for building lists.
  static std::string First(const std::string& name, const std::string& desc) {
    // Gives the first line only and without its line end, which test::CrLf or the caller adds.
    return FileListEntryLines(Entry(name, 100, {desc}), false)[0];
  }
  // Not padded at the end as a written line would be; Replace knows a continuation line by its
  // leading blank alone.
  static std::string More(const std::string& desc) { return std::string(31, ' ') + desc; }

  test::ScopedTempDir dir_;
};

TEST_F(FileListTest, NoListIsCreatedWithTheEntryAlone) {
  std::filesystem::create_directories(dir_ / "area");
  // `replaces` is set on purpose: with no list to search, AddFileListEntry must take the Append
  // path, as Replace would fail on opening the list.
  AddFileListEntry(AreaDir(), false, Entry("NEW.ZIP", 100, {"new"}, "OLD.ZIP"));
  EXPECT_EQ(test::CrLf({First("NEW.ZIP", "new")}), test::ReadFile(dir_ / "area" / "FILES.LST"));
  EXPECT_FALSE(test::Exists(dir_ / "area" / "FILES~.LST"));
}

// The BBS may make the list between the look for it and its creation here: its entry stays.
TEST_F(FileListTest, AListMadeByAnotherProgramMeanwhileIsAddedToNotEmptied) {
  std::filesystem::create_directories(dir_ / "area");
  int opens = 0;
  fs::SetFaultHook([&](IoOp op, const std::string& hostPath) {
    // The first open of the list finds nothing and the second is the create-new attempt. Writing
    // the file at that moment makes the attempt fail with kDosFileExists, so Append must open the
    // list a third time, for appending.
    if (op == IoOp::kOpen && hostPath.ends_with("FILES.LST") && ++opens == 2) {
      test::WriteFile(dir_ / "area" / "FILES.LST", First("BBS.ZIP", "uploaded") + "\r\n");
    }
    return 0;
  });
  AddFileListEntry(AreaDir(), false, Entry("NEW.ZIP", 100, {"new"}));
  fs::SetFaultHook(nullptr);
  EXPECT_EQ((std::vector<std::string>{First("BBS.ZIP", "uploaded"), First("NEW.ZIP", "new")}),
            ReadList());
}

TEST_F(FileListTest, AppendsAfterTheTextBeforeACtrlZMarkOnLinesOfItsOwn) {
  struct Case {
    const char* name;
    std::string list;
    // What must stand before the new entry: the part of `list` that stays, with the CR LF Append
    // adds when its last line is open.
    std::string kept;
  };
  const std::string old = test::CrLf({First("OLD.ZIP", "old")});
  // Two lines of 78 bytes, line ends included, make 156, so a Ctrl-Z put before them lies outside
  // the first 128-byte block CutEndMark reads.
  const std::string longText = test::CrLf({First("A.ZIP", "a"), First("B.ZIP", "b")});
  // CutEndMark reads backwards and stops at the first byte of text, so a Ctrl-Z counts as an end
  // mark only when no text follows it. With 300 line ends after the mark it reads two blocks of
  // 128, then a third holding the last 44 and the mark itself. Blanks before a mark are kept, and
  // as a blank is no line end, a CR LF follows them.
  const Case kCases[] = {
      {"an empty list", "", ""},
      {"a list of lines", old, old},
      {"a list ending in Ctrl-Z", old + "\x1A", old},
      {"a Ctrl-Z with line ends and blanks after it", old + "\x1A\r\n \x1A\r\n", old},
      // Text after a Ctrl-Z is text: another program's entries after its mark stay.
      {"a Ctrl-Z with bytes after it", old + "\x1A\x1A junk", old + "\x1A\x1A junk\r\n"},
      {"entries after an end mark", old + "\x1A" + longText, old + "\x1A" + longText},
      {"a Ctrl-Z before the last 128 bytes stays", "\x1A" + longText, "\x1A" + longText},
      {"a Ctrl-Z just before the last 128 bytes stays", "\x1A" + std::string(126, 'j') + "\r\n",
       "\x1A" + std::string(126, 'j') + "\r\n"},
      // An entry glued to a last line left without its end would spoil both.
      {"a last line without its end", "OLD.ZIP  1 old", "OLD.ZIP  1 old\r\n"},
      {"a last line ended by CR alone", "OLD.ZIP  1 old\r", "OLD.ZIP  1 old\r"},
      {"an open line before a Ctrl-Z", "OLD.ZIP  1 old\x1A", "OLD.ZIP  1 old\r\n"},
      {"an open line before a Ctrl-Z that opens the last 128 bytes",
       "OLD.ZIP  1 old\x1A" + std::string(127, 'j'),
       "OLD.ZIP  1 old\x1A" + std::string(127, 'j') + "\r\n"},
      {"a mark after blanks that end a line", "OLD.ZIP  1 old   \x1A", "OLD.ZIP  1 old   \r\n"},
      {"a mark before more than 128 bytes of line ends", old + "\x1A" + std::string(300, '\n'),
       old},
      // A listed entry of the same name is no reason not to append.
      {"the same name listed", test::CrLf({First("NEW.ZIP", "older")}),
       test::CrLf({First("NEW.ZIP", "older")})},
  };
  for (const Case& c : kCases) {
    WriteList(c.list);
    AddFileListEntry(AreaDir(), false, Entry("NEW.ZIP", 100, {"new"}));
    EXPECT_EQ(c.kept + test::CrLf({First("NEW.ZIP", "new")}),
              test::ReadFile(dir_ / "area" / "FILES.LST"))
        << c.name;
  }
}

TEST_F(FileListTest, AReplacedEntryGivesWayInItsPlace) {
  const std::vector<std::string> list = {
      First("A.ZIP", "a"), More("a2"), First("TOOL.ZIP", "old tool"), More("old 2"), More("old 3"),
      First("B.ZIP", "b"), More("b2"), First("LAST.ZIP", "last"),
  };
  struct Case {
    const char* replaces;
    std::vector<std::string> expected;
  };
  const std::string neu = First("TOOL.ZIP", "new tool");
  // Elements 2 to 4 are one entry, a name line and two lines that begin with a blank, so all three
  // go, and the skipping stops at B.ZIP. GONE.ZIP and the longer TOOL.ZIP.OLD match no first word,
  // so the new entry goes to the end.
  const Case kCases[] = {
      {"TOOL.ZIP", {list[0], list[1], neu, list[5], list[6], list[7]}},
      {"tool.zip", {list[0], list[1], neu, list[5], list[6], list[7]}},  // as PlaceFile sets it
      {"Tool.Zip", {list[0], list[1], neu, list[5], list[6], list[7]}},
      {"LAST.ZIP", {list[0], list[1], list[2], list[3], list[4], list[5], list[6], neu}},
      {"GONE.ZIP", {list[0], list[1], list[2], list[3], list[4], list[5], list[6], list[7], neu}},
      {"TOOL.ZIP.OLD",
       {list[0], list[1], list[2], list[3], list[4], list[5], list[6], list[7], neu}},
  };
  for (const Case& c : kCases) {
    WriteList(test::CrLf(list));
    AddFileListEntry(AreaDir(), false, Entry("TOOL.ZIP", 100, {"new tool"}, c.replaces));
    EXPECT_EQ(c.expected, ReadList()) << c.replaces;
    EXPECT_FALSE(test::Exists(dir_ / "area" / "FILES~.LST")) << c.replaces;
  }
}

// A name is the whole first word of an entry's first line, however long; the list is searched
// past a Ctrl-Z and past lines too long for a text line.
TEST_F(FileListTest, AnEntryIsFoundByItsWholeName) {
  const std::string longLine = First("WIDE.ZIP", std::string(300, 'w'));
  // Both AFTER.ZIP and GLUED.ZIP stand on lines opened by a Ctrl-Z, which NamesEntry skips before
  // it takes the first word.
  const std::string list = test::CrLf({First("NODELIST_2026_357.TXT", "this week"),
                                       First("ABCDEFGHIJKL.ZIP", "long"), longLine}) +
                           "\x1A" + test::CrLf({First("AFTER.ZIP", "after the mark")}) + "\x1A" +
                           test::CrLf({First("GLUED.ZIP", "on the mark's line")});
  struct Case {
    const char* name;
    bool listed;
  };
  // ABCDEFGHIJKL is exactly as wide as the 12-character name column, so comparing that column
  // alone would wrongly find it.
  const Case kCases[] = {
      {"NODELIST_2026_357.TXT", true},
      {"nodelist_2026_357.txt", true},
      {"NODELIST_2026", false},
      {"NODELIST_2026_357.TXT.BAK", false},
      {"ABCDEFGHIJKL", false},
      {"ABCDEFGHIJKL.ZIP", true},
      {"AFTER.ZIP", true},
      {"GLUED.ZIP", true},
      {"WIDE.ZIP", true},
      {"", false},
  };
  WriteList(list);
  for (const Case& c : kCases) EXPECT_EQ(c.listed, FileListHasEntry(AreaDir(), c.name)) << c.name;
  // A name as wide as its column and a size as wide as its own stay two words.
  const std::string wide = FileListEntryLines(Entry("ABCDEFGH.ZIP", 123456789, {"x"}), false)[0];
  // The 32 characters are 12 + 1 + 9 + 1 + 8 + 1. Without the added blank the first word would be
  // ABCDEFGH.ZIP123456789 and the look-up below would fail.
  EXPECT_EQ("ABCDEFGH.ZIP 123456789 06-15-95 ", wide.substr(0, 32));
  WriteList(test::CrLf({wide}));
  EXPECT_TRUE(FileListHasEntry(AreaDir(), "ABCDEFGH.ZIP"));
}

// A replace writes the new entry where the old one stood and every other byte as it was: long
// lines, line ends of another kind, a Ctrl-Z inside the list and the entries after it.
TEST_F(FileListTest, AReplaceCopiesEveryOtherByteAsItStands) {
  const std::string neu = test::CrLf({First("NODELIST_2026_357.TXT", "new")});
  const std::string old = test::CrLf({First("NODELIST_2026_357.TXT", "old"), More("old 2")});
  const std::string wide = First("WIDE.ZIP", std::string(300, 'w')) + "\r\n";
  const std::string lf = First("LF.ZIP", "lf") + "\n" + More("lf 2") + "\n";
  const std::string after = test::CrLf({First("AFTER.ZIP", "after")});
  struct Case {
    const char* name;
    std::string list;
    std::string expected;
  };
  // FindEntry returns the place after any Ctrl-Z that opens the line, so the mark stays in front
  // of the new entry. A replace keeps even a closing mark, since it only copies; the two unlisted
  // cases go through Append, which cuts it. An old entry without a line end reaches to the end of
  // the list, and the new one brings its own CR LF.
  const Case kCases[] = {
      {"between long lines", wide + old + wide, wide + neu + wide},
      {"among LF line ends", lf + old + lf, lf + neu + lf},
      {"before a Ctrl-Z and entries after it", old + "\x1A" + after + "\x1A",
       neu + "\x1A" + after + "\x1A"},
      {"after a Ctrl-Z", wide + "\x1A" + old + after, wide + "\x1A" + neu + after},
      {"on the line a Ctrl-Z opens", wide + "\x1A" + old, wide + "\x1A" + neu},
      {"the last line without its end", wide + First("NODELIST_2026_357.TXT", "old"), wide + neu},
      // An unlisted name is appended as any new entry is: after the text, before the end mark.
      {"not listed", wide + "\x1A" + after + "\x1A\r\n", wide + "\x1A" + after + neu},
      {"a shorter name listed", test::CrLf({First("NODELIST_2026", "other")}) + "\x1A",
       test::CrLf({First("NODELIST_2026", "other")}) + neu},
  };
  for (const Case& c : kCases) {
    WriteList(c.list);
    // Both names are passed in lower case: one is upper-cased for the search, the other when the
    // entry is written.
    AddFileListEntry(AreaDir(), false,
                     Entry("nodelist_2026_357.txt", 100, {"new"}, "nodelist_2026_357.txt"));
    EXPECT_EQ(c.expected, test::ReadFile(dir_ / "area" / "FILES.LST")) << c.name;
    EXPECT_FALSE(test::Exists(dir_ / "area" / "FILES~.LST")) << c.name;
  }
}

TEST_F(FileListTest, AFailedReplaceLeavesTheOldList) {
  const std::string old = test::CrLf({First("TOOL.ZIP", "old")});
  WriteList(old);
  // Failing only the rename lets FILES~.LST be written, synced and closed first, so this is the
  // last step at which a replace can fail.
  fs::SetFaultHook(
      [](IoOp op, const std::string&) { return op == IoOp::kRename ? kDosAccessDenied : 0; });
  try {
    AddFileListEntry(AreaDir(), false, Entry("TOOL.ZIP", 100, {"new"}, "TOOL.ZIP"));
    ADD_FAILURE() << "no run-time failure";
  } catch (const RunTimeFailure& failure) {
    EXPECT_EQ(kDosAccessDenied, failure.code());
  }
  EXPECT_EQ(old, test::ReadFile(dir_ / "area" / "FILES.LST"));
}

}  // namespace
}  // namespace quorv
