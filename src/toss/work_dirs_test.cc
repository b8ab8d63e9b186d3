/*
 * Runs the directory steps against a real temporary directory and checks what they leave on the
 * disk, the screen and in the log, and the level they stop with. The fixture opens the log in that
 * directory before a step can change the current one; Log() closes it to read it back, so it comes
 * last in a test.
 */
#include "toss/work_dirs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "context_test_bed.h"
#include "fixed_clock.h"
#include "log/log_file.h"
#include "platform/console.h"
#include "platform/stop.h"
#include "scripted_keys.h"
#include "test_util.h"

namespace quorv {
namespace {

class WorkDirsTest : public ::testing::Test {
 protected:
  // cwd_ is built from dir_, so dir_ must stay declared before it; likewise clock_ before log_.
  // The program directory is made here because the steps create just the last part of a path.
  WorkDirsTest() : cwd_(dir_.path()) {
    settings_.quorvDir = dir_.str() + "/prog/";
    std::filesystem::create_directories(dir_ / "prog");
    log_.OpenLog();
  }

  std::string Log() {
    log_.CloseLog();
    return test::ReadFile(dir_ / "QUORV.LOG");
  }

  int StopLevel(void (*step)(Console&, LogFile&, const Settings&)) {
    try {
      step(console_, log_, settings_);
    } catch (const ErrorLevelStop& stop) {
      return stop.level();
    }
    return 0;
  }

  test::ScopedTempDir dir_;
  test::ScopedCurrentDir cwd_;
  Console console_;
  FixedClock clock_{LocalTime{1995, 6, 5, 1, 9, 5, 3}};
  Settings settings_;
  LogFile log_{clock_};
};

TEST_F(WorkDirsTest, MissingDirectoriesAreMadeAndLoggedOnce) {
  EnterWorkDirectory(console_, log_, settings_);
  EnsureTicsDirectory(console_, log_, settings_);
  EnsureTicsDirectory(console_, log_, settings_);
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "prog/TICS"));
  EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), dir_ / "prog/WORK"));
  // Each creation writes a blank line, the text and a blank line, six rows in all; ScreenRows
  // drops the last. The repeated TICS call finds the directory and adds nothing.
  EXPECT_EQ(
      (std::vector<std::string>{"", "Created WORK directory!", "", "", "Created TICS directory!"}),
      test::ScreenRows(console_));
  EXPECT_EQ(
      test::CrLf({"+ 09:05:03  Created WORK directory!", "+ 09:05:03  Created TICS directory!"}),
      Log());
}

TEST_F(WorkDirsTest, AccessDeniedIsLetThroughAndEnteringThenFails) {
  // A file named WORK: making the directory is refused as "access denied", which does not stop
  // the run; entering it does. Nothing was created, and the log says so.
  test::WriteFile(dir_ / "prog/WORK", "");
  EXPECT_EQ(4, StopLevel(EnterWorkDirectory));
  EXPECT_EQ(test::CrLf({"! 09:05:03  Unable to create WORK directory! (Error 5)",
                        "! 09:05:03  Unable to change to WORK directory!"}),
            Log());
}

TEST_F(WorkDirsTest, OtherFailuresToMakeThemStopTheRun) {
  // The parent is missing, so making either directory fails with an error other than access
  // denied, and the run stops before anything is logged.
  settings_.quorvDir = dir_.str() + "/missing/prog/";
  EXPECT_EQ(8, StopLevel(EnsureWorkDirectory));
  EXPECT_EQ(9, StopLevel(EnsureTicsDirectory));
  EXPECT_EQ("", Log());
}

// TICS ends with the separator and WORK does not. Just strings are built, so the backslash paths
// need no such directory.
TEST(WorkDirsPathTest, TicsTakesTheSeparatorOfTheProgramDirectory) {
  Settings settings;
  settings.quorvDir = "C:\\QUORV\\";
  EXPECT_EQ("C:\\QUORV\\TICS\\", TicsDirectory(settings));
  EXPECT_EQ("C:\\QUORV\\WORK", WorkDirectory(settings));
  settings.quorvDir = "/srv/quorv/";
  EXPECT_EQ("/srv/quorv/TICS/", TicsDirectory(settings));
}

}  // namespace
}  // namespace quorv
