/*
 * Runs ReadAreaDefinitions on short lists of configuration lines and compares what it leaves
 * behind: the area records, the screen, the log and the FILES.LST files. Each test builds its own
 * TestBed, whose directories must be made before the call, because the reader looks for them on
 * disk. Where a stop may come, the call is wrapped in StopLevel, which gives the exit level, or 0
 * when the reader returns. The first test covers the order of lines in a block; the others cover
 * long values, refused and missing directories, file lists and passwords.
 */
#include "config/area_definitions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context_test_bed.h"
#include "support/text.h"

namespace quorv {
namespace {

using test::StopLevel;
using test::TestBed;

// What a block should give. The tables fill it by position, and four neighbouring fields are
// strings, so swapping two of them still compiles and only shows up as a failing case.
struct Area {
  std::string tag;
  std::string path;
  std::string password;
  std::string sendTo;
  // True when the tag ended in an asterisk, which the reader strips: "nodediff*" gives NODEDIFF
  // with the flag set.
  bool prefix;
};

// The reader tries the optional lines once, in the fixed order UPLINK, ANNOUNCE, SENDTO, and then
// demands PATH or PASSTHRU and directly after it PASSWORD. A line out of its place is therefore
// reported as the missing keyword of the step that met it.
TEST(ReadAreaDefinitionsTest, BlocksAndTheirErrors) {
  struct Case {
    const char* name;
    ConfigLines lines;
    int level;
    // Empty for a block that stops the run, as an area is stored only after its PASSWORD line was
    // read.
    std::vector<Area> areas;
    std::vector<std::string> uplinks;  // one per area
    std::vector<std::string> screen;
  };
  const Case kCases[] = {
      {"prefix tag with SENDTO",
       {"AREA nodediff*", "SENDTO 2:250/1 2:250/2", "PATH files/nodediff", "PASSWORD secret"},
       0,
       {{"NODEDIFF", "FILES/NODEDIFF/", "SECRET", "2:250/1 2:250/2", true}},
       {""},
       {}},
      {"every line, indented, in any case",
       {"  area FIDO", "  uplink 2:250/0", "  announce", "  sendto 2:250/1 ; hub", "  passthru",
        "  password abcdefgh"},
       0,
       {{"FIDO", "PASSTHRU", "ABCDEFGH", "2:250/1", false}},
       {"2:250/0"},
       {}},
      {"two areas, the second with an uplink",
       {"TICDIR in", "AREA ONE", "PASSTHRU", "PASSWORD a", "GMT 1", "AREA TWO", "UPLINK 2:250/0",
        "PATH files/nodediff", "PASSWORD b"},
       0,
       {{"ONE", "PASSTHRU", "A", "", false}, {"TWO", "FILES/NODEDIFF/", "B", "", false}},
       {"", "2:250/0"},
       {}},
      {"several SENDTO lines, read in order, an empty one adding nothing",
       {"AREA FIDO", "UPLINK 2:250/0", "SENDTO 2:250/1 2:250/2", "  sendto 2:250/3 ; hub",
        "SENDTO", "SENDTO 2:250/4", "PASSTHRU", "PASSWORD x"},
       0,
       {{"FIDO", "PASSTHRU", "X", "2:250/1 2:250/2 2:250/3 2:250/4", false}},
       {"2:250/0"},
       {}},
      {"an asterisk alone is a plain tag",
       {"AREA *", "PASSTHRU", "PASSWORD x"},
       0,
       {{"*", "PASSTHRU", "X", "", false}},
       {""},
       {}},
      // PATH is looked for before PASSTHRU, and the next block is searched for after the
      // PASSWORD line, so neither word in a directory name misleads the reader.
      {"a directory named AREA/PASSTHRU",
       {"AREA UTIL", "PATH files/area/passthru", "PASSWORD x"},
       0,
       {{"UTIL", "FILES/AREA/PASSTHRU/", "X", "", false}},
       {""},
       {}},
      {"no area lines", {"TICDIR in", "QUORV ."}, 0, {}, {}, {}},
      {"UPLINK after SENDTO",
       {"AREA FIDO", "SENDTO 2:250/1", "UPLINK 2:250/0", "PASSTHRU", "PASSWORD x"},
       5,
       {},
       {},
       {"problems with areas - unable to find either",
        "a PATH or PASSTHRU keyword in the FIDO definition."}},
      {"an empty line inside the block",
       {"AREA FIDO", "", "PASSTHRU", "PASSWORD x"},
       5,
       {},
       {},
       {"problems with areas - unable to find either",
        "a PATH or PASSTHRU keyword in the FIDO definition."}},
      {"AREA as the last line",
       {"AREA FIDO"},
       5,
       {},
       {},
       {"problems with areas - unable to find either",
        "a PATH or PASSTHRU keyword in the FIDO definition."}},
      {"a directory named FILEAREA starts no block: AREA must be the first word",
       {"BADDIR /srv/filearea", "TICDIR in"},
       0,
       {},
       {},
       {}},
      {"no PASSWORD line",
       {"AREA FIDO", "PASSTHRU", "", "PASSWORD x"},
       11,
       {},
       {},
       {"problems with areas - unable to find", "a PASSWORD keyword in the FIDO definition."}},
  };
  for (const Case& c : kCases) {
    // The reader appends to config.areas, so a bed shared between cases would carry earlier areas
    // into the counts below.
    TestBed bed;
    // Without these directories the PATH cases would stop with level 3 instead of reaching their
    // PASSWORD lines.
    bed.MakeDir("files/nodediff");
    bed.MakeDir("files/area/passthru");
    EXPECT_EQ(StopLevel([&] { ReadAreaDefinitions(bed.console, bed.log, c.lines, bed.config); }),
              c.level)
        << c.name;
    // The two size checks must be ASSERTs: the loop below indexes both vectors by the expected
    // count and would read past their ends.
    ASSERT_EQ(bed.config.areas.size(), c.areas.size()) << c.name;
    ASSERT_EQ(c.uplinks.size(), c.areas.size()) << c.name;
    for (size_t i = 0; i < c.areas.size(); ++i) {
      const AreaRecord& got = bed.config.areas[i];
      EXPECT_EQ(got.tag, c.areas[i].tag) << c.name;
      EXPECT_EQ(got.path, c.areas[i].path) << c.name;
      EXPECT_EQ(got.password, c.areas[i].password) << c.name;
      EXPECT_EQ(got.sendTo, c.areas[i].sendTo) << c.name;
      // The two lists are still equal here, since the reader copies one to the other; they part
      // only when ApplySubscriptions adds systems to sendTo.
      EXPECT_EQ(got.configuredSendTo, c.areas[i].sendTo) << c.name;
      EXPECT_EQ(got.tagIsPrefix, c.areas[i].prefix) << c.name;
      EXPECT_EQ(got.uplink, c.uplinks[i]) << c.name;
    }
    EXPECT_EQ(bed.Screen(), c.screen) << c.name;
    // Holds for the stopped cases too: the text about a missing line is handed to StopRun and not
    // written with LogEntry.
    EXPECT_EQ(bed.LogLines(), std::vector<std::string>{}) << c.name;
  }
}

// No value is cut: a SENDTO whose last address starts near column 80 sends to that address, and a
// long PATH is the directory it names, not a prefix of it.
TEST(ReadAreaDefinitionsTest, ValuesPastColumnEightyAreWhole) {
  TestBed bed;
  const std::string deep = "files/" + std::string(70, 'd') + "/" + std::string(70, 'e');
  bed.MakeDir(deep);
  // A decoy: its path is the first 97 characters of the 147 in deep. A reader that cut the value
  // there would find an existing directory and not stop, so only the checks on the path and on
  // FILES.LST would notice.
  bed.MakeDir("files/" + std::string(70, 'd') + "/" + std::string(20, 'e'));
  // Nine addresses of 7 characters with their blanks make 72; after "SENDTO " the tenth starts at
  // column 80, so a cut at that column would leave just its "2".
  const std::string sendTo =
      "2:250/1 2:250/2 2:250/3 2:250/4 2:250/5 2:250/6 2:250/7 2:250/8 2:250/9 2:250/1234";
  ReadAreaDefinitions(bed.console, bed.log,
                      {"AREA UTIL", "SENDTO " + sendTo, "PATH " + deep, "PASSWORD a"}, bed.config);
  ASSERT_EQ(bed.config.areas.size(), 1u);
  EXPECT_EQ(bed.config.areas[0].sendTo, sendTo);
  EXPECT_EQ(bed.config.areas[0].path, UpperCase(deep) + "/");
  EXPECT_TRUE(test::Exists(bed.dir / deep / "FILES.LST"));
}

// The program's own directories are refused however the PATH reaches them: through "." and "..",
// or through a symbolic link.
TEST(ReadAreaDefinitionsTest, AProgramDirectoryIsRefusedWhereverItsPathLeads) {
  struct Case {
    const char* path;
    const char* why;  // empty: accepted
  };
  // The last two rows mark the limits of the rule: a path may pass through WORK if it leads
  // elsewhere, and a subdirectory of the program directory other than TICS and WORK is allowed.
  const Case kCases[] = {
      {"prog/WORK/..", "is the program directory"},
      {"prog/../prog/.", "is the program directory"},
      {"prog/./TICS", "is the program's TICS directory"},
      {"prog/WORK/../TICS/", "is the program's TICS directory"},
      {"towork", "is the program's WORK directory"},
      {"toprog/WORK", "is the program's WORK directory"},
      {"prog/WORK/../../files", ""},
      {"prog/sub", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    TestBed bed;
    bed.MakeDir("prog/WORK");
    bed.MakeDir("prog/TICS");
    bed.MakeDir("prog/sub");
    bed.MakeDir("files");
    std::filesystem::create_directory_symlink(bed.dir / "prog" / "WORK", bed.dir / "towork");
    std::filesystem::create_directory_symlink(bed.dir / "prog", bed.dir / "toprog");
    // Absolute and with a trailing separator, while the PATH values are relative, so comparing the
    // texts could not match them; the places they lead to must be compared.
    bed.config.settings.quorvDir = bed.dir.str() + "/prog/";
    const std::string why = c.why;
    EXPECT_EQ(StopLevel([&] {
                ReadAreaDefinitions(bed.console, bed.log,
                                    {"AREA UTIL", std::string("PATH ") + c.path, "PASSWORD a"},
                                    bed.config);
              }),
              why.empty() ? 0 : 5);
    if (why.empty()) continue;
    EXPECT_EQ(bed.Screen(),
              (std::vector<std::string>{"problems with areas - unusable PATH",
                                        "the PATH in the UTIL definition " + why + "."}));
    EXPECT_EQ(bed.LogLines(),
              (std::vector<std::string>{"! 09:05:03  Unusable PATH in areas def. UTIL - " + why}));
    // The refusal has to come before EnsureFileList, or the program directory would be given a
    // list before the run ends.
    EXPECT_FALSE(test::Exists(bed.dir / "prog" / "FILES.LST"));
  }
}

TEST(ReadAreaDefinitionsTest, AreaDirectoryGetsAnEmptyFileListOrKeepsItsOwn) {
  TestBed bed;
  bed.MakeDir("files/new");
  test::WriteFile(bed.dir / "files/old/FILES.LST", "OLD.ZIP  list\r\n");
  ReadAreaDefinitions(bed.console, bed.log,
                      {"AREA NEW", "PATH files/new", "PASSWORD a", "AREA OLD", "PATH files/old",
                       "PASSWORD b", "AREA PASS", "PASSTHRU", "PASSWORD c"},
                      bed.config);
  EXPECT_EQ(bed.config.areas.size(), 3u);
  // The reader upper-cases PATH to FILES/NEW/, yet the list must appear in the lower-case
  // directory made above.
  EXPECT_TRUE(test::Exists(bed.dir / "files/new/FILES.LST"));
  EXPECT_EQ(test::ReadFile(bed.dir / "files/new/FILES.LST"), "");
  EXPECT_EQ(test::ReadFile(bed.dir / "files/old/FILES.LST"), "OLD.ZIP  list\r\n");
  // The list name is the path with FILES.LST appended, so treating the PASSTHRU marker as a
  // directory would create a file of this name.
  EXPECT_FALSE(test::Exists(bed.dir / "PASSTHRUFILES.LST"));
}

// The area record holds 8 characters of a password; a longer one is cut, and the log says so
// with the area but without the password, so that a refused TIC is not a riddle.
TEST(ReadAreaDefinitionsTest, APasswordPastEightCharactersIsCutAndLogged) {
  TestBed bed;
  ReadAreaDefinitions(bed.console, bed.log,
                      {"AREA FIDO", "PASSTHRU", "PASSWORD abcdefghij", "AREA NEWS", "PASSTHRU",
                       "PASSWORD 12345678"},
                      bed.config);
  ASSERT_EQ(bed.config.areas.size(), 2u);
  EXPECT_EQ(bed.config.areas[0].password, "ABCDEFGH");
  // Exactly 8 characters is within the limit, so NEWS adds no entry to the log checked below.
  EXPECT_EQ(bed.config.areas[1].password, "12345678");
  EXPECT_EQ(bed.LogLines(), (std::vector<std::string>{"! 09:05:03  PASSWORD of area FIDO is longer "
                                                      "than 8 characters: only its first 8 are "
                                                      "kept"}));
  EXPECT_EQ(bed.Screen(), std::vector<std::string>{});
}

// The parent exists and only the last directory is missing. Creating FILES.LST then fails with
// "path not found", which is what leads to level 3; the reader never creates the directory itself.
TEST(ReadAreaDefinitionsTest, MissingAreaDirectoryStopsWithLevelThree) {
  TestBed bed;
  bed.MakeDir("files");
  EXPECT_EQ(StopLevel([&] {
              ReadAreaDefinitions(bed.console, bed.log,
                                  {"AREA UTIL", "PATH files/none", "PASSWORD a"}, bed.config);
            }),
            3);
  EXPECT_EQ(bed.Screen(), (std::vector<std::string>{"Invalid path -> FILES/NONE/"}));
  EXPECT_EQ(bed.LogLines(),
            (std::vector<std::string>{"! 09:05:03  Invalid path in areas def. -> FILES/NONE/"}));
  EXPECT_FALSE(test::Exists(bed.dir / "files/none"));
}

}  // namespace
}  // namespace quorv
