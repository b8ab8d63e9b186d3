/*
 * Checks the path functions against tables, one row per path. The loops use EXPECT, so a failed
 * row does not stop those after it, and the path streamed into the message tells which row failed.
 * Only the program path table depends on the environment, which its test prepares before the loop.
 */
#include "platform/path_syntax.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "test_util.h"

namespace quorv {
namespace {

TEST(PathStyleTest, StyleSeparatorAndEnd) {
  struct Case {
    const char* path;
    bool posix;
    bool endsWithSeparator;
  };
  // The leading '/' of "/mixed\name" decides before its backslash is looked at; in "C:\FD/IN" the
  // backslash outweighs the slash.
  const Case kCases[] = {
      {"/srv/fido/in", true, false}, {"/srv/fido/in/", true, true},
      {"fido/in", true, false},      {"C:\\FD\\IN\\", false, true},
      {"C:\\FD/IN", false, false},   {"/mixed\\name", true, false},
      {"WORK", false, false},        {"", false, false},
      {"C:", false, false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.posix, IsPosixStyle(c.path)) << c.path;
    EXPECT_EQ(c.posix ? '/' : '\\', SeparatorFor(c.path)) << c.path;
    EXPECT_EQ(c.endsWithSeparator, EndsWithSeparator(c.path)) << c.path;
  }
  EXPECT_TRUE(IsPathSeparator('/'));
  EXPECT_TRUE(IsPathSeparator('\\'));
  EXPECT_FALSE(IsPathSeparator(':'));
}

TEST(PathSyntaxTest, HostPathsSplitIntoDirectoryAndName) {
  struct Case {
    const char* path;
    const char* directory;
    const char* name;
  };
  const Case kCases[] = {
      {"/srv/fido/in/a.tic", "/srv/fido/in", "a.tic"},
      {"/srv/fido/in//", "/srv/fido", "in"},  // the trailing separators are not the name's
      {"/a.tic", "/", "a.tic"},
      {"a.tic", ".", "a.tic"},
      {"in/a.tic", "in", "a.tic"},
      {"/", "/", ""},
  };
  for (const Case& c : kCases) {
    std::string directory, name;
    SplitHostPath(c.path, &directory, &name);
    EXPECT_EQ(c.directory, directory) << c.path;
    EXPECT_EQ(c.name, name) << c.path;
  }
}

TEST(PathSyntaxTest, ProgramPathsSplitIntoBaseAndNames) {
  // The doubled slash at the end must be gone from the base that the rows for drive C expect.
  test::ScopedEnv drive("QUORV_DRIVE_C", "/srv/fido//");
  test::ScopedEnv empty("QUORV_DRIVE_Q", "");
  struct Case {
    const char* path;
    int error;
    const char* base;
    std::vector<std::string> names;
    bool trailing;
  };
  // The row "\FD/IN" holds both separators and so takes the scan that tests each character; the
  // others search for a single one.
  const Case kCases[] = {
      {"C:\\\\FD\\IN\\", 0, "/srv/fido", {"FD", "IN"}, true},
      {"c:/fd/in", 0, "/srv/fido", {"fd", "in"}, false},
      {"C:FD\\.\\..", 0, "/srv/fido", {"FD", ".", ".."}, false},  // from the drive's root
      {"C:", 0, "/srv/fido", {}, false},
      {"C:\\", 0, "/srv/fido", {}, true},
      {"\\FD/IN", 0, "/", {"FD", "IN"}, false},
      {"fd\\in\\", 0, "", {"fd", "in"}, true},
      {"", 0, "", {}, false},
      {"Q:\\FD", kDosPathNotFound, "", {}, false},
      {"1:\\FD", 0, "", {"1:", "FD"}, false},  // not a drive letter
  };
  // One object serves all rows, so names left from an earlier row would show up in the "C:" row,
  // which expects none.
  ProgramPathParts parts;
  for (const Case& c : kCases) {
    EXPECT_EQ(c.error, SplitProgramPath(c.path, &parts)) << c.path;
    if (c.error != 0) continue;
    EXPECT_EQ(c.base, parts.base) << c.path;
    EXPECT_EQ(c.names, std::vector<std::string>(parts.components.begin(), parts.components.end()))
        << c.path;
    EXPECT_EQ(c.trailing, parts.trailingSeparator) << c.path;
  }
}

}  // namespace
}  // namespace quorv
