#include "distribute/netmail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fixed_clock.h"
#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "test_util.h"

namespace quorv {
namespace {

namespace stdfs = std::filesystem;

const LocalTime kOctober5{1995, 10, 5, 4, 9, 7, 3};

// The file names of a directory, sorted, hidden ones included.
std::vector<std::string> Names(const stdfs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : stdfs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class NetmailTest : public testing::Test {
 protected:
  NetmailTest() { stdfs::create_directory(dir_ / "mail"); }
  ~NetmailTest() override { fs::SetFaultHook(nullptr); }

  std::string Mail() const { return dir_.str() + "/mail"; }

  // A message of the distribution's shape to `to`; what CreateNetmail said.
  NetmailResult Send(const std::string& to, const std::string& subject = "/srv/files/FOO.ZIP",
                     const std::string& directory = "") {
    NetmailResult status =
        writer_.CreateNetmail(directory.empty() ? Mail() : directory, "Quorvex For TriBBS v1.11",
                              "SysOp", to, "1:234/56", subject, 0x0191);
    writer_.AppendNetmailLine("\x01PID Quorvex");
    writer_.CloseNetmail();
    return status;
  }

  test::ScopedTempDir dir_;
  FixedClock clock_{kOctober5};
  NetmailWriter writer_{clock_};
};

TEST_F(NetmailTest, AMessageByteForByte) {
  ASSERT_EQ(NetmailStatus::kCreated,
            writer_
                .CreateNetmail(Mail() + "/", "Quorvex For TriBBS v1.11", "SysOp", "2:250/101.7",
                               "1:234/56", "/srv/files/FOO.ZIP", 0x4391)
                .status);
  EXPECT_EQ(Mail() + "/2.msg", writer_.currentFileName());
  for (const char* line :
       {"\x01INTL 2:250/101.7 1:234/56", "\x01TOPT 7", "\x01PID Quorvex For TriBBS v1.11",
        "\x01"
        "FLAGS KFS"}) {
    writer_.AppendNetmailLine(line);
  }
  writer_.CloseNetmail();
  EXPECT_FALSE(writer_.isOpen());

  std::string expected;
  expected += "Quorvex For TriBBS v1.11" + std::string(12, '\0');  // from-user, 36
  expected += "SysOp" + std::string(31, '\0');                     // to-user, 36
  expected += "/srv/files/FOO.ZIP" + std::string(54, '\0');        // subject, 72
  expected += std::string("05 Oct 95  09:07:03") + '\0';           // date, 20
  expected += std::string("\x00\x00", 2);                          // 164 times read
  expected += std::string("\x65\x00", 2);                          // 166 destination node 101
  expected += std::string("\x38\x00", 2);                          // 168 origin node 56
  expected += std::string("\x00\x00", 2);                          // 170 cost
  expected += std::string("\xEA\x00", 2);                          // 172 origin net 234
  expected += std::string("\xFA\x00", 2);                          // 174 destination net 250
  expected += std::string("\x02\x00", 2);                          // 176 destination zone
  expected += std::string("\x01\x00", 2);                          // 178 origin zone
  expected += std::string("\x07\x00", 2);                          // 180 destination point
  expected += std::string("\x00\x00", 2);                          // 182 origin point
  expected += std::string("\x00\x00", 2);                          // 184 reply to
  expected += std::string("\x91\x43", 2);                          // 186 attributes
  expected += std::string("\x00\x00", 2);                          // 188 next reply
  ASSERT_EQ(190u, expected.size());
  expected += "\x01INTL 2:250/101.7 1:234/56\r\x01TOPT 7\r\x01PID Quorvex For TriBBS v1.11\r";
  expected +=
      "\x01"
      "FLAGS KFS\r";
  expected += '\0';
  EXPECT_EQ(expected, test::ReadFile(dir_ / "mail/2.msg"));
  EXPECT_EQ(std::vector<std::string>{"2.msg"}, Names(dir_ / "mail"));
}

TEST_F(NetmailTest, HeaderFieldsAreCutAndFilled) {
  MessageHeader header;
  header.fromName = std::string(40, 'F');
  header.toName = std::string(36, 'T');
  header.subject = std::string(80, 'S');
  header.date = LocalTime{2000, 1, 31, 1, 23, 59, 9};
  const std::string bytes = EncodeMessageHeader(header);
  ASSERT_EQ(kMessageHeaderSize, bytes.size());
  // A text of the field's length or longer fills it, with no NUL after it.
  EXPECT_EQ(std::string(36, 'F'), bytes.substr(0, 36));
  EXPECT_EQ(std::string(36, 'T'), bytes.substr(36, 36));
  EXPECT_EQ(std::string(72, 'S'), bytes.substr(72, 72));
  EXPECT_EQ(std::string("31 Jan 00  23:59:09") + '\0', bytes.substr(144, 20));
  EXPECT_EQ(std::string(26, '\0'), bytes.substr(164));

  header.subject = std::string(72, 'S');
  EXPECT_EQ(std::string(72, 'S') + "31 Jan 00", EncodeMessageHeader(header).substr(72, 81));
}

TEST_F(NetmailTest, TheHighestNumberOfTheDirectory) {
  EXPECT_EQ(1, NextMessageNumber(Mail()));  // so the first message is 2
  for (const char* name : {"2.MSG", "17.msg", "NOTES.MSG", "70000.MSG", "18.TXT", "+20.MSG"}) {
    test::WriteFile(dir_ / "mail" / name, "");
  }
  stdfs::create_directory(dir_ / "mail/99.MSG");
  EXPECT_EQ(17, NextMessageNumber(Mail()));
  EXPECT_EQ(17, NextMessageNumber(Mail() + "/"));
  EXPECT_EQ(-1, NextMessageNumber(dir_.str() + "/missing"));
  EXPECT_EQ(NetmailStatus::kCreated, Send("1:234/57").status);
  EXPECT_TRUE(test::Exists(dir_ / "mail/18.msg"));
}

TEST_F(NetmailTest, RefusedMessagesLeaveNothingAndUseUpNoNumber) {
  struct Case {
    const char* name;
    const char* directory;  // under the temporary directory
    const char* to;
    size_t subjectLength;
    NetmailStatus status;
  };
  const Case kCases[] = {
      {"no mail directory", "missing", "1:234/57", 20, NetmailStatus::kNoDirectory},
      {"no node", "mail", "1:234", 20, NetmailStatus::kBadAddress},
      {"no net", "mail", "1:/5", 20, NetmailStatus::kBadAddress},
      {"net beyond 16 bits", "mail", "1:65536/5", 20, NetmailStatus::kBadAddress},
      {"point beyond 16 bits", "mail", "1:234/5.65536", 20, NetmailStatus::kBadAddress},
      {"subject cut short", "mail", "1:234/57", kMaxAttachSubject + 1,
       NetmailStatus::kSubjectTooLong},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.status,
              Send(c.to, std::string(c.subjectLength, 's'), dir_.str() + "/" + c.directory).status)
        << c.name;
    EXPECT_FALSE(writer_.isOpen()) << c.name;
    EXPECT_TRUE(Names(dir_ / "mail").empty()) << c.name;
  }
  // An address refused once is refused again, not taken for the one sent to before it.
  EXPECT_EQ(NetmailStatus::kBadAddress, Send("1:234/5.65536").status);
  EXPECT_EQ(NetmailStatus::kCreated, Send("1:234/57", std::string(kMaxAttachSubject, 's')).status);
  EXPECT_EQ(std::vector<std::string>{"2.msg"}, Names(dir_ / "mail"));

  fs::SetFaultHook([](IoOp op, const std::string&) { return op == IoOp::kOpen ? 5 : 0; });
  EXPECT_EQ((NetmailResult{NetmailStatus::kCreateFailed, kDosAccessDenied}), Send("1:234/57"));
  fs::SetFaultHook(nullptr);
  EXPECT_EQ(std::vector<std::string>{"2.msg"}, Names(dir_ / "mail"));
  EXPECT_EQ(NetmailStatus::kCreated, Send("1:234/57").status);
  EXPECT_TRUE(test::Exists(dir_ / "mail/3.msg"));
}

TEST_F(NetmailTest, OnlyOneMessageIsOpenAtATime) {
  ASSERT_EQ(NetmailStatus::kCreated,
            writer_.CreateNetmail(Mail(), "a", "b", "1:234/57", "1:234/56", "/x", 0).status);
  EXPECT_EQ(NetmailStatus::kStillOpen,
            writer_.CreateNetmail(Mail(), "c", "d", "1:234/58", "1:234/56", "/y", 0).status);
  writer_.CloseNetmail();
  writer_.CloseNetmail();
  writer_.AppendNetmailLine("nothing is open");
  EXPECT_EQ(190u + 1, test::ReadFile(dir_ / "mail/2.msg").size());
  EXPECT_EQ(std::vector<std::string>{"2.msg"}, Names(dir_ / "mail"));
}

TEST_F(NetmailTest, NumbersCountOnWithoutRescanningAndNeverOverAnotherMessage) {
  ASSERT_EQ(NetmailStatus::kCreated, Send("1:234/57").status);
  // Taken by another program after the scan: the run's own count goes on, and a name found
  // taken when the message is finished is passed over.
  test::WriteFile(dir_ / "mail/40.MSG", "theirs");
  test::WriteFile(dir_ / "mail/3.MSG", "theirs too");
  ASSERT_EQ(NetmailStatus::kCreated,
            writer_.CreateNetmail(Mail(), "a", "b", "1:234/57", "1:234/56", "/x", 0).status);
  EXPECT_EQ(Mail() + "/3.msg", writer_.currentFileName());
  writer_.CloseNetmail();
  EXPECT_EQ(Mail() + "/4.msg", writer_.currentFileName());
  ASSERT_EQ(NetmailStatus::kCreated, Send("1:234/57").status);
  EXPECT_EQ((std::vector<std::string>{"2.msg", "3.MSG", "4.msg", "40.MSG", "5.msg"}),
            Names(dir_ / "mail"));
  EXPECT_EQ("theirs too", test::ReadFile(dir_ / "mail/3.MSG"));
}

// Numbers stay within the header's 16 bits: past 65535 a message takes the lowest free number
// from 2 up, and the numbering goes on from there.
TEST_F(NetmailTest, NumbersPast65535TakeTheLowestFreeNumber) {
  struct Case {
    std::vector<std::string> present;
    std::vector<std::string> next;  // the names of the next two messages
  };
  const Case kCases[] = {
      {{"2.msg", "3.MSG", "65535.msg"}, {"4.msg", "5.msg"}},
      {{"65534.msg"}, {"65535.msg", "2.msg"}},
      // From there upwards past the numbers in use.
      {{"3.msg", "4.MSG", "65535.msg"}, {"2.msg", "5.msg"}},
      // Names beyond the range are no message numbers of this directory.
      {{"65536.msg", "99999.MSG"}, {"2.msg", "3.msg"}},
  };
  for (const Case& c : kCases) {
    stdfs::remove_all(dir_ / "mail");
    stdfs::create_directory(dir_ / "mail");
    NetmailWriter writer(clock_);
    for (const std::string& name : c.present) test::WriteFile(dir_ / "mail" / name, "theirs");
    for (const std::string& name : c.next) {
      ASSERT_EQ(NetmailStatus::kCreated,
                writer.CreateNetmail(Mail(), "a", "b", "1:234/57", "1:234/56", "/x", 0).status);
      writer.CloseNetmail();
      EXPECT_EQ(Mail() + "/" + name, writer.currentFileName());
    }
    for (const std::string& name : c.present) {
      EXPECT_EQ("theirs", test::ReadFile(dir_ / "mail" / name)) << name;
    }
  }

  // Taken by another program while the message was written: the lowest free number instead.
  stdfs::remove_all(dir_ / "mail");
  stdfs::create_directory(dir_ / "mail");
  test::WriteFile(dir_ / "mail/65534.msg", "theirs");
  NetmailWriter writer(clock_);
  ASSERT_EQ(NetmailStatus::kCreated,
            writer.CreateNetmail(Mail(), "a", "b", "1:234/57", "1:234/56", "/x", 0).status);
  test::WriteFile(dir_ / "mail/65535.msg", "theirs");
  writer.CloseNetmail();
  EXPECT_EQ(Mail() + "/2.msg", writer.currentFileName());

  // No number left: no message, and none overwritten.
  for (int n = 3; n <= 65533; ++n)
    test::WriteFile(dir_ / "mail" / (std::to_string(n) + ".msg"), "");
  NetmailWriter later(clock_);
  EXPECT_EQ(NetmailStatus::kNoNumber,
            later.CreateNetmail(Mail(), "a", "b", "1:234/57", "1:234/56", "/x", 0).status);
  EXPECT_FALSE(later.isOpen());
  EXPECT_EQ("theirs", test::ReadFile(dir_ / "mail/65535.msg"));
}

// What one message is made with is not carried over to the next: the clock's time at that
// second, its directory and its addresses, however the messages before it went.
TEST_F(NetmailTest, EachMessageTakesItsOwnTimeDirectoryAndAddresses) {
  stdfs::create_directory(dir_ / "other");
  const std::string other = dir_.str() + "/other";
  struct Step {
    LocalTime time;
    std::string to;
    std::string directory;
    std::string path;     // of the message made
    std::string date;     // its date field
    std::string toWords;  // its destination's node, net, zone and point words
  };
  const Step kSteps[] = {
      {kOctober5, "2:250/101.7", Mail(), "mail/2.msg", "05 Oct 95  09:07:03",
       std::string("\x65\0\xFA\0\x02\0\x07\0", 8)},
      {kOctober5, "2:250/101.7", Mail(), "mail/3.msg", "05 Oct 95  09:07:03",
       std::string("\x65\0\xFA\0\x02\0\x07\0", 8)},
      {LocalTime{1995, 10, 5, 4, 9, 7, 4}, "1:234/57", other, "other/2.msg", "05 Oct 95  09:07:04",
       std::string("\x39\0\xEA\0\x01\0\0\0", 8)},
      {LocalTime{1996, 2, 29, 4, 23, 59, 59}, "2:250/101.7", Mail(), "mail/4.msg",
       "29 Feb 96  23:59:59", std::string("\x65\0\xFA\0\x02\0\x07\0", 8)},
  };
  for (const Step& step : kSteps) {
    clock_.Set(step.time);
    ASSERT_EQ(NetmailStatus::kCreated, Send(step.to, "/srv/files/FOO.ZIP", step.directory).status);
    const std::string bytes = test::ReadFile(dir_ / step.path);
    ASSERT_LE(kMessageHeaderSize, bytes.size()) << step.path;
    EXPECT_EQ(step.date + '\0', bytes.substr(144, 20)) << step.path;
    EXPECT_EQ(step.toWords, bytes.substr(166, 2) + bytes.substr(174, 4) + bytes.substr(180, 2))
        << step.path;
    // The origin, 1:234/56, whatever the destination before it.
    EXPECT_EQ(
        std::string("\x38\0\xEA\0\x01\0\0\0", 8),
        bytes.substr(168, 2) + bytes.substr(172, 2) + bytes.substr(178, 2) + bytes.substr(182, 2))
        << step.path;
  }
}

TEST_F(NetmailTest, AMailDirectoryInDosStyleGetsUpperCaseNames) {
  test::ScopedEnv drive("QUORV_DRIVE_M", dir_.str());
  ASSERT_EQ(NetmailStatus::kCreated, Send("1:234/57", "C:\\FILES\\FOO.ZIP", "M:\\MAIL").status);
  EXPECT_EQ("M:\\MAIL\\2.MSG", writer_.currentFileName());
  EXPECT_EQ(std::vector<std::string>{"2.MSG"}, Names(dir_ / "mail"));
}

TEST_F(NetmailTest, ALongBodyIsWrittenWhole) {
  ASSERT_EQ(NetmailStatus::kCreated,
            writer_.CreateNetmail(Mail(), "a", "b", "1:234/57", "1:234/56", "/x", 0).status);
  const std::string line(1500, 'x');
  writer_.AppendNetmailLine(line);
  writer_.AppendNetmailLine(std::string(1023 - 1501 % 1024, 'y'));
  writer_.AppendNetmailLine("");
  // A line given in pieces, across the end of the buffer, is the line joined.
  const std::string first(700, 'p'), second(900, 'q');
  writer_.AppendNetmailLine({first, "", second});
  writer_.CloseNetmail();
  const std::string bytes = test::ReadFile(dir_ / "mail/2.msg");
  EXPECT_EQ(
      line + "\r" + std::string(1023 - 1501 % 1024, 'y') + "\r\r" + first + second + "\r" + '\0',
      bytes.substr(190));
}

}  // namespace
}  // namespace quorv
