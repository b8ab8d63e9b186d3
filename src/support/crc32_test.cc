/*
 * Checks the CRC-32 routines against known check values and against zlib, and pins down how
 * FileCrc32 treats failing opens and reads. Fixture writes a file in a temporary directory.
 * ScopedOpenFailures makes the platform layer report DOS errors for that file, and FixedClock adds
 * up the delays asked for between tries, so that retries can be counted from the results.
 */
#include "support/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "fixed_clock.h"
#include "platform/clock.h"
#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/stop.h"
#include "test_util.h"

namespace quorv {
namespace {

// The same size gives the same bytes on each run. The top byte of the state is taken because the
// low bits of such a generator repeat after a short period.
std::string Bytes(size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = 12345;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

uint32_t ZlibCrc(const std::string& bytes) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Fails the first `failures` opens of files named `name` with `code`.
class ScopedOpenFailures {
 public:
  ScopedOpenFailures(std::string name, int failures, int code, IoOp op = IoOp::kOpen) {
    fs::SetFaultHook([=, this](IoOp seen, const std::string& hostPath) {
      // Returning 0 lets the operation go on. Only failures handed out are counted, so calls()
      // stops at `failures` however many opens follow.
      if (seen != op || !hostPath.ends_with(name) || calls_ >= failures) return 0;
      ++calls_;
      return code;
    });
  }
  // The hook holds a pointer to this object and must be gone before the object is.
  ~ScopedOpenFailures() { fs::SetFaultHook(nullptr); }
  int calls() const { return calls_; }

 private:
  int calls_ = 0;
};

class Crc32Test : public testing::Test {
 protected:
  std::string Fixture(const std::string& name, const std::string& bytes) {
    test::WriteFile(dir_ / name, bytes);
    return (dir_ / name).string();
  }

  test::ScopedTempDir dir_;
  FixedClock clock_{LocalTime{}};
};

TEST_F(Crc32Test, CheckValues) {
  EXPECT_EQ(0x00000000u, FileCrc32(Fixture("EMPTY.BIN", ""), clock_));
  EXPECT_EQ(0xCBF43926u, FileCrc32(Fixture("CHECK.TXT", "123456789"), clock_));
  EXPECT_EQ(0xCBF43926u, Crc32Update(Crc32Update(0, "1234", 4), "56789", 5));
}

TEST_F(Crc32Test, MatchesTheStandardCrcOfTheWholeFile) {
  // Sizes just below, at and just above 4096 and 65536 show a block handled wrongly at its edge.
  const size_t kSizes[] = {1, 4095, 4096, 4097, 3 * 4096, 16 * 4096, 16 * 4096 + 1,
                           65535, 3 * 65536 + 4097, 1000003};
  for (size_t size : kSizes) {
    std::string bytes = Bytes(size);
    EXPECT_EQ(ZlibCrc(bytes), FileCrc32(Fixture("DATA.BIN", bytes), clock_)) << size;
  }
  EXPECT_EQ(0, clock_.delayed());
}

TEST_F(Crc32Test, RetriesTheHardwareErrorTenTimes) {
  struct Case {
    int failures;
    bool read;
  };
  // With 10 failures the eleventh open succeeds after ten delays of 10, 100 in all. With 11 the
  // first open and all ten retries fail, so the result is 0 with the same 100 delayed.
  const Case kCases[] = {{1, true}, {10, true}, {11, false}};
  std::string path = Fixture("BUSY.ZIP", "123456789");
  for (const Case& c : kCases) {
    FixedClock clock{LocalTime{}};
    ScopedOpenFailures faults("BUSY.ZIP", c.failures, kDosHardwareFailure);
    EXPECT_EQ(c.read ? 0xCBF43926u : 0u, FileCrc32(path, clock)) << c.failures;
    EXPECT_EQ(std::min(c.failures, 10) * 10, clock.delayed()) << c.failures;
    EXPECT_EQ(std::min(c.failures, 11), faults.calls()) << c.failures;
  }
}

TEST_F(Crc32Test, OtherOpenErrorsAreNotRetried) {
  EXPECT_EQ(0u, FileCrc32((dir_ / "MISSING.ZIP").string(), clock_));
  // Only the first open would fail, so a retry would return the CRC of the contents; 0 shows that
  // none was made.
  ScopedOpenFailures faults("LOCKED.ZIP", 1, kDosAccessDenied);
  EXPECT_EQ(0u, FileCrc32(Fixture("LOCKED.ZIP", "123456789"), clock_));
  EXPECT_EQ(0, clock_.delayed());
}

TEST_F(Crc32Test, AReadErrorIsARunTimeFailure) {
  std::string path = Fixture("BAD.ZIP", Bytes(10000));
  // The open succeeds here and the first read fails, which ends in an exception and not in a
  // result of 0.
  ScopedOpenFailures faults("BAD.ZIP", 1, kDosReadError, IoOp::kRead);
  try {
    FileCrc32(path, clock_);
    ADD_FAILURE() << "no failure";
  } catch (const RunTimeFailure& failure) {
    EXPECT_EQ(kDosReadError, failure.code());
  }
}

}  // namespace
}  // namespace quorv
