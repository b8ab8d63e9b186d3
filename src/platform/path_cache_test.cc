#include "platform/path_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "test_util.h"

namespace quorv {
namespace {

namespace stdfs = std::filesystem;

// What a step has checked is trusted until the step ends: by EndSteps, by the next BeginStep, or by
// a wait (the rule that SystemClock::Delay and RunChild rely on). Outside a step nothing is
// trusted, and a wait leaves it so.
TEST(PathCacheTest, TrustEndsWithTheStepAndAtAWait) {
  test::ScopedTempDir dir;
  stdfs::create_directory(dir / "Area");
  const std::string area = dir.str() + "/Area";
  const std::string asWritten = dir.str() + "/AREA";
  struct stat info;
  ASSERT_EQ(0, stat(area.c_str(), &info));

  struct Case {
    const char* name;
    std::function<void(PathCache&)> end;
    bool stillInStep;
  };
  const Case kCases[] = {
      {"a wait", [](PathCache& cache) { cache.WaitEnded(); }, true},
      {"the next step", [](PathCache& cache) { cache.BeginStep(); }, true},
      {"the end of the steps", [](PathCache& cache) { cache.EndSteps(); }, false},
  };
  for (const Case& c : kCases) {
    PathCache cache;
    // Outside a step: nothing is kept as checked.
    cache.RememberDirectory(asWritten, area, StampFrom(info));
    cache.NoteExisting(area, S_IFDIR);
    EXPECT_EQ(nullptr, cache.ResolvedThisStep(asWritten)) << c.name;
    EXPECT_EQ(std::nullopt, cache.ExistingThisStep(area)) << c.name;
    cache.WaitEnded();
    EXPECT_FALSE(cache.InStep()) << c.name;

    cache.BeginStep();
    ASSERT_EQ("Area", cache.FindOtherSpelling(dir.str(), "AREA", std::nullopt)) << c.name;
    ASSERT_TRUE(cache.FindOtherSpelling(area, "X", std::nullopt) == std::nullopt) << c.name;
    cache.RememberDirectory(asWritten, area, StampFrom(info));
    cache.NoteExisting(area, S_IFDIR);
    uint64_t device = 0, inode = 0;
    ASSERT_TRUE(cache.KnownDirectoryIdentity(area, &device, &inode)) << c.name;
    EXPECT_EQ(static_cast<uint64_t>(info.st_ino), inode) << c.name;
    ASSERT_NE(nullptr, cache.ResolvedThisStep(asWritten)) << c.name;
    EXPECT_EQ(area, *cache.ResolvedThisStep(asWritten)) << c.name;
    EXPECT_EQ(S_IFDIR, cache.ExistingThisStep(area)) << c.name;
    std::optional<PathCache::StillThere> trusted = cache.ResolvedStillThere(asWritten);
    ASSERT_TRUE(trusted) << c.name;
    EXPECT_FALSE(trusted->fresh) << c.name;  // no stat needed

    c.end(cache);
    EXPECT_EQ(c.stillInStep, cache.InStep()) << c.name;
    EXPECT_FALSE(cache.KnownDirectoryIdentity(area, &device, &inode)) << c.name;
    EXPECT_EQ(nullptr, cache.ResolvedThisStep(asWritten)) << c.name;
    EXPECT_EQ(std::nullopt, cache.ExistingThisStep(area)) << c.name;
    std::optional<PathCache::StillThere> checked = cache.ResolvedStillThere(asWritten);
    ASSERT_TRUE(checked) << c.name;
    EXPECT_TRUE(checked->fresh) << c.name;  // a stat showed it still there
    EXPECT_EQ(area, *checked->host) << c.name;
  }
}

// A remembered directory that another program has swapped for another one of the same name is
// not used, and is forgotten.
TEST(PathCacheTest, ResolvedDirectoriesAreCheckedByTheirIdentity) {
  test::ScopedTempDir dir;
  stdfs::create_directory(dir / "Area");
  const std::string area = dir.str() + "/Area";
  std::optional<DirStamp> stamp = StampOf(area);
  ASSERT_TRUE(stamp);
  EXPECT_EQ(std::nullopt, StampOf(dir.str() + "/none"));
  PathCache cache;
  cache.RememberDirectory(dir.str() + "/AREA", area, *stamp);
  stdfs::rename(dir / "Area", dir / "Old");
  stdfs::create_directory(dir / "Area");
  EXPECT_FALSE(cache.ResolvedStillThere(dir.str() + "/AREA"));
  stdfs::remove(dir / "Area");
  stdfs::rename(dir / "Old", dir / "Area");
  EXPECT_FALSE(cache.ResolvedStillThere(dir.str() + "/AREA"));  // forgotten
}

// The program's own change keeps a listing as current as a fresh reading would be, in a step
// without a stat of the directory of its own; a change that failed leaves it to be checked.
TEST(PathCacheTest, OwnChangesKeepTheListingCurrent) {
  test::ScopedTempDir dir;
  const std::string in = dir.str();
  PathCache cache;
  cache.BeginStep();
  EXPECT_EQ(std::nullopt, cache.FindOtherSpelling(in, "A.TIC", std::nullopt));  // read
  ASSERT_TRUE(cache.BeginChange(in));
  test::WriteFile(dir / "a.tic", "");
  cache.ChangeMade(in, "a.tic", true, true);
  std::optional<DirStamp> trusted = cache.TrustedStamp(in);
  ASSERT_TRUE(trusted);
  PathCache::ListedName listed = cache.LookUpListed(in, *trusted, "A.TIC");
  EXPECT_TRUE(listed.known);
  EXPECT_EQ("a.tic", listed.spelling);

  ASSERT_TRUE(cache.BeginChange(in));
  cache.ChangeFailed(in);
  EXPECT_FALSE(cache.TrustedStamp(in));
  cache.EndSteps();
}

}  // namespace
}  // namespace quorv
