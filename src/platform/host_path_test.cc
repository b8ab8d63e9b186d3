#include "platform/host_path.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/path_cache.h"
#include "test_util.h"

namespace quorv {
namespace {

namespace stdfs = std::filesystem;

class HostPathTest : public testing::Test {
 protected:
  HostPathTest() {
    test::WriteFile(dir_ / "Mail/a.msg", "");
    // Three spellings of one name: "README" < "Readme" < "readme" in byte order.
    for (const char* name : {"readme", "Readme", "README"})
      test::WriteFile(dir_ / "dup" / name, "");
    stdfs::create_directory(dir_ / "Files");
  }
  test::ScopedTempDir dir_;
};

struct MappingCase {
  const char* path;
  const char* host;
};

const MappingCase kMappingCases[] = {
    {"MAIL/A.MSG", "Mail/a.msg"},
    {"mail\\a.msg", "Mail/a.msg"},
    {"Mail\\\\a.msg", "Mail/a.msg"},  // repeated separators are one
    {"dup\\ReadMe", "dup/README"},    // the first other spelling in byte order
    {"DUP\\readme", "dup/readme"},    // an exact spelling wins
    {"DUP\\Readme", "dup/Readme"},
    {"MAIL\\NEW.MSG", "Mail/NEW.MSG"},  // a new name keeps the spelling given
    {"NOPE\\MAIL\\A.MSG", "NOPE/MAIL/A.MSG"},
    {"MAIL\\.\\A.MSG", "Mail/./a.msg"},
    {"FILES\\..\\MAIL\\A.MSG", "Files/../Mail/a.msg"},
    {"MAIL\\", "Mail/"},
    {"files/", "Files/"},
};

TEST_F(HostPathTest, AbsolutePathsFindEachNameWithoutRegardToCase) {
  for (const MappingCase& c : kMappingCases) {
    HostPath host = ToHostPath(dir_.str() + "/" + c.path);
    EXPECT_EQ(0, host.error) << c.path;
    EXPECT_EQ(dir_.str() + "/" + c.host, host.path) << c.path;
  }
}

TEST_F(HostPathTest, RelativePathsStayRelative) {
  test::ScopedCurrentDir current(dir_.path());
  for (const MappingCase& c : kMappingCases) {
    EXPECT_EQ(c.host, ToHostPath(c.path).path) << c.path;
  }
  EXPECT_EQ("Mail", ToHostPath("MAIL").path);
  EXPECT_EQ("./Mail", ToHostPath(".\\MAIL").path);
  EXPECT_EQ("", ToHostPath("").path);
}

TEST_F(HostPathTest, AbsoluteHostPathsJoinARelativeOneToTheCurrentDirectory) {
  test::ScopedCurrentDir current(dir_.path());
  const std::string cwd = stdfs::current_path().string();
  EXPECT_EQ(cwd + "/Mail/a.msg", ToAbsoluteHostPath("MAIL\\A.MSG").path);
  EXPECT_EQ(cwd + "/", ToAbsoluteHostPath(".").path);
  EXPECT_EQ(dir_.str() + "/Files/", ToAbsoluteHostPath(dir_.str() + "/files/").path);
}

TEST_F(HostPathTest, DriveLettersMapToTheirVariables) {
  test::ScopedEnv drive("QUORV_DRIVE_C", dir_.str() + "/");
  unsetenv("QUORV_DRIVE_Y");
  test::ScopedEnv empty("QUORV_DRIVE_Q", "");
  struct Case {
    const char* path;
    const char* host;  // after the drive's directory; nullptr: path not found
  };
  const Case kCases[] = {
      {"C:\\MAIL\\A.MSG", "/Mail/a.msg"},
      {"c:/mail/a.msg", "/Mail/a.msg"},
      {"C:MAIL\\A.MSG", "/Mail/a.msg"},  // taken from the drive's root
      {"C:\\FILES\\", "/Files/"},
      {"C:\\", "/"},
      {"C:", ""},
      {"Y:\\MAIL\\A.MSG", nullptr},
      {"Q:\\MAIL", nullptr},
  };
  for (const Case& c : kCases) {
    HostPath host = ToHostPath(c.path);
    if (c.host == nullptr) {
      EXPECT_EQ(kDosPathNotFound, host.error) << c.path;
      EXPECT_EQ("", host.path) << c.path;
    } else {
      EXPECT_EQ(0, host.error) << c.path;
      EXPECT_EQ(dir_.str() + c.host, host.path) << c.path;
    }
  }
}

TEST_F(HostPathTest, PosixPathsAreShownAsSpelledOnDiskAndDosPathsAsBuilt) {
  test::ScopedCurrentDir current(dir_.path());
  test::ScopedEnv drive("QUORV_DRIVE_C", dir_.str() + "/");
  const std::string root = dir_.str();
  struct Case {
    std::string path;
    std::string shown;
  };
  const Case kCases[] = {
      {root + "/MAIL/A.MSG", root + "/Mail/a.msg"},
      {root + "/FILES/", root + "/Files/"},  // the separator at the end stays
      {root + "/FILES", root + "/Files"},
      {root + "/MAIL/NEW.MSG", root + "/Mail/NEW.MSG"},  // a new name as the program gave it
      {root + "/NOPE/MAIL", root + "/NOPE/MAIL"},
      {"MAIL/A.MSG", "Mail/a.msg"},  // relative, with a "/" and no "\": POSIX style
      {"MAIL\\A.MSG", "MAIL\\A.MSG"},
      {"C:\\MAIL\\A.MSG", "C:\\MAIL\\A.MSG"},
      {"A.MSG", "A.MSG"},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.shown, ShownPath(c.path)) << c.path;
}

// The remembered listing of a directory must never hide a name that has appeared since, nor
// keep one that has gone.
TEST_F(HostPathTest, ListingsFollowChangesOfTheDirectory) {
  const std::string mail = dir_.str() + "/Mail/";
  for (int k = 0; k < 200; ++k) test::WriteFile(dir_ / "Mail" / "f" += std::to_string(k), "");
  EXPECT_EQ(mail + "NEW.MSG", ToHostPath(mail + "NEW.MSG").path);

  test::WriteFile(dir_ / "Mail/new.msg", "");  // another program's change
  EXPECT_EQ(mail + "new.msg", ToHostPath(mail + "NEW.MSG").path);

  {
    DirectoryChange change(mail + "Other.msg");  // one of our own
    test::WriteFile(dir_ / "Mail/Other.msg", "");
    change.Added();
  }
  EXPECT_EQ(mail + "Other.msg", ToHostPath(mail + "OTHER.MSG").path);

  {
    DirectoryChange change(mail + "new.msg");
    stdfs::remove(dir_ / "Mail/new.msg");
    change.Removed();
  }
  EXPECT_EQ(mail + "NEW.MSG", ToHostPath(mail + "NEW.MSG").path);

  // A directory last changed long ago is trusted from its listing, and still seen to change.
  stdfs::last_write_time(dir_ / "Mail",
                         stdfs::last_write_time(dir_ / "Mail") - std::chrono::hours(1));
  EXPECT_EQ(mail + "LATE.MSG", ToHostPath(mail + "LATE.MSG").path);
  test::WriteFile(dir_ / "Mail/late.msg", "");
  EXPECT_EQ(mail + "late.msg", ToHostPath(mail + "LATE.MSG").path);
}

// Another program's changes made faster than they are looked at, more than the kernel keeps reports
// of, and changes within one tick of the file system's clock: none may go unseen.
TEST_F(HostPathTest, ListingsSeeEveryChangeOfAnotherProgram) {
  const std::string mail = dir_.str() + "/Mail/";
  EXPECT_EQ(mail + "LATE.MSG", ToHostPath(mail + "LATE.MSG").path);  // the listing is read
  int reports = 16384;
  if (std::ifstream limit("/proc/sys/fs/inotify/max_queued_events"); limit) limit >> reports;
  for (int k = 0; k <= reports; ++k) test::WriteFile(dir_ / "Mail" / (std::to_string(k) + ".x"), "");
  test::WriteFile(dir_ / "Mail/late.msg", "");
  EXPECT_EQ(mail + "late.msg", ToHostPath(mail + "LATE.MSG").path);
  EXPECT_EQ(mail + "17.x", ToHostPath(mail + "17.X").path);
  for (int k = 0; k < 50; ++k) {
    const std::string name = "t" + std::to_string(k) + ".msg";
    test::WriteFile(dir_ / "Mail" / name, "");
    EXPECT_EQ(mail + name, ToHostPath(mail + "T" + std::to_string(k) + ".MSG").path);
    stdfs::remove(dir_ / "Mail" / name);
    EXPECT_EQ(mail + "T" + std::to_string(k) + ".MSG",
              ToHostPath(mail + "T" + std::to_string(k) + ".MSG").path);
  }
}

// Relative paths name what the current directory makes of them: a change noted in one current
// directory never lands in the listing of another, within a step too.
TEST_F(HostPathTest, RelativeListingsFollowTheCurrentDirectory) {
  struct Back {
    std::filesystem::path was = stdfs::current_path();
    ~Back() {
      EndPathSteps();
      stdfs::current_path(was);
    }
  } back;
  stdfs::create_directories(dir_ / "one");
  stdfs::create_directories(dir_ / "two");
  BeginPathStep();
  stdfs::current_path(dir_ / "one");
  EXPECT_EQ("X", ToHostPath("X").path);  // the listing of "." is read
  ASSERT_EQ(0, fs::ChangeDirectory(dir_.str() + "/two"));
  {
    DirectoryChange change("X");
    test::WriteFile(dir_ / "two/X", "");
    change.Added();
  }
  ASSERT_EQ(0, fs::ChangeDirectory(dir_.str() + "/one"));
  EXPECT_EQ("x", ToHostPath("x").path);
}

// A listing of thousands of names, most added and many removed again by the program itself, still
// finds every name that is there in its own spelling, and none that has gone.
TEST_F(HostPathTest, ListingsOfBigDirectoriesKeepEveryName) {
  const std::string mail = dir_.str() + "/Mail/";
  EXPECT_EQ(mail + "NEW.MSG", ToHostPath(mail + "NEW.MSG").path);  // the listing is read
  for (int k = 0; k < 3000; ++k) {
    std::string name = std::to_string(k) + ".msg";
    DirectoryChange change(mail + name);
    test::WriteFile(dir_ / "Mail" / name, "");
    change.Added();
  }
  for (int k = 0; k < 3000; k += 2) {
    std::string name = std::to_string(k) + ".msg";
    DirectoryChange change(mail + name);
    stdfs::remove(dir_ / "Mail" / name);
    change.Removed();
  }
  for (int k : {0, 1, 2, 1001, 2998, 2999}) {
    std::string upper = std::to_string(k) + ".MSG";
    std::string expected = k % 2 ? std::to_string(k) + ".msg" : upper;
    EXPECT_EQ(mail + expected, ToHostPath(mail + upper).path) << k;
  }
  EXPECT_EQ(mail + "a.msg", ToHostPath(mail + "A.MSG").path);
}

// Directories once looked up are remembered; what is remembered must follow every change of the
// directories, the program's own (through the file services) and another program's.
TEST_F(HostPathTest, RememberedDirectoriesFollowChangesOfTheTree) {
  const std::string root = dir_.str();
  const std::string file = root + "/FILES/AREA/X.ZIP";  // as an upper-cased area path gives it
  stdfs::create_directory(dir_ / "Files/area");
  EXPECT_EQ(root + "/Files/area/X.ZIP", ToHostPath(file).path);
  EXPECT_EQ(root + "/Files/area/X.ZIP", ToHostPath(file).path);

  // Renamed by the program: the name is gone, and a new directory has the spelling it was given.
  ASSERT_EQ(0, fs::RenamePath(root + "/FILES/AREA", root + "/FILES/OLD"));
  EXPECT_EQ(root + "/Files/AREA/X.ZIP", ToHostPath(file).path);
  EXPECT_EQ(root + "/Files/OLD/X.ZIP", ToHostPath(root + "/FILES/OLD/X.ZIP").path);
  ASSERT_EQ(0, fs::MakeDirectory(root + "/FILES/AREA"));
  EXPECT_EQ(root + "/Files/AREA/X.ZIP", ToHostPath(file).path);

  // Removed by the program, then made again by another program in another spelling.
  ASSERT_EQ(0, fs::RemoveEntriesNamed(root + "/FILES", "area"));
  stdfs::create_directory(dir_ / "Files/Area");
  EXPECT_EQ(root + "/Files/Area/X.ZIP", ToHostPath(file).path);

  // Another program's changes: the directory swapped for one of another spelling, and a parent
  // renamed away with a new one of the old name in its place.
  stdfs::rename(dir_ / "Files/Area", dir_ / "Files/gone");
  stdfs::create_directory(dir_ / "Files/aREA");
  EXPECT_EQ(root + "/Files/aREA/X.ZIP", ToHostPath(file).path);
  stdfs::rename(dir_ / "Files", dir_ / "Moved");
  stdfs::create_directories(dir_ / "files/Area");
  EXPECT_EQ(root + "/files/Area/X.ZIP", ToHostPath(file).path);

  // A name below the remembered directory still finds its own spelling.
  test::WriteFile(dir_ / "files/Area/x.zip", "");
  EXPECT_EQ(root + "/files/Area/x.zip", ToHostPath(file).path);
}

// Within a step a directory once checked is trusted: the program's own changes are still followed,
// and another program's are seen once the step ends or a child program or a wait has run.
TEST_F(HostPathTest, WithinAStepOwnChangesAreFollowedAndOthersAfterAChild) {
  struct StepGuard {
    StepGuard() { BeginPathStep(); }
    ~StepGuard() { EndPathSteps(); }
  } step;
  const std::string root = dir_.str();
  const std::string file = root + "/FILES/AREA/X.ZIP";
  stdfs::create_directory(dir_ / "Files/area");
  EXPECT_EQ(root + "/Files/area/X.ZIP", ToHostPath(file).path);
  test::WriteFile(dir_ / "Files/area/x.zip", "");
  ASSERT_EQ(0, fs::RenamePath(root + "/FILES/AREA", root + "/FILES/OLD"));
  EXPECT_EQ(root + "/Files/OLD/x.zip", ToHostPath(root + "/FILES/OLD/X.ZIP").path);
  EXPECT_EQ(root + "/Files/AREA/X.ZIP", ToHostPath(file).path);
  ASSERT_EQ(0, fs::MakeDirectory(root + "/FILES/AREA"));
  // A new name takes the spelling given.
  ASSERT_EQ(0, fs::RenamePath(root + "/FILES/OLD/X.ZIP", root + "/FILES/AREA/X.ZIP"));
  EXPECT_EQ(root + "/Files/AREA/X.ZIP", ToHostPath(root + "/files/area/x.zip").path);
  // An exact spelling found in the step, then removed by the program.
  EXPECT_EQ(root + "/Files/AREA/X.ZIP", ToHostPath(root + "/Files/AREA/X.ZIP").path);
  ASSERT_EQ(0, fs::RemoveFile(root + "/Files/AREA/X.ZIP"));
  test::WriteFile(dir_ / "Files/AREA/x.Zip", "");
  ProgramPathCache().WaitEnded();
  EXPECT_EQ(root + "/Files/AREA/x.Zip", ToHostPath(root + "/Files/AREA/X.ZIP").path);

  // Another program swaps the directory for one of another spelling while a child runs.
  EXPECT_EQ(root + "/Files/AREA/x.Zip", ToHostPath(file).path);
  stdfs::rename(dir_ / "Files/AREA", dir_ / "Files/gone");
  stdfs::create_directory(dir_ / "Files/aRea");
  test::WriteFile(dir_ / "Files/aRea/x.ZIP", "");
  ProgramPathCache().WaitEnded();
  EXPECT_EQ(root + "/Files/aRea/x.ZIP", ToHostPath(file).path);
}

// A search reads its directory for the lookups in it too: the spellings come from that reading,
// and what the program itself or another program changes during it and after it is still seen.
TEST_F(HostPathTest, ASearchsReadingServesTheLookupsInItsDirectory) {
  const std::string root = dir_.str();
  for (const char* name : {"1.msg", "2.MSG", "Old.Txt", "Kept.Txt"}) {
    test::WriteFile(dir_ / "Mail" / name, "");
  }
  std::vector<std::string> seen;
  fs::ForEachName(root + "/MAIL/*.MSG", [&](std::string_view name) {
    // The program's own change while the reading goes on.
    if (seen.empty()) {
      EXPECT_EQ(0, fs::RemoveFile(root + "/Mail/Old.Txt"));
    }
    seen.emplace_back(name);
  });
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ((std::vector<std::string>{"1.msg", "2.MSG", "a.msg"}), seen);
  EXPECT_EQ(root + "/Mail/Kept.Txt", ToHostPath(root + "/MAIL/KEPT.TXT").path);
  EXPECT_EQ(root + "/Mail/OLD.TXT", ToHostPath(root + "/MAIL/OLD.TXT").path);
  // Another program's changes after it.
  stdfs::remove(dir_ / "Mail/Kept.Txt");
  test::WriteFile(dir_ / "Mail/new.TXT", "");
  EXPECT_EQ(root + "/Mail/KEPT.TXT", ToHostPath(root + "/MAIL/KEPT.TXT").path);
  EXPECT_EQ(root + "/Mail/new.TXT", ToHostPath(root + "/MAIL/NEW.TXT").path);
}

}  // namespace
}  // namespace quorv
