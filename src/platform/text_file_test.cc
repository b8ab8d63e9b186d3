/*
 * Drives TextReader and TextWriter over real files in a temporary directory. The reading cases go
 * through one helper that writes the given bytes, opens the file and collects its lines; the
 * writing test looks at the file after a flush and again after the writer is gone. For errors, a
 * fault hook makes reads and writes fail with a DOS code, which must come out as a RunTimeFailure.
 */
#include "platform/text_file.h"

#include <gtest/gtest.h>

#include "platform/stop.h"
#include "test_util.h"

namespace quorv {
namespace {

class TextFileTest : public testing::Test {
 protected:
  // The hook is no member of the fixture and would outlast the test that set it. A destructor's
  // body runs before the members are destroyed, so the hook is already off when dir_ goes.
  ~TextFileTest() override { fs::SetFaultHook(nullptr); }

  std::vector<std::string> ReadLines(const std::string& bytes) {
    test::WriteFile(dir_ / "TEXT.TXT", bytes);
    fs::File file;
    EXPECT_EQ(0, fs::File::Open(dir_.str() + "/TEXT.TXT", fs::File::Mode::kRead, &file));
    TextReader reader(file);
    std::vector<std::string> lines;
    std::string line;
    while (reader.ReadLine(&line)) lines.push_back(line);
    EXPECT_FALSE(reader.ReadLine(&line));  // the end stays the end
    return lines;
  }

  test::ScopedTempDir dir_;
};

TEST_F(TextFileTest, ReadsLinesAsDosProgramsDo) {
  const std::string k300(300, 'x');
  // 8191 characters and the CR make 8192, the size of the reader's buffer, so ReadLine has to call
  // Fill between the CR and the LF. Without that the LF would count as an empty line of its own.
  const std::string kBoundary(8191, 'y');  // its CR ends the first read, its LF begins the next
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case kCases[] = {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"CR", "one\rtwo\r", {"one", "two"}},
      {"LF", "one\ntwo\n", {"one", "two"}},
      {"mixed", "one\r\n\ntwo\rthree\n\r\nfour", {"one", "", "two", "three", "", "four"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"no final end", "one\r\ntwo", {"one", "two"}},
      {"Ctrl-Z",
       "one\r\ntwo\x1A"
       "three\r\n",
       {"one", "two"}},
      {"Ctrl-Z after an end", "one\r\n\x1A\r\nmore\r\n", {"one"}},
      {"long line", k300 + "\r\nnext\r\n", {std::string(255, 'x'), "next"}},
      {"long last line", k300, {std::string(255, 'x')}},
      {"CR LF across reads", kBoundary + "\r\nafter", {std::string(255, 'y'), "after"}},
      {"empty file", "", {}},
      {"only Ctrl-Z", "\x1A", {}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.lines, ReadLines(c.bytes)) << c.name;
  }
}

TEST_F(TextFileTest, WritesCrLfLinesAndFlushesWhenDestroyed) {
  fs::File file;
  ASSERT_EQ(0, fs::File::Open(dir_.str() + "/OUT.TXT", fs::File::Mode::kCreate, &file));
  {
    // The file outlives this inner block, so the writer's destructor still finds it open.
    TextWriter writer(file);
    writer.WriteLine("first");
    writer.Write("sec");
    writer.Write("ond");
    writer.WriteLine();
    writer.WriteLine();
    writer.Flush();
    EXPECT_EQ("first\r\nsecond\r\n\r\n", test::ReadFile(dir_ / "OUT.TXT"));
    writer.WriteLine("last");
  }
  EXPECT_EQ("first\r\nsecond\r\n\r\nlast\r\n", test::ReadFile(dir_ / "OUT.TXT"));
}

TEST_F(TextFileTest, ReadAndWriteErrorsAreRunTimeFailures) {
  test::WriteFile(dir_ / "IN.TXT", "line\r\n");
  fs::File in;
  ASSERT_EQ(0, fs::File::Open(dir_.str() + "/IN.TXT", fs::File::Mode::kRead, &in));
  fs::File out;
  ASSERT_EQ(0, fs::File::Open(dir_.str() + "/OUT.TXT", fs::File::Mode::kCreate, &out));
  fs::SetFaultHook([](IoOp op, const std::string&) {
    return op == IoOp::kRead ? kDosReadError : op == IoOp::kWrite ? kDosWriteError : 0;
  });

  TextReader reader(in);
  std::string line;
  try {
    reader.ReadLine(&line);
    ADD_FAILURE() << "read";
  } catch (const RunTimeFailure& failure) {
    EXPECT_EQ(kDosReadError, failure.code());
  }
  {
    TextWriter writer(out);
    writer.WriteLine("text");
    try {
      writer.Flush();
      ADD_FAILURE() << "write";
    } catch (const RunTimeFailure& failure) {
      EXPECT_EQ(kDosWriteError, failure.code());
    }
    // The failed Flush has already emptied pending_, so only this line is left for the destructor.
    writer.WriteLine("more");  // the destructor's flush fails quietly
  }
  EXPECT_EQ("", test::ReadFile(dir_ / "OUT.TXT"));
}

}  // namespace
}  // namespace quorv
