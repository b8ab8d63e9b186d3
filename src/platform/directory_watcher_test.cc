#include "platform/directory_watcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_util.h"

namespace quorv {
namespace {

namespace stdfs = std::filesystem;

// Writes each report down as a line.
class Recorder : public DirectoryWatcher::Listener {
 public:
  void Added(int, const std::string& directory, std::string_view name) override {
    reports.push_back("+ " + stdfs::path(directory).filename().string() + " " + std::string(name));
  }
  void Removed(int, const std::string& directory, std::string_view name) override {
    reports.push_back("- " + stdfs::path(directory).filename().string() + " " + std::string(name));
  }
  void Gone(int, const std::string& directory) override {
    reports.push_back("gone " + stdfs::path(directory).filename().string());
  }
  std::vector<std::string> reports;
};

// Every change of a watched directory is reported in the order it was made, by whoever made it;
// one directory has one watch, and an unwatched one reports nothing.
TEST(DirectoryWatcherTest, ReportsEveryChangeInOrder) {
  test::ScopedTempDir dir;
  stdfs::create_directory(dir / "in");
  stdfs::create_directory(dir / "out");
  ASSERT_TRUE(ReportsEveryChange(dir.str()));  // the test's own directory is local
  DirectoryWatcher watcher;
  EXPECT_FALSE(watcher.Active());
  Recorder recorder;
  EXPECT_TRUE(watcher.CatchUp(recorder));  // nothing watched, nothing to read
  const int in = watcher.Watch(dir.str() + "/in");
  const int out = watcher.Watch(dir.str() + "/out");
  ASSERT_GE(in, 0);
  ASSERT_GE(out, 0);
  EXPECT_TRUE(watcher.Active());
  EXPECT_EQ(-1, watcher.Watch(dir.str() + "/in/."));  // the same directory by another path
  EXPECT_EQ(-1, watcher.Watch(dir.str() + "/none"));

  test::WriteFile(dir / "in/A.TIC", "");
  stdfs::create_directory(dir / "in/sub");
  stdfs::rename(dir / "in/A.TIC", dir / "out/a.tic");
  stdfs::remove(dir / "out/a.tic");
  test::WriteFile(dir / "in/sub/deeper", "");  // below the watched directory: not its change
  ASSERT_TRUE(watcher.CatchUp(recorder));
  EXPECT_EQ((std::vector<std::string>{"+ in A.TIC", "+ in sub", "- in A.TIC", "+ out a.tic",
                                      "- out a.tic"}),
            recorder.reports);

  recorder.reports.clear();
  watcher.Unwatch(out);
  test::WriteFile(dir / "out/b.tic", "");
  stdfs::remove_all(dir / "in");
  ASSERT_TRUE(watcher.CatchUp(recorder));
  EXPECT_EQ((std::vector<std::string>{"- in sub", "gone in", "gone in"}), recorder.reports);

  watcher.Reset();
  EXPECT_FALSE(watcher.Active());
}

}  // namespace
}  // namespace quorv
