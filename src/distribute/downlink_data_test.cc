/*
 * Checks the counter list in memory, then its passage through a DOWNLINK.DAT in a temporary
 * directory, with saved files compared byte for byte. The file tests share a fixture whose table
 * is loaded from a prepared file, changed through Use or CounterFor, and saved again. Expected
 * contents are built by Record apart from the code under test, so a change of the record layout
 * shows up here. The last tests make single file services fail and expect a RunTimeFailure with
 * the injected code.
 */
#include "distribute/downlink_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixed_clock.h"
#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/stop.h"
#include "scripted_keys.h"
#include "test_util.h"

namespace quorv {
namespace {

// One DOWNLINK.DAT record; `filler` stands in for whatever an older writer left after the address.
std::string Record(const std::string& address, uint16_t counter, char filler = '\0') {
  // The size stays 258 because the address replaces as many filler bytes as it has itself; it must
  // not exceed 255 bytes, or it would run into the counter.
  std::string record(258, filler);
  record[0] = static_cast<char>(address.size());
  record.replace(1, address.size(), address);
  record[256] = static_cast<char>(counter & 0xFF);
  // Low byte first: 258 is stored as 2, then 1.
  record[257] = static_cast<char>(counter >> 8);
  return record;
}

// Fails every file service of kind `failing` with `code` while it lives.
class ScopedFault {
 public:
  ScopedFault(IoOp failing, int code) {
    // The lambda captures by value, since the hook outlives the constructor's parameters; 0 lets
    // the other operations go ahead.
    fs::SetFaultHook([=](IoOp op, const std::string&) { return op == failing ? code : 0; });
  }
  // Runs also when an exception leaves the scope, so the fault can't reach later checks.
  ~ScopedFault() { fs::SetFaultHook(nullptr); }
};

// Entries are only appended, so that each keeps its record; an address is compared exactly, and
// of two entries for one address the first is counted.
TEST(DownlinkListTest, TheFirstEntryOfAnAddressCountsAndAMissingOneIsAppended) {
  DownlinkList table;
  table.AddDownlink("1:234/56", 4);
  table.AddDownlink("1:234/56", 9);
  table.AddDownlink("1:234/57", 999);
  EXPECT_EQ(4, table.CounterFor("1:234/56"));
  // This lookup itself appends an entry, at index 3, which puts 2:250/1 at index 4 below.
  EXPECT_EQ(0, table.CounterFor("1:234/56.0"));
  table.SetCounter("1:234/56", 5);
  // The list accepts a lower number; only the save compares it with the 999 of counterAtLoad.
  table.SetCounter("1:234/57", 1);
  table.SetCounter("2:250/1", 3);
  EXPECT_EQ(5, table.CounterFor("1:234/56"));
  struct Row {
    const char* address;
    uint16_t counter;
    uint16_t counterAtLoad;
  };
  const Row kRows[] = {{"1:234/56", 5, 4},
                       {"1:234/56", 9, 9},
                       {"1:234/57", 1, 999},
                       {"1:234/56.0", 0, 0},
                       {"2:250/1", 3, 0}};
  ASSERT_EQ(std::size(kRows), table.size());
  for (size_t k = 0; k < std::size(kRows); ++k) {
    const DownlinkCounter& entry = table.entries()[k];
    EXPECT_EQ(kRows[k].address, entry.address) << k;
    EXPECT_EQ(kRows[k].counter, entry.counter) << k;
    EXPECT_EQ(kRows[k].counterAtLoad, entry.counterAtLoad) << k;
  }

  table.Clear();
  // Clear must empty the position map too: a position left in it would index into an empty vector.
  EXPECT_EQ(0, table.CounterFor("1:234/56"));
  EXPECT_EQ(1u, table.size());
}

class DownlinkDataTest : public testing::Test {
 protected:
  std::filesystem::path DataFile() const { return dir_ / "DOWNLINK.DAT"; }

  // CounterFor followed by SetCounter, as every outbound TIC does.
  void Use(const std::string& address, uint16_t number) {
    // Called for its side effect, the appending of a missing address; the number returned is not
    // needed.
    table_.CounterFor(address);
    table_.SetCounter(address, number);
  }

