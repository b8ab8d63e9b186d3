// Standard output that is a file is written in blocks, a pipe line by line: the text must be the
// same either way, in the same order, also around an archiver that runs in the middle.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_util.h"

namespace quorv::test {
namespace {

namespace fsys = std::filesystem;

// A toss of a few files into an area with two downlinks, one of them a ZIP archive with a
// FILE_ID.DIZ that unzip extracts.
void MakeTree(const fsys::path& root) {
  for (const char* sub : {"in", "prog", "util", "mail", "scratch"}) {
    fsys::create_directories(root / sub);
  }
  const std::string r = root.string();
  WriteFile(root / "QUORV.CFG",
            CrLf({"ADDRESS 1:2/3", "TICDIR " + r + "/in", "QUORV " + r + "/prog",
                  "MAILDIR " + r + "/mail", "ZIP /usr/bin/unzip -o -j -C -P x !1! !2!", "AREA UTIL",
                  "SENDTO 1:2/4 1:2/5", "PATH " + r + "/util", "PASSWORD PW"}));
  WriteFile(root / "scratch" / "FILE_ID.DIZ", "A tool from the archive\r\n");
  RunResult made =
      Run("/usr/bin/zip", {"-X", "-q", r + "/in/B.ZIP", "FILE_ID.DIZ"}, root / "scratch");
  ASSERT_EQ(0, made.status) << made.output;
  for (const char* name : {"A", "B", "C"}) {
    std::string file = std::string(name) + (name[0] == 'B' ? ".ZIP" : ".TXT");
    if (name[0] != 'B') WriteFile(root / "in" / file, "plain text");
    WriteFile(root / "in" / (std::string(name) + ".TIC"),
              CrLf({"Area UTIL", "File " + file, "Desc File " + std::string(name), "From 1:2/9",
                    "Pw PW"}));
  }
}

// The lines with the tree's own folder, in either spelling, taken out.
std::vector<std::string> Neutral(const std::string& text, const std::string& root) {
  std::string upper = root;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    for (const std::string& spelling : {root, upper}) {
      for (size_t at; (at = line.find(spelling)) != std::string::npos;) {
        line.replace(at, spelling.size(), "ROOT");
      }
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

TEST(ConsoleFileTest, AFileGetsTheSameLinesAsAPipe) {
  if (!fsys::exists("/usr/bin/zip") || !fsys::exists("/usr/bin/unzip")) {
    GTEST_SKIP() << "zip or unzip is not installed";
  }
  ScopedTempDir piped;
  ScopedTempDir filed;
  MakeTree(piped.path());
  MakeTree(filed.path());

  RunResult toPipe = test::Run(QUORV_BINARY, {}, piped.path());
  RunResult toFile = test::Run(
      "/bin/sh", {"-c", std::string("exec '") + QUORV_BINARY + "' > console.txt"}, filed.path());
  ASSERT_EQ(0, toPipe.status) << toPipe.output;
  ASSERT_EQ(0, toFile.status) << toFile.output;
  EXPECT_EQ("", toFile.output);

  std::vector<std::string> expected = Neutral(toPipe.output, piped.str());
  EXPECT_TRUE(Contains(expected, "found FILE_ID.DIZ!"));
  EXPECT_EQ(expected, Neutral(ReadFile(filed.path() / "console.txt"), filed.str()));
}

}  // namespace
}  // namespace quorv::test
