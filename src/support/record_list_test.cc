/*
 * Exercises the cursor rules of RecordList first, then what the typed lists add to them. The
 * expected positions follow from one rule: Add inserts after the cursor and moves it to the new
 * element, so a GoTo or a lookup before an Add decides where the record lands. The downlink and
 * file name tests change lists in the middle to show that their indexes still agree with the
 * records.
 */
#include "support/record_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorv {
namespace {

// Leaves the cursor on the last element, so a test that wants another place must call GoTo first.
RecordList<std::string> ListOf(const std::vector<std::string>& texts) {
  RecordList<std::string> list;
  for (const std::string& text : texts) list.Add(text);
  return list;
}

// Reads through ElementAt, which leaves the cursor of the list under test where it was.
std::vector<std::string> Contents(const RecordList<std::string>& list) {
  std::vector<std::string> texts;
  for (int32_t i = 1; i <= list.Count(); ++i) texts.push_back(*list.ElementAt(i));
  return texts;
}

TEST(RecordListTest, AddKeepsTheOrderOfLoading) {
  RecordList<std::string> list = ListOf({"A", "B", "C"});
  EXPECT_EQ(3, list.Count());
  EXPECT_EQ(3, list.CurrentIndex());
  EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), Contents(list));
}

TEST(RecordListTest, GoToStopsAtEitherEnd) {
  struct Case {
    int32_t n;
    int32_t index;
  };
  // With three elements, 8 stops at 3, while 0 and -5 stop at 1. The cases share one list, as the
  // result does not depend on where the cursor was.
  const Case kCases[] = {{2, 2}, {1, 1}, {3, 3}, {8, 3}, {0, 1}, {-5, 1}};
  RecordList<std::string> list = ListOf({"A", "B", "C"});
  for (const Case& c : kCases) {
    list.GoTo(c.n);
    EXPECT_EQ(c.index, list.CurrentIndex()) << c.n;
    EXPECT_EQ(*list.ElementAt(c.index), *list.CurrentElement()) << c.n;
  }
}

TEST(RecordListTest, EmptyList) {
  RecordList<std::string> list;
  EXPECT_EQ(0, list.Count());
  EXPECT_EQ(0, list.CurrentIndex());
  EXPECT_EQ(nullptr, list.CurrentElement());
  EXPECT_EQ(nullptr, list.ElementAt(1));
  // The index is now 1 with nothing under it. The Add below must still put its record first and
  // not count from that index.
  list.GoTo(1);
  EXPECT_EQ(1, list.CurrentIndex());
  EXPECT_EQ(nullptr, list.CurrentElement());
  list.Add("A");
  EXPECT_EQ(1, list.Count());
  EXPECT_EQ(1, list.CurrentIndex());
  EXPECT_EQ("A", *list.CurrentElement());
}

TEST(RecordListTest, ElementAtDoesNotMoveTheCursor) {
  RecordList<std::string> list = ListOf({"A", "B", "C", "D"});
  list.GoTo(2);
  EXPECT_EQ(nullptr, list.ElementAt(0));
  EXPECT_EQ(nullptr, list.ElementAt(5));
  EXPECT_EQ("A", *list.ElementAt(1));
  EXPECT_EQ("C", *list.ElementAt(3));
  EXPECT_EQ("D", *list.ElementAt(4));
  EXPECT_EQ(2, list.CurrentIndex());
  EXPECT_EQ("B", *list.CurrentElement());
}

TEST(RecordListTest, AddInsertsDirectlyAfterTheCursor) {
  RecordList<std::string> list = ListOf({"A", "B", "C"});
  // With the cursor on B the new element goes in before C and becomes position 3.
  list.GoTo(2);
  EXPECT_EQ(kListDone, list.Add("N"));
  EXPECT_EQ(3, list.CurrentIndex());
  EXPECT_EQ("N", *list.CurrentElement());
  EXPECT_EQ((std::vector<std::string>{"A", "B", "N", "C"}), Contents(list));
}