  std::vector<std::string> DirectoryNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  test::ScopedTempDir dir_;
  // Ends in a separator because the file name is appended directly; declared after dir_, from
  // which it is initialised.
  const std::string quorvDir_ = dir_.str() + "/";
  DownlinkList table_;
};

TEST_F(DownlinkDataTest, WithoutAFileNewDownlinksAreWrittenInTheOrderFirstUsed) {
  EXPECT_FALSE(LoadDownlinks(quorvDir_, table_));
  EXPECT_EQ(0u, table_.size());
  Use("1:234/56", 1);
  Use("1:234/57", 1);
  Use("1:234/56", 2);
  Use("2:250/101.7", 258);
  SaveDownlinks(quorvDir_, table_);
  EXPECT_EQ(Record("1:234/56", 2) + Record("1:234/57", 1) + Record("2:250/101.7", 258),
            test::ReadFile(DataFile()));
  EXPECT_EQ(std::vector<std::string>{"DOWNLINK.DAT"}, DirectoryNames());
}

TEST_F(DownlinkDataTest, LoadTakesCompleteRecordsAsTheyAre) {
  // Five records and 100 stray bytes make 1390 bytes, and 1390 / 258 gives 5. The length byte 8
  // keeps the 'x' filler out of the first address.
  test::WriteFile(DataFile(), Record("1:234/56", 17, 'x') + Record("", 3) +
                                  Record("1:234/56", 999) + Record("2:250/1", 1500) +
                                  Record("2:250/2", 50000) + std::string(100, '\x55'));
  ASSERT_TRUE(LoadDownlinks(quorvDir_, table_));
  struct Row {
    const char* address;
    uint16_t counter;
  };
  // A counter beyond the names of a node part counts as the last one.
  const Row kRows[] = {
      {"1:234/56", 17}, {"", 3}, {"1:234/56", 999}, {"2:250/1", 1500}, {"2:250/2", 46655}};
  ASSERT_EQ(5u, table_.size());
  for (size_t k = 0; k < 5; ++k) {
    const DownlinkCounter& entry = table_.entries()[k];
    EXPECT_EQ(kRows[k].address, entry.address) << k;
    EXPECT_EQ(kRows[k].counter, entry.counter) << k;
    EXPECT_EQ(kRows[k].counter, entry.counterAtLoad) << k;
  }
}

TEST_F(DownlinkDataTest, NoCompleteRecordIsAFailedLoad) {
  // 257 is one byte short of a record, the largest size that still yields none.
  for (size_t size : {size_t{0}, size_t{257}}) {
    test::WriteFile(DataFile(), std::string(size, '\x01'));
    EXPECT_FALSE(LoadDownlinks(quorvDir_, table_)) << size;
    EXPECT_EQ(0u, table_.size()) << size;
  }
}

TEST_F(DownlinkDataTest, OnlyGrownCountersAreWrittenAtTheirOwnRecords) {
  const std::string old0 = Record("1:234/56", 17, 'x');
  const std::string old1 = Record("1:234/57", 999, 'y');
  const std::string old2 = Record("1:234/56", 40, 'z');
  test::WriteFile(DataFile(), old0 + old1 + old2 + std::string(100, '\x55'));
  ASSERT_TRUE(LoadDownlinks(quorvDir_, table_));
  Use("1:234/56", 18);  // the first of the two entries for this address
  Use("1:234/57", 1);   // restarted below 999: the file keeps 999
  // Entry 3 starts at 3 * 258 = 774, so the file grows from 874 to 1032 bytes.
  Use("3:633/2", 5);    // new: record 3, over the stray bytes
  SaveDownlinks(quorvDir_, table_);
  // Record 0 loses its 'x' filler because it is encoded anew, while old1 and old2 keep theirs
  // untouched.
  EXPECT_EQ(Record("1:234/56", 18) + old1 + old2 + Record("3:633/2", 5),
            test::ReadFile(DataFile()));
}

TEST_F(DownlinkDataTest, ARunWithoutNewNumbersLeavesTheFileAlone) {
  const std::string bytes = Record("1:234/56", 17, 'x') + "stray";
  test::WriteFile(DataFile(), bytes);
  ASSERT_TRUE(LoadDownlinks(quorvDir_, table_));
  table_.CounterFor("1:234/56");
  // Its counter 0 is not above its counterAtLoad 0, so it gets no record and the stray bytes stay.
  table_.CounterFor("1:234/99");  // added, but no number chosen for it
  SaveDownlinks(quorvDir_, table_);
  EXPECT_EQ(bytes, test::ReadFile(DataFile()));

  table_.Clear();
  std::filesystem::remove(DataFile());
  SaveDownlinks(quorvDir_, table_);
  EXPECT_FALSE(test::Exists(DataFile()));
}

TEST_F(DownlinkDataTest, AFailedSaveLeavesTheOldFile) {
  const std::string bytes = Record("1:234/56", 17);
  test::WriteFile(DataFile(), bytes);
  ASSERT_TRUE(LoadDownlinks(quorvDir_, table_));
  Use("1:234/56", 18);
  // Saving does not alter the table, so 18 still exceeds 17 and the second round attempts the
  // write again.
  for (IoOp failing : {IoOp::kWrite, IoOp::kRename}) {
    {
      ScopedFault fault(failing, kDosWriteError);
      try {
        SaveDownlinks(quorvDir_, table_);
        ADD_FAILURE() << "no failure";
      } catch (const RunTimeFailure& failure) {
        EXPECT_EQ(kDosWriteError, failure.code());
      }
    }
    EXPECT_EQ(bytes, test::ReadFile(DataFile()));
    // The partly written or unrenamed new file must be gone as well.
    EXPECT_EQ(std::vector<std::string>{"DOWNLINK.DAT"}, DirectoryNames());
  }
}

TEST_F(DownlinkDataTest, AFileThatCannotBeReadIsARunTimeFailure) {
  // The file has to exist, since for a missing one LoadDownlinks returns false instead of
  // throwing.
  test::WriteFile(DataFile(), Record("1:234/56", 17));
  ScopedFault fault(IoOp::kOpen, kDosAccessDenied);
  try {
    LoadDownlinks(quorvDir_, table_);
    ADD_FAILURE() << "no failure";
  } catch (const RunTimeFailure& failure) {
    EXPECT_EQ(kDosAccessDenied, failure.code());
  }
}

}  // namespace
}  // namespace quorv
