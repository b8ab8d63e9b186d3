// The sample configuration installed beside the manual page: once the directories it names
// exist, the real program loads it as it stands, archiver lines and all.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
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

  // The check finds nothing to mend, and makes nothing that the run then makes.
  QuorvRun check = RunQuorv(dir.path(), {"--check"});
  EXPECT_EQ(check.status, 0) << ::testing::PrintToString(check.console);
  for (const auto& areaDir : areaDirs) EXPECT_FALSE(Exists(areaDir / "FILES.LST")) << areaDir;

  QuorvRun run = RunQuorv(dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(Contains(run.console, "\xE2\x96\xA0 Opening the configuration file...Success!"));
  EXPECT_TRUE(Contains(WithoutTimes(run.log), "            Running in TriBBS v10.0 mode."));
  for (const auto& areaDir : areaDirs) {
    EXPECT_TRUE(Exists(areaDir / "FILES.LST")) << areaDir;
  }
}

const std::filesystem::path kDocs = std::filesystem::path(__FILE__).parent_path() / ".." / "..";

// The first word of a line as written.
std::string FirstWord(const std::string& line) {
  std::istringstream words(line);
  std::string word;
  words >> word;
  return word;
}

// True when a block of text is a configuration, or a part of one: one of its lines begins with a
// keyword as the documents write it, in upper case (a shell line "quorv ..." is none).
bool IsConfiguration(const std::vector<std::string>& block) {
  for (const std::string& line : block) {
    for (const char* keyword : {"TICDIR", "QUORV", "ADDRESS", "AREA", "NODE", "ZIP", "ARJ", "LHA",
                                "ZOO", "ARC", "PAK", "SQZ"}) {
      if (FirstWord(line) == keyword) return true;
    }
  }
  return false;
}

// The blocks between lines that begin with `open` and the next line that begins with `close`.
std::vector<std::vector<std::string>> AllBlocks(const std::filesystem::path& file,
                                                const std::string& open, const std::string& close) {
  std::vector<std::vector<std::string>> blocks;
  bool inside = false;
  for (const std::string& line : Lines(ReadFile(file))) {
    if (!inside && line.starts_with(open)) {
      inside = true;
      blocks.emplace_back();
    } else if (inside && line.starts_with(close)) {
      inside = false;
    } else if (inside) {
      blocks.back().push_back(line);
    }
  }
  return blocks;
}

// Those of them that are configurations.
std::vector<std::vector<std::string>> Blocks(const std::filesystem::path& file,
                                             const std::string& open, const std::string& close) {
  std::vector<std::vector<std::string>> blocks = AllBlocks(file, open, close);
  std::erase_if(blocks, [](const auto& block) { return !IsConfiguration(block); });
  return blocks;
}

// The manual page's text as a reader sees it: its escapes for "-" and "\\" undone.
std::vector<std::string> Unescaped(std::vector<std::string> lines) {
  for (std::string& line : lines) {
    for (const auto& [escape, text] : {std::pair<std::string, std::string>{"\\-", "-"},
                                       std::pair<std::string, std::string>{"\\(rs", "\\"}}) {
      for (size_t at; (at = line.find(escape)) != std::string::npos;) {
        line.replace(at, escape.size(), text);
      }
    }
  }
  return lines;
}

