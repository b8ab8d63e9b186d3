/*
 * Table-driven checks of two decisions: whether a candidate name is a renamed copy of a file's
 * name, and whether an address is a TIC's sender, one of its seen-bys or neither. A mismatch
 * prints its row's input and does not stop the loop, so one bad row cannot hide the others.
 */
#include "toss/hub_checks.h"

#include <gtest/gtest.h>

namespace quorv {
namespace {

TEST(IsRenamedNameTest, NamesAMailerGivesASecondFileOfTheSameName) {
  struct Case {
    const char* file;
    const char* candidate;
    bool renamed;
  };
  // Digits may replace the tail of the extension (ZI1, Z01) or follow the whole name after a dot
  // (ZIP.12). Digits inside the extension (Z1P) or at the end of a name without one (READM1) do
  // not count.
  const Case kCases[] = {
      {"FOO.ZIP", "FOO.ZI1", true},    {"FOO.ZIP", "FOO.Z01", true},
      {"FOO.ZIP", "foo.zi9", true},    {"foo.zip", "FOO.ZIP.1", true},
      {"FOO.ZIP", "foo.zip.12", true}, {"README", "README.3", true},
      {"FOO.Z", "FOO.7", true},        {"FOO.TAR.GZ", "FOO.TAR.G1", true},
      {"FOO.ZIP", "FOO.ZIP", false},   {"FOO.ZIP", "foo.zip", false},
      {"FOO.ZIP", "FOO.Z1P", false},   {"FOO.ZIP", "FOO.001", false},
      {"FOO.ZIP", "FOO.ZIX", false},   {"FOO.ZIP", "FOO.ZI12", false},
      {"FOO.ZIP", "FOO.ZIP.", false},  {"FOO.ZIP", "FOO.ZIP.1A", false},
      {"FOO.ZIP", "FOO.ZIP1", false},  {"FOO.ZIP", "BAR.ZI1", false},
      {"FOO.ZIP", "FOO1.ZIP", false},  {"README", "READM1", false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(IsRenamedName(c.file, c.candidate), c.renamed) << c.file << " " << c.candidate;
  }
}

TEST(SeenSystemsTest, TheSenderAndTheSeenbysAsSystems) {
  TicLines lines;
  lines.lines = {"Area UTILS",        "From 1:1/1@fidonet",   "File FOO.ZIP",
                 "Seenby 234/6",      "SEENBY 2:250/101",     "Seenby 3:3/3 3:3/4.2",
                 "Desc Seenby 4:4/4", "Seenby not-an-address"};
  // The 1 is the zone for addresses written without one, so "Seenby 234/6" matches 1:234/6 but not
  // 2:234/6.
  const SeenSystems seen(lines, 1);
  struct Case {
    const char* address;
    SeenSystems::Seen seen;
  };
  // Point 0 equals no point, while any other point is a different system.
  const Case kCases[] = {
      {"1:1/1", SeenSystems::Seen::kSender},       {"1:1/1.0@othernet", SeenSystems::Seen::kSender},
      {"1:1/1.1", SeenSystems::Seen::kNot},        {"2:1/1", SeenSystems::Seen::kNot},
      {"1:234/6", SeenSystems::Seen::kSeenby},     {"2:234/6", SeenSystems::Seen::kNot},
      {"2:250/101.0", SeenSystems::Seen::kSeenby}, {"2:250/101.7", SeenSystems::Seen::kNot},
      {"3:3/4.2", SeenSystems::Seen::kSeenby},     {"3:3/4", SeenSystems::Seen::kNot},
      {"4:4/4", SeenSystems::Seen::kNot},          {"", SeenSystems::Seen::kNot},
  };
  for (const Case& c : kCases) EXPECT_EQ(seen.Of(c.address), c.seen) << c.address;
}

}  // namespace
}  // namespace quorv
