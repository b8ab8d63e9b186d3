#include "describe/extraction.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "context_test_bed.h"
#include "platform/error_levels.h"
#include "platform/stop.h"
#include "support/archiver_window.h"
#include "support/text.h"

namespace quorv {
namespace {

namespace stdfs = std::filesystem;

// The templates that the README gives, as the configuration rewrites them ("!2!" filled in).
const char* const kZipCommand = "/USR/BIN/UNZIP -o -j -C -P x !1! FILE_ID.DIZ DESC.SDI";
const char* const kSevenZipCommand =
    "/USR/BIN/7Z e -y -bso0 -bsp0 -ssc- -px !1! FILE_ID.DIZ DESC.SDI";
const char* const kArcCommand = "/USR/BIN/ARC xo !1! FILE_ID.DIZ DESC.SDI";

bool Installed(const std::string& program) { return stdfs::exists(program); }

uint16_t Crc16(const std::string& bytes) {
  uint16_t crc = 0;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int i = 0; i < 8; ++i)
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

std::string Le(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

struct Member {
  std::string name;
  std::string bytes;
};

// An LHA archive of stored (-lh0-) members with level-0 headers.
std::string LhaArchive(const std::vector<Member>& members) {
  std::string archive;
  for (const Member& m : members) {
    std::string header = "-lh0-" + Le(static_cast<uint32_t>(m.bytes.size()), 4) +
                         Le(static_cast<uint32_t>(m.bytes.size()), 4) + Le(0x2A6B6000, 4) + "\x20" +
                         std::string(1, '\0') + std::string(1, static_cast<char>(m.name.size())) +
                         m.name + Le(Crc16(m.bytes), 2);
    unsigned sum = 0;
    for (unsigned char c : header) sum += c;
    archive += static_cast<char>(header.size());
    archive += static_cast<char>(sum & 0xFF);
    archive += header + m.bytes;
  }
  return archive + std::string(1, '\0');
}

class ExtractionTest : public ::testing::Test {
 protected:
  ExtractionTest() {
    stdfs::create_directories(bed_.dir / "prog" / "WORK");
    stdfs::create_directories(bed_.dir / "in");
    settings_.quorvDir = bed_.dir.str() + "/prog/";
    bed_.console.Window(1, 4, Console::kColumns, Console::kRows);
    work_.emplace(bed_.dir / "prog" / "WORK");
  }

  std::string In(const std::string& name) const { return bed_.dir.str() + "/in/" + name; }
  std::string Work() const { return settings_.quorvDir + "WORK/"; }

  // Writes the members into a scratch folder and archives them there with `command` + the
  // archive's path + the member names.
  std::string MakeArchive(const std::string& archive, const std::vector<std::string>& command,
                          const std::vector<Member>& members) {
    stdfs::path scratch = bed_.dir / "scratch";
    stdfs::remove_all(scratch);
    std::vector<std::string> args(command.begin() + 1, command.end());
    args.push_back(In(archive));
    for (const Member& m : members) {
      test::WriteFile(scratch / m.name, m.bytes);
      args.push_back(m.name);
    }
    test::RunResult made = test::Run(command[0], args, scratch);
    EXPECT_EQ(0, made.status) << made.output;
    return In(archive);
  }

  ExtractResult Extract(const std::string& archive, const ChildLimits& limits = {}) {
    tic_.ClearLines();
    tic_.descLines[0] = "The TIC's description";
    tic_.descLineCount = 1;
    OpenArchiverWindow(bed_.archiverWindow, bed_.console, kArchiverFrameLeft, kArchiverFrameTop,
                       kArchiverFrameRight, kArchiverFrameBottom);
    ExtractResult result = ExtractDescription(bed_.console, bed_.log, settings_, archive, tic_, limits);
    // The lines written inside the window, before it closes them away.
    // A row filled to the box's right edge goes on in the next row.
    window_.clear();
    bool continues = false;
    for (int row = 7; row <= 21; ++row) {
      std::string line;
      for (int column = 10; column <= 70; ++column)
        line += static_cast<char>(bed_.console.CellAt(column, row).ch);
      bool full = line.back() != ' ';
      line.erase(line.find_last_not_of(' ') + 1);
      if (continues) {
        window_.back() += line;
      } else if (!line.empty()) {
        window_.push_back(line);
      }
      continues = full;
    }
    CloseArchiverWindow(bed_.archiverWindow, bed_.console);
    return result;
  }

  std::vector<std::string> Lines() const { return tic_.Lines(); }

  bool WindowShows(const std::string& line) const {
    for (const std::string& shown : window_) {
      if (shown == line) return true;
    }
    return false;
  }

  // A stand-in archiver: a shell script in the program directory.
  std::string Script(const std::string& name, const std::string& body) {
    stdfs::path path = bed_.dir / "prog" / name;
    test::WriteFile(path, "#!/bin/sh\n" + body + "\n");
    stdfs::permissions(path, stdfs::perms::owner_all);
    return path.string();
  }

  test::TestBed bed_;
  std::optional<test::ScopedCurrentDir> work_;
  Settings settings_;
  Description tic_;
  std::vector<std::string> window_;
};

const std::string kDiz = "Quorvex test archive\r\n\r\n  second line of the DIZ\r\n";
const std::string kSdi = "A DESC.SDI description\r\n";

TEST(DetectArchiveTypeTest, TheFirstFiveBytesTellTheKind) {
  test::ScopedTempDir dir;
  struct Case {
    std::string bytes;
    ArchiveType type;
  };
  const Case kCases[] = {
      {"PK\x03\x04", ArchiveType::kUnreadable},  // four bytes
      {"", ArchiveType::kUnreadable},
      {"PK\x03\x04\x14", ArchiveType::kZip},
      {"PKxxx", ArchiveType::kZip},
      {"\x60\xEAxxx", ArchiveType::kArj},
      {"\x60\xEBxxx", ArchiveType::kUnrecognised},
      {" x-lh5-", ArchiveType::kLha},
      {"xxxlh", ArchiveType::kLha},
      {"xxlh?", ArchiveType::kUnrecognised},
      {"ZOO 2.10 Archive.", ArchiveType::kZoo},
      {"ZOx  ", ArchiveType::kUnrecognised},
      {"\x1A\x08xxx", ArchiveType::kArc},
      {"\x1A\x0Axxx", ArchiveType::kSqz},
      {"\x1A\x0Bxxx", ArchiveType::kPak},
      {"\x1A\x02xxx", ArchiveType::kUnrecognised},  // a stored ARC member
      {"HLSQZ", ArchiveType::kUnrecognised},
      {"PKlh!", ArchiveType::kZip},  // the first test that holds decides
  };
  for (const Case& c : kCases) {
    test::WriteFile(dir / "f", c.bytes);
    EXPECT_EQ(c.type, DetectArchiveType(dir.str() + "/f")) << "\"" << c.bytes << "\"";
  }
  EXPECT_EQ(ArchiveType::kUnreadable, DetectArchiveType(dir.str() + "/missing"));
  EXPECT_EQ(ArchiveType::kUnreadable, DetectArchiveType(dir.str()));  // a directory
}

TEST(SubstituteArchiveNameTest, ThePathTakesTheFirstPlaceholderInItsWord) {
  std::vector<std::string> words = ArgumentWords("-o  !1! FILE_ID.DIZ DESC.SDI");
  SubstituteArchiveName(words, "D:\\IN\\TOOL.ZIP");
  EXPECT_EQ((std::vector<std::string>{"-o", "D:\\IN\\TOOL.ZIP", "FILE_ID.DIZ", "DESC.SDI"}), words);

  words = ArgumentWords("-a!1!b !1!");
  SubstituteArchiveName(words, "/in/my tool.zip");
  EXPECT_EQ((std::vector<std::string>{"-a/in/my tool.zipb", "!1!"}), words);

  words = ArgumentWords("x FILE_ID.DIZ DESC.SDI");
  EXPECT_EQ(kLevelBadArchiver, test::StopLevel([&] { SubstituteArchiveName(words, "A.ZIP"); }));
}

TEST_F(ExtractionTest, DescriptionFileLinesAreLoaded) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  std::string many, blanks;
  for (int i = 1; i <= 25; ++i) many += "line " + std::to_string(i) + "\r\n";
  for (int i = 1; i <= 25; ++i)
    blanks += (i % 6 == 0 ? std::string() : "l" + std::to_string(i)) + "\n";
  const Case kCases[] = {
      {"CR LF, empty lines skipped", kDiz, {"Quorvex test archive", "  second line of the DIZ"}},
      {"a Ctrl-Z ends the file", "one\r\ntwo\x1Athree\r\n", {"one", "two"}},
      {"LF alone", "one\ntwo\n", {"one", "two"}},
      {"a long line is cut", std::string(300, 'x') + "\r\nnext", {std::string(255, 'x'), "next"}},
  };
  for (const Case& c : kCases) {
    test::WriteFile(bed_.dir / "prog" / "WORK" / "FILE_ID.DIZ", c.bytes);
    tic_.ClearLines();
    EXPECT_EQ(ExtractResult::kFileIdDiz, ReadDescriptionFile(bed_.console, Work(), tic_)) << c.name;
    EXPECT_EQ(c.lines, Lines()) << c.name;
  }
  // 25 lines give 20; three empty ones among the first 20 leave 17.
  test::WriteFile(bed_.dir / "prog" / "WORK" / "FILE_ID.DIZ", many);
  ReadDescriptionFile(bed_.console, Work(), tic_);
  EXPECT_EQ(20, tic_.descLineCount);
  EXPECT_EQ("line 20", tic_.descLines[19]);
  test::WriteFile(bed_.dir / "prog" / "WORK" / "FILE_ID.DIZ", blanks);
  ReadDescriptionFile(bed_.console, Work(), tic_);
  EXPECT_EQ(17, tic_.descLineCount);
  EXPECT_EQ("l20", tic_.descLines[16]);

  // An empty file is still found; line 1 keeps the TIC's description for the shaping.
  test::WriteFile(bed_.dir / "prog" / "WORK" / "FILE_ID.DIZ", "\r\n \x1A");
  tic_.ClearLines();
  tic_.descLines[0] = "From the TIC";
  tic_.descLineCount = 1;
  EXPECT_EQ(ExtractResult::kFileIdDiz, ReadDescriptionFile(bed_.console, Work(), tic_));
  EXPECT_EQ(1, tic_.descLineCount);  // the line of one blank is a line
  stdfs::remove(bed_.dir / "prog" / "WORK" / "FILE_ID.DIZ");
  test::WriteFile(bed_.dir / "prog" / "WORK" / "DESC.SDI", "");
  tic_.descLines[0] = "From the TIC";
  tic_.descLineCount = 1;
  EXPECT_EQ(ExtractResult::kDescSdi, ReadDescriptionFile(bed_.console, Work(), tic_));
  EXPECT_EQ(0, tic_.descLineCount);
  EXPECT_EQ("From the TIC", tic_.descLines[0]);
}

// The archives of each kind that the real archivers are tested with.
struct Kind {
  const char* name;
  int keyword;                    // index into Settings::archivers
  const char* command;            // as configured
  const char* needs;              // the program the test needs
  std::vector<std::string> make;  // how the archive is made; empty: written by LhaArchive
  // arc stores short members (1Ah 02h, which is no kind of archive) and sorts them by name: a long
  // first member makes the archive begin 1Ah 08h.
  bool longFirstMember = false;
  bool caseSensitive = false;  // the archiver finds only the upper-case names
};

void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.name; }

class RealArchiverTest : public ExtractionTest, public ::testing::WithParamInterface<Kind> {
 protected:
  void SetUp() override {
    const Kind& kind = GetParam();
    if (!Installed(kind.needs)) GTEST_SKIP() << kind.needs << " is not installed";
    for (const std::string& word : kind.make) {
      if (word.front() == '/' && !Installed(word)) GTEST_SKIP() << word << " is not installed";
      break;
    }
    settings_.archivers[static_cast<size_t>(kind.keyword)] = kind.command;
  }

