// The paths the console and the log show: with a POSIX-style configuration each directory as it
// is spelled on disk, whatever case the configuration gave it (area paths are upper-cased when
// read), so that it can be pasted into a shell; with a DOS-style one as the program built it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"

namespace quorv::test {
namespace {

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

TEST(ShownPathsTest, APosixConfigurationShowsTheDiskSpellingAndADosOneItsOwn) {
  ScopedTempDir dir;
  const std::string root = dir.str();
  for (const char* sub : {"In", "Prog", "Files/Util"})
    std::filesystem::create_directories(dir / sub);
  struct Case {
    const char* name;
    std::vector<std::string> directories;  // TICDIR, QUORV, the area's PATH
    std::string shown;                     // the area's directory as the run shows it
  };
  const Case kCases[] = {
      {"POSIX, lower-case",
       {Lower(root) + "/in", Lower(root) + "/prog", Lower(root) + "/files/util"},
       root + "/Files/Util"},
      {"DOS", {"C:\\IN", "C:\\PROG", "C:\\files\\util"}, "C:\\FILES\\UTIL"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "QUORV.CFG",
              CrLf({"ADDRESS 1:2/3", "TICDIR " + c.directories[0], "QUORV " + c.directories[1],
                    "AREA UTIL", "PATH " + c.directories[2], "PASSWORD SECRET"}));
    WriteFile(dir / "In/FOO.ZIP", "12345");
    WriteFile(dir / "In/FOO.TIC",
              CrLf({"Area UTIL", "File FOO.ZIP", "Desc A file", "From 1:2/9", "Pw SECRET"}));
    const QuorvRun run = RunQuorv(dir.path(), {}, {}, {"QUORV_DRIVE_C=" + root});
    ASSERT_EQ(0, run.status) << ::testing::PrintToString(run.console);
    EXPECT_TRUE(Contains(run.console, "File moved to " + c.shown + " successfully!"))
        << ::testing::PrintToString(run.console);
    EXPECT_TRUE(
        Contains(WithoutTimes(LastRun(run.log)), "+ hh:mm:ss  Moved file FOO.ZIP to " + c.shown));
    std::filesystem::remove(dir / "Files/Util/FOO.ZIP");
  }
}

}  // namespace
}  // namespace quorv::test
