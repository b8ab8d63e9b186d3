#include "toss/dupe_store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "test_util.h"

namespace quorv {
namespace {

LocalTime Date(int year, int month, int day) {
  LocalTime date;
  date.year = year;
  date.month = month;
  date.day = day;
  return date;
}

const LocalTime kToday = Date(2026, 12, 26);

// What one run remembers, the next run finds: by area and name in any case, with the same size and
// CRC; a file of the name with another CRC or size, or in another area, is another file.
TEST(DupeStoreTest, FindsWhatAnEarlierRunRemembered) {
  test::ScopedTempDir dir;
  const std::string quorvDir = dir.str() + "/";
  {
    DupeStore store = DupeStore::Load(quorvDir, kToday, 30);
    EXPECT_TRUE(store.entries().empty());
    EXPECT_FALSE(test::Exists(dir / "QUORV.DUP")) << "a store is made only to remember a file";
    store.Remember("UTILS", "FOO.ZIP", 1234, 0x1A2B3C4Du, kToday);
    store.Remember("NODELIST", "nodelist.z26", 99, 0xDEADBEEFu, Date(2026, 12, 27));
    store.Remember("UTILS", "foo.zip", 1234, 0x1A2B3C4Du, kToday);  // remembered already
    EXPECT_NE(nullptr, store.Find("UTILS", "FOO.ZIP", 1234, 0x1A2B3C4Du));
  }
  EXPECT_EQ(
      "2026-12-26 1A2B3C4D 1234 FOO.ZIP UTILS\r\n2026-12-27 DEADBEEF 99 nodelist.z26 NODELIST\r\n",
      test::ReadFile(dir / "QUORV.DUP"));

  DupeStore store = DupeStore::Load(quorvDir, Date(2026, 12, 28), 30);
  ASSERT_EQ(2u, store.entries().size());
  const DupeEntry* foo = store.Find("utils", "Foo.Zip", 1234, 0x1A2B3C4Du);
  ASSERT_NE(nullptr, foo);
  EXPECT_EQ("2026-12-26", DayText(foo->day));
  EXPECT_NE(nullptr, store.Find("NODELIST", "NODELIST.Z26", 99, 0xDEADBEEFu));
  EXPECT_EQ(nullptr, store.Find("UTILS", "FOO.ZIP", 1234, 0x1A2B3C4Eu)) << "another CRC";
  EXPECT_EQ(nullptr, store.Find("UTILS", "FOO.ZIP", 1235, 0x1A2B3C4Du)) << "another size";
  EXPECT_EQ(nullptr, store.Find("GAMES", "FOO.ZIP", 1234, 0x1A2B3C4Du)) << "another area";
  // A file remembered in this run is found in it too, and appended after what was there.
  store.Remember("GAMES", "FOO.ZIP", 1234, 0x1A2B3C4Du, Date(2026, 12, 28));
  EXPECT_NE(nullptr, store.Find("GAMES", "FOO.ZIP", 1234, 0x1A2B3C4Du));
  EXPECT_EQ(3u, DupeStore::Load(quorvDir, Date(2026, 12, 28), 30).entries().size());
}

// Entries older than the days kept are dropped, and the store is written anew without them; one
// within them, or dated after today by a clock set back no further, is kept.
TEST(DupeStoreTest, DropsEntriesOlderThanTheDaysKept) {
  test::ScopedTempDir dir;
  const std::string quorvDir = dir.str() + "/";
  const std::string kept =
      "2026-12-16 00000001 1 TEN.ZIP A\r\n"     // 10 days old
      "2026-12-26 00000002 2 TODAY.ZIP A\r\n"   // today
      "2027-01-05 00000003 3 AHEAD.ZIP A\r\n";  // 10 days ahead
  test::WriteFile(dir / "QUORV.DUP", "2026-12-15 00000004 4 ELEVEN.ZIP A\r\n" + kept +
                                         "2027-01-06 00000005 5 FAR.ZIP A\r\n"
                                         "2025-12-26 00000006 6 YEAR.ZIP A\r\n");
  DupeStore store = DupeStore::Load(quorvDir, kToday, 10);
  EXPECT_EQ(3u, store.entries().size());
  EXPECT_EQ(nullptr, store.Find("A", "ELEVEN.ZIP", 4, 4));
  EXPECT_NE(nullptr, store.Find("A", "TEN.ZIP", 1, 1));
  EXPECT_EQ(kept, test::ReadFile(dir / "QUORV.DUP"));
  EXPECT_FALSE(test::Exists(dir / "QUORV~.DUP"));

  // Across a month's and a year's end, and a leap day.
  size_t dropped = 0;
  EXPECT_EQ(1u, ParseDupeStore("2024-02-28 00000001 1 A.ZIP A\r\n", DayNumber(Date(2024, 3, 1)), 2,
                               &dropped)
                    .size());
  EXPECT_EQ(0u, ParseDupeStore("2024-02-28 00000001 1 A.ZIP A\r\n", DayNumber(Date(2024, 3, 2)), 2,
                               &dropped)
                    .size());
  EXPECT_EQ(1u, dropped);
  for (const char* date : {"1980-01-01", "2000-02-29", "2024-12-31", "2099-12-31"}) {
    LocalTime local;
    ASSERT_EQ(3, std::sscanf(date, "%d-%d-%d", &local.year, &local.month, &local.day));
    EXPECT_EQ(date, DayText(DayNumber(local)));
  }
}

// A store that a kill cut short, or that holds lines that are no entry, is read for what it holds
// whole: the rest is dropped and the store written anew, so that the next line remembered does not
// join a line cut short.
TEST(DupeStoreTest, ALineCutShortOrNoEntryIsDropped) {
  const std::string good = "2026-12-26 1A2B3C4D 1234 FOO.ZIP UTILS\r\n";
  const std::string kBad[] = {
      "2026-12-26 1A2B3C4D 1234 FOO.ZIP\r\n",                          // no area
      "2026-12-26 1A2B3C4D 1234\r\n",                                  // no name
      "2026-13-26 1A2B3C4D 1234 FOO.ZIP UTILS\r\n",                    // no month 13
      "2026-12-00 1A2B3C4D 1234 FOO.ZIP UTILS\r\n",                    // no day 0
      "2026-02-29 1A2B3C4D 1234 FOO.ZIP UTILS\r\n",                    // no leap year
      "1979-12-26 1A2B3C4D 1234 FOO.ZIP UTILS\r\n",                    // before the day count
      "26-12-2026 1A2B3C4D 1234 FOO.ZIP UTILS\r\n",                    // another date order
      "2026-12-26 1A2B3C4 1234 FOO.ZIP UTILS\r\n",                     // seven digits
      "2026-12-26 1A2B3C4G 1234 FOO.ZIP UTILS\r\n",                    // no hex digit
      "2026-12-26 1A2B3C4D -1 FOO.ZIP UTILS\r\n",                      // a negative size
      "2026-12-26 1A2B3C4D +1 FOO.ZIP UTILS\r\n",                      // a sign
      "2026-12-26 1A2B3C4D 1x FOO.ZIP UTILS\r\n",                      // no number
      "2026-12-26 1A2B3C4D 1234 ../FOO.ZIP UTILS\r\n",                 // a path
      "2026-12-26 1A2B3C4D 1234 FOO.ZIP UTILS \r\n",                   // a blank after the tag
      "2026-12-26  1A2B3C4D 1234 FOO.ZIP UTILS\r\n",                   // two blanks
      std::string("2026-12-26 1A2B3C4D 1234 FOO.ZIP UT\0LS\r\n", 40),  // a NUL
      "\r\n",
      "2026-12-26 1A2B3C4D 1234 BAR.ZIP UTILS",  // cut short: no line end
  };
  for (const std::string& bad : kBad) {
    SCOPED_TRACE(bad);
    test::ScopedTempDir dir;
    const std::string quorvDir = dir.str() + "/";
    test::WriteFile(dir / "QUORV.DUP", good + bad);
    DupeStore store = DupeStore::Load(quorvDir, kToday, 30);
    EXPECT_EQ(1u, store.entries().size());
    EXPECT_EQ(good, test::ReadFile(dir / "QUORV.DUP"));
    store.Remember("UTILS", "BAR.ZIP", 5, 5, kToday);
    EXPECT_EQ(2u, DupeStore::Load(quorvDir, kToday, 30).entries().size());
  }

  // Bytes of no text at all: nothing is taken from them, and the store stays usable.
  test::ScopedTempDir dir;
  test::WriteFile(dir / "QUORV.DUP", std::string("\x00\xFF\x1A\n\n\r\r\n garbage\n\x7F", 15));
  DupeStore store = DupeStore::Load(dir.str() + "/", kToday, 30);
  EXPECT_TRUE(store.entries().empty());
  EXPECT_EQ("", test::ReadFile(dir / "QUORV.DUP"));
  // A whole store is left as it is, not written anew: a link to it still names it.
  test::WriteFile(dir / "QUORV.DUP", good);
  std::filesystem::create_hard_link(dir / "QUORV.DUP", dir / "LINK");
  EXPECT_EQ(1u, DupeStore::Load(dir.str() + "/", kToday, 30).entries().size());
  EXPECT_TRUE(std::filesystem::equivalent(dir / "QUORV.DUP", dir / "LINK"));
}

}  // namespace
}  // namespace quorv