TEST(RecordListTest, ReplaceDataAndClear) {
  RecordList<std::string> list = ListOf({"A", "B"});
  EXPECT_EQ(kListDone, list.ReplaceData(1, "Z"));
  EXPECT_EQ(kListNoElement, list.ReplaceData(3, "Y"));
  EXPECT_EQ(kListNoElement, list.ReplaceData(0, "Y"));
  EXPECT_EQ((std::vector<std::string>{"Z", "B"}), Contents(list));
  list.Clear();
  EXPECT_EQ(0, list.Count());
  EXPECT_EQ(0, list.CurrentIndex());
  // Clear put the cursor back to 0, and the first Add after it starts the list again at position
  // 1.
  list.Add("C");
  EXPECT_EQ((std::vector<std::string>{"C"}), Contents(list));
}

TEST(UplinkListTest, UplinkAtMovesOnlyWithinTheList) {
  UplinkList uplinks;
  EXPECT_EQ("", uplinks.UplinkAt(1));
  uplinks.AddUplink("1:234/5");
  uplinks.AddUplink("2:250/7");
  uplinks.AddUplink("3:633/2");
  EXPECT_EQ("2:250/7", uplinks.UplinkAt(2));
  EXPECT_EQ(2, uplinks.CurrentIndex());
  // GoTo alone would stop at 3 for this position. UplinkAt checks the range first, so the cursor
  // stays on 2.
  EXPECT_EQ("", uplinks.UplinkAt(4));
  EXPECT_EQ("", uplinks.UplinkAt(0));
  EXPECT_EQ(2, uplinks.CurrentIndex());
}

TEST(DownlinkListTest, CounterForAddsAMissingAddressAfterTheLastEntry) {
  DownlinkList table;
  EXPECT_EQ(0, table.CounterFor("1:234/56"));
  EXPECT_EQ(1, table.Count());
  EXPECT_EQ(1, table.currentEntry());

  table.AddDownlink("1:234/57", 5);
  table.AddDownlink("1:234/58", 7);
  // An Add from here would land at position 2. CounterFor has to go to the end first, which gives
  // position 4.
  table.GoTo(1);
  EXPECT_EQ(0, table.CounterFor("2:250/1"));
  EXPECT_EQ(4, table.Count());
  EXPECT_EQ(4, table.currentEntry());
  EXPECT_EQ(4, table.CurrentIndex());
  EXPECT_EQ("2:250/1", table.ElementAt(4)->address);
}

TEST(DownlinkListTest, SetCurrentCounterChangesOnlyTheEntryFound) {
  DownlinkList table;
  table.AddDownlink("1:234/56", 12);
  table.AddDownlink("1:234/57", 999);
  // Loading entries selects none of them; only CounterFor does, so there is nothing to change yet.
  EXPECT_EQ(kListNoElement, table.SetCurrentCounter(3));

  EXPECT_EQ(0, table.CounterFor("1:234/58"));
  EXPECT_EQ(kListDone, table.SetCurrentCounter(1));
  // The second lookup finds the entry added by the first and returns the number set in between.
  EXPECT_EQ(1, table.CounterFor("1:234/58"));

  EXPECT_EQ(999, table.CounterFor("1:234/57"));
  EXPECT_EQ(2, table.CurrentIndex());
  EXPECT_EQ(kListDone, table.SetCurrentCounter(1));

  struct Row {
    const char* address;
    uint16_t counter;
    uint16_t counterAtLoad;
  };
  // The second row keeps 999 as its loaded value although its counter went to 1, and the entry
  // added in the run has 0 there.
  const Row kRows[] = {{"1:234/56", 12, 12}, {"1:234/57", 1, 999}, {"1:234/58", 1, 0}};
  ASSERT_EQ(3, table.Count());
  for (int32_t i = 1; i <= 3; ++i) {
    DownlinkCounter entry = table.DownlinkAt(i);
    EXPECT_EQ(kRows[i - 1].address, entry.address) << i;
    EXPECT_EQ(kRows[i - 1].counter, entry.counter) << i;
    EXPECT_EQ(kRows[i - 1].counterAtLoad, entry.counterAtLoad) << i;
    EXPECT_EQ(i, table.CurrentIndex());
  }
}

