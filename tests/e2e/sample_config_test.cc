// The sample configuration installed beside the manual page: once the directories it names
// exist, the real program loads it as it stands, archiver lines and all.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"

namespace quorv::test {
namespace {

const std::filesystem::path kSample =
    std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "doc" / "QUORV.CFG.sample";

// The sample's directories all lie under /srv; the test moves that tree into its own folder.
constexpr std::string_view kSampleRoot = "/srv/";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The value after `keyword` when the line, blanks skipped, begins with it.
bool ValueOf(const std::string& line, const std::string& keyword, std::string* value) {
  size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos || Upper(line.substr(start, keyword.size())) != keyword) {
    return false;
  }
  std::istringstream words(line.substr(start + keyword.size()));
  words >> *value;
  return !value->empty();
}

TEST(SampleConfigTest, LoadsOnceItsDirectoriesExist) {
  ASSERT_TRUE(Exists(kSample)) << kSample;
  ScopedTempDir dir;
  std::string text = ReadFile(kSample);
  const std::string root = dir.str() + "/srv/";
  for (size_t at = 0; (at = text.find(kSampleRoot, at)) != std::string::npos; at += root.size()) {
    text.replace(at, kSampleRoot.size(), root);
  }

  std::vector<std::filesystem::path> areaDirs;
  for (const std::string& line : Lines(text)) {
    if (line.empty() || line[0] == ';') continue;
    std::string value;
    for (const char* keyword : {"TICDIR ", "QUORV ", "MAILDIR ", "TRIBBS ", "BADDIR "}) {
      if (ValueOf(line, keyword, &value)) std::filesystem::create_directories(value);
    }
    if (ValueOf(line, "PATH ", &value)) {
      std::filesystem::create_directories(value);
      areaDirs.push_back(value);
    }
    // The archivers are Debian's, installed with the build's dependencies.
    for (const char* keyword : {"ZIP ", "ARJ ", "LHA ", "ZOO ", "ARC ", "PAK ", "SQZ "}) {
      if (ValueOf(line, keyword, &value)) {
        EXPECT_TRUE(Exists(value)) << value << " is missing: run scripts/deps.sh";
      }
    }
  }
  ASSERT_FALSE(areaDirs.empty());
  WriteFile(dir / "QUORV.CFG", text);

  QuorvRun run = RunQuorv(dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(Contains(run.console, "\xE2\x96\xA0 Opening the configuration file...Success!"));
  EXPECT_TRUE(Contains(WithoutTimes(run.log), "            Running in TriBBS v10.0 mode."));
  for (const auto& areaDir : areaDirs) {
    EXPECT_TRUE(Exists(areaDir / "FILES.LST")) << areaDir;
  }
}

}  // namespace
}  // namespace quorv::test