  std::string Archive(const std::string& name, const std::vector<Member>& members) {
    const Kind& kind = GetParam();
    if (kind.make.empty()) {
      test::WriteFile(In(name), LhaArchive(members));
      return In(name);
    }
    std::vector<Member> all = members;
    if (kind.longFirstMember) {
      std::string text;
      for (int i = 0; i < 4; ++i)
        text += "A line of text long enough to be crunched, " + std::to_string(i) + "\r\n";
      all.insert(all.begin(), Member{"AAAAAAAA.TXT", text});
    }
    return MakeArchive(name, kind.make, all);
  }
};

TEST_P(RealArchiverTest, FindsTheDescriptionFileOfTheArchive) {
  struct Case {
    const char* name;
    std::vector<Member> members;
    ExtractResult result;
    std::vector<std::string> lines;
  };
  const Member readme = {"README.TXT", "not a description\r\n"};
  const Case kCases[] = {
      {"FILE_ID.DIZ",
       {readme, {"FILE_ID.DIZ", kDiz}},
       ExtractResult::kFileIdDiz,
       {"Quorvex test archive", "  second line of the DIZ"}},
      {"DESC.SDI",
       {{"DESC.SDI", kSdi}, readme},
       ExtractResult::kDescSdi,
       {"A DESC.SDI description"}},
      {"both: FILE_ID.DIZ wins",
       {{"DESC.SDI", kSdi}, {"FILE_ID.DIZ", kDiz}},
       ExtractResult::kFileIdDiz,
       {"Quorvex test archive", "  second line of the DIZ"}},
      // arc looks for the names as given: the lower-case member stays in the archive.
      {"a lower-case file_id.diz",
       {{"file_id.diz", "lower case\r\n"}},
       GetParam().caseSensitive ? ExtractResult::kNothing : ExtractResult::kFileIdDiz,
       {GetParam().caseSensitive ? "The TIC's description" : "lower case"}},
      {"none", {readme}, ExtractResult::kNothing, {"The TIC's description"}},
  };
  int n = 0;
  for (const Case& c : kCases) {
    // Every archive after the first finds WORK holding what the one before left there.
    std::string archive = Archive("T" + std::to_string(++n) + ".ARC", c.members);
    EXPECT_EQ(c.result, Extract(archive)) << c.name;
    EXPECT_EQ(c.lines, Lines()) << c.name;
    EXPECT_TRUE(WindowShows(c.result == ExtractResult::kFileIdDiz ? "found FILE_ID.DIZ!"
                            : c.result == ExtractResult::kDescSdi ? "found DESC.SDI!"
                                                                  : "Nothing found."))
        << c.name << "\n"
        << testing::PrintToString(window_);
  }
  EXPECT_FALSE(test::Exists(bed_.dir / "prog" / "WORK" / "README.TXT"));
}

TEST_P(RealArchiverTest, OnlyTheDescriptionFileIsExtracted) {
  std::string archive = Archive("ONLY.ARC", {{"FILE_ID.DIZ", kDiz}, {"OTHER.TXT", "other\r\n"}});
  EXPECT_EQ(ExtractResult::kFileIdDiz, Extract(archive));
  std::vector<std::string> names;
  for (const auto& entry : stdfs::directory_iterator(bed_.dir / "prog" / "WORK")) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(std::vector<std::string>{"FILE_ID.DIZ"}, names);
}

// Archives made to do harm, and archivers that misbehave.
class HostileArchiveTest : public ExtractionTest {
 protected:
  void SetUp() override {
    if (!Installed("/usr/bin/zip") || !Installed("/usr/bin/unzip")) {
      GTEST_SKIP() << "zip or unzip is not installed";
    }
    settings_.Archiver(ArchiverKeyword::kZip) = kZipCommand;
  }
  std::string Zip(const std::string& name, const std::vector<std::string>& options,
                  const std::vector<Member>& members) {
    std::vector<std::string> command = {"/usr/bin/zip", "-X", "-q"};
    command.insert(command.end(), options.begin(), options.end());
    return MakeArchive(name, command, members);
  }
};

TEST_F(HostileArchiveTest, ALinkNamedFileIdDizNeverReachesTheDescription) {
  // zip -y stores the link itself; unzip makes it again in WORK.
  stdfs::create_directories(bed_.dir / "scratch");
  test::WriteFile(bed_.dir / "secret", "root:x:0:0\r\n");
  stdfs::path scratch = bed_.dir / "scratch";
  stdfs::create_symlink(bed_.dir / "secret", scratch / "FILE_ID.DIZ");
  test::RunResult made =
      test::Run("/usr/bin/zip", {"-X", "-q", "-y", In("LINK.ZIP"), "FILE_ID.DIZ"}, scratch);
  ASSERT_EQ(0, made.status) << made.output;
  EXPECT_EQ(ExtractResult::kNothing, Extract(In("LINK.ZIP")));
  EXPECT_EQ(std::vector<std::string>{"The TIC's description"}, Lines());

  // With a DESC.SDI beside it, that one is taken.
  test::WriteFile(scratch / "DESC.SDI", kSdi);
  made = test::Run("/usr/bin/zip", {"-X", "-q", "-y", In("LINK2.ZIP"), "FILE_ID.DIZ", "DESC.SDI"},
                   scratch);
  ASSERT_EQ(0, made.status) << made.output;
  EXPECT_EQ(ExtractResult::kDescSdi, Extract(In("LINK2.ZIP")));
  EXPECT_EQ(std::vector<std::string>{"A DESC.SDI description"}, Lines());
}

TEST_F(HostileArchiveTest, APasswordProtectedMemberIsSkippedWithoutAPrompt) {
  // The old ZIP encryption checks a password by one byte of a random header, so one archive in
  // 256 lets the command's wrong password through, and unzip writes the member undecrypted (bad
  // CRC). That archive is made again: this test is about the password that is refused.
  std::string archive;
  for (int attempt = 0; attempt < 16; ++attempt) {
    if (!archive.empty()) stdfs::remove(archive);  // zip would add to it
    archive = Zip("PW.ZIP", {"-P", "secret"}, {{"FILE_ID.DIZ", kDiz}});
    test::RunResult tried = test::Run("/usr/bin/unzip", {"-p", "-P", "x", archive}, bed_.dir.path());
    if (tried.status == 82) break;  // unzip's "no file found: wrong password"
  }
  EXPECT_EQ(ExtractResult::kNothing, Extract(archive));
  EXPECT_FALSE(test::Exists(bed_.dir / "prog" / "WORK" / "FILE_ID.DIZ"));
}

TEST_F(HostileArchiveTest, AnOversizedMemberStopsAtTheSizeLimit) {
  std::string huge;
  for (int i = 0; huge.size() < 3 * 1024 * 1024; ++i)
    huge += "bomb line " + std::to_string(i) + "\r\n";
  std::string archive = Zip("BOMB.ZIP", {}, {{"FILE_ID.DIZ", huge}});
  EXPECT_EQ(ExtractResult::kFileIdDiz, Extract(archive));
  EXPECT_LE(stdfs::file_size(bed_.dir / "prog" / "WORK" / "FILE_ID.DIZ"), 1u << 20);
  EXPECT_EQ(20, tic_.descLineCount);
  EXPECT_EQ("bomb line 0", tic_.descLines[0]);
}

TEST_F(HostileArchiveTest, WhatAnEarlierArchiveLeftIsNeverTaken) {
  // Left in WORK in every form: a file, a lower-case file, a directory holding a file.
  test::WriteFile(bed_.dir / "prog" / "WORK" / "DESC.SDI", "old\r\n");
  test::WriteFile(bed_.dir / "prog" / "WORK" / "file_id.diz" / "inside", "old\r\n");
  std::string archive = Zip("NONE.ZIP", {}, {{"README.TXT", "no description\r\n"}});
  EXPECT_EQ(ExtractResult::kNothing, Extract(archive));
  EXPECT_TRUE(stdfs::is_empty(bed_.dir / "prog" / "WORK"));
}

TEST_F(ExtractionTest, ADirectoryNamedFileIdDizIsNothingFound) {
  std::string program = Script("mkdirs", "mkdir FILE_ID.DIZ DESC.SDI; echo made");
  settings_.Archiver(ArchiverKeyword::kZip) = program + " !1! FILE_ID.DIZ DESC.SDI";
  test::WriteFile(In("TOOL.ZIP"), "PK\x03\x04 not much of an archive");
  EXPECT_EQ(ExtractResult::kNothing, Extract(In("TOOL.ZIP")));
  EXPECT_TRUE(WindowShows("made")) << testing::PrintToString(window_);
}

TEST_F(ExtractionTest, TheArchiverGetsTheCommandAsWordsWithTheHostPath) {
  // The configuration upper-cases the program word; the lookup without regard to case finds it.
  std::string program = Script("extract.exe", "for a in \"$@\"; do echo \"$a\"; done > ../args");
  std::string upper = UpperCase(program);
  settings_.Archiver(ArchiverKeyword::kZip) = upper + " -o !1! FILE_ID.DIZ DESC.SDI";
  test::WriteFile(In("TOOL.ZIP"), "PK\x03\x04\x14");
  test::WriteFile(In("MY TOOL.ZIP"), "PK\x03\x04\x14");
  const std::string host = bed_.dir.str() + "/in/";
  struct Case {
    std::string archivePath;
    std::string argument;
  };
  const Case kCases[] = {
      {In("TOOL.ZIP"), host + "TOOL.ZIP"},
      {In("tool.zip"), host + "TOOL.ZIP"},        // the spelling the file really has
      {In("MY TOOL.ZIP"), host + "MY TOOL.ZIP"},  // a blank does not split the word
      {"D:\\IN\\TOOL.ZIP", host + "TOOL.ZIP"},    // a DOS path, mapped to the host's
  };
  test::ScopedEnv drive("QUORV_DRIVE_D", bed_.dir.str());
  for (const Case& c : kCases) {
    EXPECT_EQ(ExtractResult::kNothing, Extract(c.archivePath)) << c.archivePath;
    EXPECT_EQ("-o\n" + c.argument + "\nFILE_ID.DIZ\nDESC.SDI\n",
              test::ReadFile(bed_.dir / "prog" / "args"))
        << c.archivePath << testing::PrintToString(window_);
  }
}

// The kind is a guess from five bytes; a file of a kind without a command keeps the TIC's
// description, and the log says which file and which kind.
TEST_F(ExtractionTest, AKindWithoutACommandIsNothingFoundWithNothingRun) {
  test::WriteFile(In("TOOL.ARJ"), "\x60\xEA archive");
  test::WriteFile(bed_.dir / "prog" / "WORK" / "FILE_ID.DIZ", "left\r\n");
  settings_.Archiver(ArchiverKeyword::kZip) = "/USR/BIN/UNZIP !1! FILE_ID.DIZ DESC.SDI";
  EXPECT_EQ(ExtractResult::kNothing, Extract(In("TOOL.ARJ")));
  EXPECT_EQ("The TIC's description", tic_.descLines[0]);
  EXPECT_EQ(1, tic_.descLineCount);
  EXPECT_TRUE(test::Exists(bed_.dir / "prog" / "WORK" / "FILE_ID.DIZ"));
  const std::vector<std::string> log = bed_.LogLines();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(
      "! 09:05:03  No ARJ line names an archiver for TOOL.ARJ: its own description is not "
      "read",
      log.back());
}

TEST_F(ExtractionTest, AnArchiverThatCannotStartIsADosError) {
  test::WriteFile(In("TOOL.ZIP"), "PK\x03\x04\x14");
  stdfs::create_directories(bed_.dir / "prog" / "ADIR");
  // The program word is upper-cased when the configuration is read; the line shows it, like the
  // archive, as it is spelled on disk.
  struct Case {
    std::string program;
    int code;
    std::string shown;
  };
  const Case kCases[] = {
      // removed after the configuration was read
      {bed_.dir.str() + "/PROG/GONE.EXE", 2, bed_.dir.str() + "/prog/GONE.EXE"},
      // a directory passes the existence test
      {bed_.dir.str() + "/PROG/ADIR", 5, bed_.dir.str() + "/prog/ADIR"},
  };
  for (const Case& c : kCases) {
    settings_.Archiver(ArchiverKeyword::kZip) = c.program + " x !1! FILE_ID.DIZ DESC.SDI";
    EXPECT_EQ(ExtractResult::kNothing, Extract(In("TOOL.ZIP")));
    EXPECT_EQ((std::vector<std::string>{"Dos Error " + std::to_string(c.code) + " with " +
                                            In("TOOL.ZIP") + " using " + c.shown,
                                        "Nothing found."}),
              window_);
  }
}

TEST_F(ExtractionTest, AnArchiverPastTheTimeLimitIsKilledAndNothingIsTaken) {
  std::string program = Script("hang", "echo half > FILE_ID.DIZ; echo waiting; sleep 300");
  settings_.Archiver(ArchiverKeyword::kZip) = program + " !1! FILE_ID.DIZ DESC.SDI";
  test::WriteFile(In("TOOL.ZIP"), "PK\x03\x04\x14");
  ChildLimits limits;
  limits.seconds = 1;
  EXPECT_EQ(ExtractResult::kNothing, Extract(In("TOOL.ZIP"), limits));
  EXPECT_EQ(
      (std::vector<std::string>{"waiting", "Archiver stopped after 1 seconds.", "Nothing found."}),
      window_);
  EXPECT_EQ(std::vector<std::string>{"The TIC's description"}, Lines());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RealArchiverTest,
    ::testing::Values(
        Kind{"Zip",
             static_cast<int>(ArchiverKeyword::kZip),
             kZipCommand,
             "/usr/bin/unzip",
             {"/usr/bin/zip", "-X", "-q"}},
        Kind{"Arj",
             static_cast<int>(ArchiverKeyword::kArj),
             kSevenZipCommand,
             "/usr/bin/7z",
             {"/usr/bin/arj", "a", "-i", "-y"}},
        Kind{"Lha", static_cast<int>(ArchiverKeyword::kLha), kSevenZipCommand, "/usr/bin/7z", {}},
        Kind{"Arc",
             static_cast<int>(ArchiverKeyword::kArc),
             kArcCommand,
             "/usr/bin/arc",
             {"/usr/bin/arc", "a"},
             true,
             true}),
    [](const testing::TestParamInfo<Kind>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace quorv