TEST(DownlinkListTest, AddressesAreComparedExactlyAndTheFirstMatchWins) {
  DownlinkList table;
  table.AddDownlink("1:234/56", 4);
  table.AddDownlink("1:234/56", 9);
  EXPECT_EQ(4, table.CounterFor("1:234/56"));
  EXPECT_EQ(1, table.currentEntry());
  // The added ".0" makes this another address, so it is appended as a third entry.
  EXPECT_EQ(0, table.CounterFor("1:234/56.0"));
  EXPECT_EQ(3, table.Count());
}

TEST(DownlinkListTest, LookupsFollowInsertionsAndReplacedAddresses) {
  DownlinkList table;
  table.AddDownlink("A", 1);
  table.AddDownlink("B", 2);
  table.AddDownlink("C", 3);
  EXPECT_EQ(3, table.CounterFor("C"));
  // An entry put in the middle shifts the ones after it.
  table.GoTo(1);
  // The list becomes A, C (30), B, C (3). The lookup of C must now give position 2 and not the 3
  // found before, and B has moved from 2 to 3.
  table.AddDownlink("C", 30);
  EXPECT_EQ(30, table.CounterFor("C"));
  EXPECT_EQ(2, table.currentEntry());
  EXPECT_EQ(2, table.CounterFor("B"));
  EXPECT_EQ(3, table.currentEntry());

  // A new address at position 1 outdates the index as well: Z is found there, and A, no longer in
  // the list, is appended as the fifth entry.
  table.ReplaceData(1, DownlinkCounter{"Z", 7, 7});
  EXPECT_EQ(7, table.CounterFor("Z"));
  EXPECT_EQ(0, table.CounterFor("A"));
  EXPECT_EQ(5, table.currentEntry());

  table.Clear();
  EXPECT_EQ(0, table.currentEntry());
  // Were the index to outlive Clear, Z would still be found at its old position; instead it is
  // added anew with counter 0.
  EXPECT_EQ(0, table.CounterFor("Z"));
  EXPECT_EQ(1, table.Count());
}

TEST(FileNameListTest, NamesAreMatchedExactly) {
  FileNameList names;
  EXPECT_FALSE(names.ContainsName("FOO.ZIP"));
  names.AddName("FOO.ZIP");
  names.AddName("BAR.ARJ");
  EXPECT_TRUE(names.ContainsName("BAR.ARJ"));
  EXPECT_FALSE(names.ContainsName("bar.arj"));
  EXPECT_FALSE(names.ContainsName("BAR"));
  EXPECT_EQ("FOO.ZIP", names.NameAt(1));
  EXPECT_EQ(1, names.CurrentIndex());

  // NameAt left the cursor on 1, so the list is now FOO.ZIP, FOO.ZIP, BAR.ARJ. Replacing position
  // 1 must take away only one of the two equal names, and the name is gone once position 2 is
  // replaced too.
  names.AddName("FOO.ZIP");
  names.ReplaceData(1, "NEW.ZIP");
  EXPECT_TRUE(names.ContainsName("FOO.ZIP"));  // still the second name
  EXPECT_TRUE(names.ContainsName("NEW.ZIP"));
  names.ReplaceData(2, "OTHER.ZIP");
  EXPECT_FALSE(names.ContainsName("FOO.ZIP"));

  names.Clear();
  EXPECT_FALSE(names.ContainsName("NEW.ZIP"));
}

}  // namespace
}  // namespace quorv
