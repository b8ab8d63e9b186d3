/*
 * Runs PlaceFile over a table of cases, each in a temporary directory tree of its own, and
 * compares the result, the console rows, the whole log and the files left on disk with what the
 * case expects. A case describes its starting point as a set of bits. The loop turns those bits
 * into files, settings, a TIC and an area before the call, and reads them again afterwards to
 * choose which further checks apply. File contents tell the copies apart: "new" is the incoming
 * file and "old" the one in place, so reading the bytes shows which copy ended where.
 */
#include "toss/placement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context_test_bed.h"
#include "fixed_clock.h"
#include "scripted_keys.h"
#include "test_util.h"

namespace quorv {
namespace {

// What the tree and the settings hold before PlaceFile runs.
constexpr unsigned kInPlace = 1;              // AREA/FOO.ZIP exists
// The flags are single bits joined with |: kInPlace | kOverwrite | kBadDir is 1 + 2 + 4 = 7. A new
// flag takes the next free bit, 4096, and has no effect until the loop below tests it.
constexpr unsigned kOverwrite = 2;            // OVERWRITE on
constexpr unsigned kBadDir = 4;               // BADDIR set
constexpr unsigned kInBadDir = 8;             // BAD/FOO.ZIP exists
constexpr unsigned kPassThrough = 16;         // the area is a pass-through area
constexpr unsigned kNoSource = 32;            // IN/FOO.ZIP is missing
constexpr unsigned kCaseSibling = 64;         // IN/foo.zip, another received file, lies beside it
constexpr unsigned kSourceIsDirectory = 128;  // IN/FOO.ZIP is a directory
constexpr unsigned kAreaIsInbound = 256;      // the area's directory is IN
constexpr unsigned kReplacesOld = 512;        // the TIC says "Replaces OLD.ZIP"
// Goes together with kReplacesOld: the check on OLD.ZIP expects it gone after a placement in an
// ordinary area without asking whether the TIC named it.
constexpr unsigned kOldInArea = 1024;         // AREA/OLD.ZIP exists
// Goes together with kInPlace and an empty newCopyIn, since the incoming file then holds "old" and
// no place can be found holding "new".
constexpr unsigned kSameFile = 2048;          // IN/FOO.ZIP holds what AREA/FOO.ZIP does

TEST(PlaceFileTest, EveryOutcomeOfPlacement) {
  // A result written as {Placement::kPlaced} leaves moveCode at 0, and the comparison covers both
  // members, so such a case also requires that no move code is reported.
  struct Case {
    const char* name;
    unsigned setup;
    PlaceResult result;
    std::vector<std::string> screen;
    std::vector<std::string> log;
    // "bad as FOO.ZIP.1" is a further value, looked at only with kInBadDir. With "", none of the
    // places checked may hold the incoming bytes.
    std::string newCopyIn;  // where the incoming bytes end up: "area", "tics", "bad", "in", ""
    bool ticInBadDir;
  };
  // The size is tic.size, set to 3 below. The twelve leading blanks line the text up with that of
  // the entry above it: "+ ", eight characters of time and two blanks.
  const std::string kAreaLine = "            Area: UTIL          Size: 3";
  const Case kCases[] = {
      {"new file",
       0,
       {Placement::kPlaced},
       {"File moved to area successfully!"},
       {"+ 09:05:03  Moved file FOO.ZIP to area", kAreaLine},
       "area",
       false},
      {"new file beside another whose name differs in case",
       kCaseSibling,
       {Placement::kPlaced},
       {"File moved to area successfully!"},
       {"+ 09:05:03  Moved file FOO.ZIP to area", kAreaLine},
       "area",
       false},
      {"duplicate overwritten",
       kInPlace | kOverwrite | kBadDir,
       {Placement::kPlaced},
       {"Overwriting duplicate file...", "File moved to area successfully!"},
       {"+ 09:05:03  Replaced area/FOO.ZIP with FOO.ZIP", kAreaLine},
       "area",
       false},
      {"duplicate to BADDIR",
       kInPlace | kBadDir,
       {Placement::kDuplicateToBadDir},
       {"  Moving duplicate archive....Success!"},
       {"+ 09:05:03  Moved duplicate file FOO.ZIP to BadDir (A=UTIL)"},
       "bad",
       true},
      // A name taken in BADDIR gets a free one: nothing stays stuck in the inbound.
      {"duplicate already in BADDIR",
       kInPlace | kBadDir | kInBadDir,
       {Placement::kDuplicateToBadDir},
       {"  Moving duplicate archive....Success!"},
       {"+ 09:05:03  Stored FOO.ZIP in BadDir as FOO.ZIP.1, its own name being taken there",
        "+ 09:05:03  Moved duplicate file FOO.ZIP to BadDir (A=UTIL)"},
       "bad as FOO.ZIP.1",
       true},
      {"duplicate dropped",
       kInPlace | kSameFile,
       {Placement::kDuplicateDropped},
       {"File Exists!"},
       {"- 09:05:03  OverWrite ability disabled - deleting replacement file",
        "            File: FOO.ZIP     Area: UTIL"},
       "",
       false},
      // Of the same size, but a different file: it and its TIC wait in the inbound.
      {"duplicate kept",
       kInPlace,
       {Placement::kDuplicateKept},
       {"File Exists!", "Kept in the inbound: the area holds a different file of this name"},
       {"! 09:05:03  Kept FOO.ZIP and FOO.TIC in the inbound: area holds a different FOO.ZIP "
        "(A=UTIL)"},
       "in",
       false},
      {"pass-through",
       kPassThrough,
       {Placement::kPlaced},
       {"File moved to prog/TICS successfully!"},
       {"+ 09:05:03  Moved file FOO.ZIP to prog/TICS", kAreaLine},
       "tics",
       false},
      {"move fails",
       kNoSource,
       {Placement::kMoveFailed, 2},
       {"Error 2 moving in/FOO.ZIP to area"},
       {"! 09:05:03  Unable to move FOO.ZIP to area (Error 2)"},
       "",
       false},
      // The copy in place is not given up for a new file that cannot take its place.
      {"overwrite, the new file gone",
       kInPlace | kOverwrite | kNoSource,
       {Placement::kMoveFailed, 2},
       {"Error 2 moving in/FOO.ZIP to area"},
       {"! 09:05:03  Unable to move FOO.ZIP to area (Error 2)"},
       "",
       false},
      {"overwrite, a directory for the new file",
       kInPlace | kOverwrite | kSourceIsDirectory,
       {Placement::kMoveFailed, 5},
       {"Error 5 moving in/FOO.ZIP to area"},
       {"! 09:05:03  Unable to move FOO.ZIP to area (Error 5)"},
       "",
       false},
      {"replacing another file of the area",
       kReplacesOld | kOldInArea,
       {Placement::kPlaced},
       {"File moved to area successfully!"},
       {"+ 09:05:03  Replaced area/OLD.ZIP with FOO.ZIP", kAreaLine},
       "area",
       false},
      // Nothing was replaced: the plain entry.
      {"replacing a file never there",
       kReplacesOld,
       {Placement::kPlaced},
       {"File moved to area successfully!"},
       {"+ 09:05:03  Moved file FOO.ZIP to area", kAreaLine},
       "area",
       false},
      {"replacing in a pass-through area",
       kReplacesOld | kOldInArea | kPassThrough,
       {Placement::kPlaced},
       {"File moved to prog/TICS successfully!"},
       {"+ 09:05:03  Moved file FOO.ZIP to prog/TICS", kAreaLine},
       "tics",
       false},
      // A duplicate that was not placed replaces nothing.
      {"replacing, the duplicate to BADDIR",
       kReplacesOld | kOldInArea | kInPlace | kBadDir,
       {Placement::kDuplicateToBadDir},
       {"  Moving duplicate archive....Success!"},
       {"+ 09:05:03  Moved duplicate file FOO.ZIP to BadDir (A=UTIL)"},
       "bad",
       true},
      {"replacing, the duplicate dropped",
       kReplacesOld | kOldInArea | kInPlace | kSameFile,
       {Placement::kDuplicateDropped},
       {"File Exists!"},
       {"- 09:05:03  OverWrite ability disabled - deleting replacement file",
        "            File: FOO.ZIP     Area: UTIL"},
       "",
       false},
      // Not a duplicate of itself, whether it would be replaced or deleted as one.
      {"the area is the inbound, OVERWRITE on",
       kAreaIsInbound | kOverwrite,
       {Placement::kPlaced},
       {"File moved to in successfully!"},
       {"+ 09:05:03  Moved file FOO.ZIP to in", kAreaLine},
       "in",
       false},
      {"the area is the inbound, no BADDIR",
       kAreaIsInbound,
       {Placement::kPlaced},
       {"File moved to in successfully!"},
       {"+ 09:05:03  Moved file FOO.ZIP to in", kAreaLine},
       "in",
       false},
  };
  // A clock standing at 9:05:03 gives each entry the stamp 09:05:03, so the log can be compared as
  // literal text.
  FixedClock clock(LocalTime{1995, 6, 5, 1, 9, 5, 3});
  for (const Case& c : kCases) {
    // Declared before `cwd`, so it is destroyed after it: the tree outlasts the object that made
    // it the current directory.
    test::ScopedTempDir tree;
    test::ScopedCurrentDir cwd(tree.path());
    for (const char* sub : {"in", "area", "bad", "prog/TICS"}) {
      std::filesystem::create_directories(tree / sub);
    }
    // The directory has to be tested for first, because a plain file cannot be written under a
    // name that a directory holds.
    if (c.setup & kSourceIsDirectory) {
      std::filesystem::create_directories(tree / "in" / "FOO.ZIP");
    } else if (!(c.setup & kNoSource)) {
      // "old" and "new" are both three bytes long, so size cannot tell a copy from a different
      // file. The dropped and the kept duplicate differ only in their contents.
      test::WriteFile(tree / "in" / "FOO.ZIP", (c.setup & kSameFile) ? "old" : "new");
    }
    test::WriteFile(tree / "in" / "FOO.TIC", "tic");
    if (c.setup & kInPlace) test::WriteFile(tree / "area" / "FOO.ZIP", "old");
    if (c.setup & kInBadDir) test::WriteFile(tree / "bad" / "FOO.ZIP", "bad");
    // Needs a file system that distinguishes case; on another, this write would replace the
    // contents of IN/FOO.ZIP.
    if (c.setup & kCaseSibling) test::WriteFile(tree / "in" / "foo.zip", "other");
    if (c.setup & kOldInArea) {
      // For a pass-through area the old file lies in TICS, where the new one is placed, so a
      // wrongful delete in that directory would show.
      test::WriteFile(tree / ((c.setup & kPassThrough) ? "prog/TICS" : "area") / "OLD.ZIP", "o");
    }

    Console console;
    Configuration config;
    LogFile log(clock);
    Outbound outbound(config, clock, log);
    TicRecord tic;
    // Relative paths keep the console lines short; the file layer finds the directories
    // without regard to case, as it does for the upper-cased area paths of the configuration,
    // and the lines show them as they are spelled on disk.
    config.settings.ticDir = "IN/";
    config.settings.quorvDir = "PROG/";
    config.settings.overwrite = (c.setup & kOverwrite) != 0;
    if (c.setup & kBadDir) config.settings.badDir = "bad/";
    tic.area = "UTIL";
    tic.file = "FOO.ZIP";
    tic.size = 3;
    if (c.setup & kReplacesOld) tic.replaces = "OLD.ZIP";
    AreaRecord area{"UTIL",
                    (c.setup & kPassThrough)     ? "PASSTHRU"
                    : (c.setup & kAreaIsInbound) ? "IN/"
                                                 : "AREA/",
                    "", "", false};
    log.OpenLog();

    // The optional arguments are left out, so the TIC is spelled as named here and PlaceFile looks
    // for the file in place itself. A mismatch does not end the loop; the case's name in the
    // message tells which one failed.
    EXPECT_EQ(c.result, PlaceFile(console, log, config, outbound, tic, area, "FOO.TIC")) << c.name;
    // The log is closed before its file is read back below.
    log.CloseLog();

    EXPECT_EQ(c.screen, test::ScreenRows(console)) << c.name;
    EXPECT_EQ(test::CrLf(c.log), test::ReadFile(tree / "QUORV.LOG")) << c.name;
    // Each of these four compares two truths, so it fails both when the new copy is absent from
    // its expected place and when it turns up in another.
    EXPECT_EQ(c.newCopyIn == "in", test::ReadFile(tree / "in/FOO.ZIP") == "new") << c.name;
    EXPECT_EQ(c.newCopyIn == "area", test::ReadFile(tree / "area/FOO.ZIP") == "new") << c.name;
    EXPECT_EQ(c.newCopyIn == "tics", test::ReadFile(tree / "prog/TICS/FOO.ZIP") == "new") << c.name;
    EXPECT_EQ(c.newCopyIn == "bad", test::ReadFile(tree / "bad/FOO.ZIP") == "new") << c.name;
    EXPECT_EQ(c.ticInBadDir, test::Exists(tree / "bad/FOO.TIC")) << c.name;
    // The file set aside earlier must keep its bytes while the newcomer takes the first suffix,
    // FOO.ZIP.1.
    if (c.setup & kInBadDir) {
      EXPECT_EQ("bad", test::ReadFile(tree / "bad/FOO.ZIP")) << c.name;
      EXPECT_EQ(c.newCopyIn == "bad as FOO.ZIP.1", test::ReadFile(tree / "bad/FOO.ZIP.1") == "new")
          << c.name;
    }
    if (c.setup & kCaseSibling) {
      EXPECT_EQ("other", test::ReadFile(tree / "in/foo.zip")) << c.name;
    }
    if (c.setup & kOldInArea) {
      // Taken from the expected result, not the returned one. A duplicate sent to BADDIR gives
      // false, so OLD.ZIP must still be there; a plain placement gives true, so it must be gone.
      const bool replaced = c.result.Placed() && !(c.setup & kPassThrough);
      EXPECT_EQ(!replaced,
                test::Exists(tree / "area/OLD.ZIP") || test::Exists(tree / "prog/TICS/OLD.ZIP"))
          << c.name;
    }
    // Covers failed overwrites too: with OVERWRITE on and the source missing, newCopyIn is "" and
    // the file in place must still read "old".
    if ((c.setup & kInPlace) && c.newCopyIn != "area") {
      EXPECT_EQ("old", test::ReadFile(tree / "area/FOO.ZIP")) << c.name;
    }
    // The TIC is in BADDIR or still in the inbound, never both or neither. PlaceFile leaves it in
    // the inbound even after a placement or a dropped duplicate, for the caller to deal with.
    EXPECT_EQ(!c.ticInBadDir, test::Exists(tree / "in/FOO.TIC")) << c.name;
    // `tic` is passed by reference and changed by the call: `replaces` starts empty in this case
    // and must come back as the file's own name. Overwrites that failed are left out by Placed().
    if ((c.setup & kOverwrite) && (c.setup & kInPlace) && c.result.Placed()) {
      EXPECT_EQ("FOO.ZIP", tic.replaces) << c.name;
    }
  }
}

}  // namespace
}  // namespace quorv