// Each configuration that the README and the manual page show passes the check and loads with
// level 0 as it stands, once the directories it names exist (under the test's folder). A part of
// one, such as the archiver lines, is loaded with the two required keywords before it.
TEST(SampleConfigTest, EveryConfigurationOfTheDocumentsLoads) {
  struct Document {
    std::filesystem::path file;
    std::vector<std::vector<std::string>> blocks;
    size_t atLeast;  // so that a change of the documents' markup cannot leave blocks untested
  };
  std::vector<Document> documents = {
      {kDocs / "README.md", Blocks(kDocs / "README.md", "```", "```"), 2},
      {kDocs / "doc" / "quorv.1", Blocks(kDocs / "doc" / "quorv.1", ".nf", ".fi"), 1},
  };
  for (Document& document : documents) {
    ASSERT_GE(document.blocks.size(), document.atLeast) << document.file;
    if (document.file.extension() == ".1") {
      for (auto& block : document.blocks) block = Unescaped(block);
    }
    for (const std::vector<std::string>& block : document.blocks) {
      SCOPED_TRACE(document.file.string() + ": " + block.front());
      ScopedTempDir dir;
      std::vector<std::string> config;
      if (std::none_of(block.begin(), block.end(),
                       [](const std::string& line) { return FirstWord(line) == "TICDIR"; })) {
        config = {"TICDIR " + dir.str() + "/in", "QUORV " + dir.str() + "/prog"};
      }
      std::vector<std::filesystem::path> areaDirs;
      for (std::string line : block) {
        std::string value;
        for (const char* keyword :
             {"TICDIR ", "QUORV ", "MAILDIR ", "OUTBOUND ", "TRIBBS ", "BADDIR ", "PATH "}) {
          if (line.starts_with(keyword) && ValueOf(line, keyword, &value) &&
              value.starts_with('/')) {
            line.replace(line.find(value), value.size(), dir.str() + value);
            std::filesystem::create_directories(dir.str() + value);
            if (std::string(keyword) == "PATH ") areaDirs.emplace_back(dir.str() + value);
          }
        }
        for (const char* keyword : {"ZIP ", "ARJ ", "LHA ", "ZOO ", "ARC ", "PAK ", "SQZ "}) {
          if (ValueOf(line, keyword, &value)) {
            EXPECT_TRUE(Exists(value)) << value << " is missing: run scripts/deps.sh";
          }
        }
        config.push_back(line);
      }
      std::filesystem::create_directories(dir / "in");
      std::filesystem::create_directories(dir / "prog");
      std::string text;
      for (const std::string& line : config) text += line + "\r\n";
      WriteFile(dir / "QUORV.CFG", text);

      QuorvRun check = RunQuorv(dir.path(), {"--check"});
      EXPECT_EQ(check.status, 0) << ::testing::PrintToString(check.console) << "\n" << text;
      QuorvRun run = RunQuorv(dir.path());
      EXPECT_EQ(run.status, 0) << ::testing::PrintToString(run.console) << "\n" << text;
      for (const auto& areaDir : areaDirs) {
        EXPECT_TRUE(Exists(areaDir / "FILES.LST")) << areaDir;
      }
    }
  }
}

// The README and the manual page show one cron line and one systemd service with its timer, the
// same in both: run as binkd's user, in the directory that holds the log, and with a run that found
// the tree taken by another (level 12) counted as a success.
TEST(SampleConfigTest, TheDocumentsShowTheSameCronLineAndSystemdUnits) {
  auto blockWith = [](std::vector<std::vector<std::string>> blocks, const std::string& first) {
    for (std::vector<std::string>& block : blocks) {
      if (!block.empty() && block.front().starts_with(first)) return Unescaped(block);
    }
    return std::vector<std::string>{};
  };
  const auto readme = AllBlocks(kDocs / "README.md", "```", "```");
  const auto manual = AllBlocks(kDocs / "doc" / "quorv.1", ".nf", ".fi");
  for (const char* first : {"*/10 * * * * ", "# /etc/systemd/system/quorv.service"}) {
    SCOPED_TRACE(first);
    const std::vector<std::string> inReadme = blockWith(readme, first);
    ASSERT_FALSE(inReadme.empty());
    EXPECT_EQ(inReadme, blockWith(manual, first));
  }
  const std::vector<std::string> units = blockWith(readme, "# /etc/systemd/system/quorv.service");
  for (const char* line : {"SuccessExitStatus=12", "WorkingDirectory=/srv/fido/quorv", "User=ftn",
                           "# /etc/systemd/system/quorv.timer"}) {
    EXPECT_TRUE(Contains(units, line)) << line;
  }
  EXPECT_NE(ReadFile(kDocs / "README.md").find("Run `quorv` as binkd's user (`ftn` on Debian)"),
            std::string::npos);
}

}  // namespace
}  // namespace quorv::test
