#include "describe/extraction.h"

#include <optional>

#include "log/log_file.h"
#include "platform/error_levels.h"
#include "platform/file_system.h"
#include "platform/host_path.h"
#include "platform/stop.h"
#include "platform/text_file.h"
#include "support/text.h"

namespace quorv {
namespace {

constexpr std::string_view kFileIdDiz = "FILE_ID.DIZ";
constexpr std::string_view kDescSdi = "DESC.SDI";
constexpr std::string_view kArchivePlaceholder = "!1!";

std::optional<ArchiverKeyword> KeywordOf(ArchiveType type) {
  switch (type) {
    case ArchiveType::kArj:
      return ArchiverKeyword::kArj;
    case ArchiveType::kArc:
      return ArchiverKeyword::kArc;
    case ArchiveType::kLha:
      return ArchiverKeyword::kLha;
    case ArchiveType::kPak:
      return ArchiverKeyword::kPak;
    case ArchiveType::kSqz:
      return ArchiverKeyword::kSqz;
    case ArchiveType::kZip:
      return ArchiverKeyword::kZip;
    case ArchiveType::kZoo:
      return ArchiverKeyword::kZoo;
    default:
      return std::nullopt;
  }
}

// The configuration keyword of a kind, as the log names it.
std::string_view KeywordName(ArchiverKeyword keyword) {
  constexpr std::string_view kNames[kArchiverKeywordCount] = {"ARJ", "ARC", "LHA", "PAK",
                                                              "SQZ", "ZIP", "ZOO"};
  return kNames[static_cast<int>(keyword)];
}

std::string WorkDirOf(const Settings& settings) {
  std::string dir = settings.quorvDir + "WORK";
  dir += SeparatorFor(dir);
  return dir;
}

void RemoveDescriptionFiles(std::string_view workDir) {
  // Failures (nothing of that name) are of no interest: what is left is never taken, since a
  // description file is only read as a plain file.
  (void)fs::RemoveEntriesNamed(workDir, kDescSdi);
  (void)fs::RemoveEntriesNamed(workDir, kFileIdDiz);
}

// The archiver's output into the window. Host programs end lines with LF alone, which the console
// takes as "down one row": a line feed after anything but a carriage return starts the next line
// at its first column, as the program's own lines do.
class WindowOutput {
 public:
  explicit WindowOutput(Console& console) : console_(console) {}
  void operator()(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() + 16);
    for (char c : bytes) {
      if (c == '\n' && !afterCr_) text += '\r';
      text += c;
      afterCr_ = c == '\r';
    }
    console_.Write(text);
  }

 private:
  Console& console_;
  bool afterCr_ = false;
};

}  // namespace

ArchiveType DetectArchiveType(std::string_view path) {
  fs::File file;
  if (fs::File::Open(path, fs::File::Mode::kRead, &file) != 0) return ArchiveType::kUnreadable;
  return DetectArchiveType(file);
}

ArchiveType DetectArchiveType(fs::File& file) {
  if (!file.isOpen()) return ArchiveType::kUnreadable;
  // A file shorter than five bytes ends before they are read: no size is asked for, since a file
  // already read for its CRC would need a call for it.
  unsigned char b[5];
  for (size_t have = 0; have < sizeof b;) {
    size_t got = 0;
    if (file.ReadAt(static_cast<int64_t>(have), b + have, sizeof b - have, &got) != 0 || got == 0) {
      return ArchiveType::kUnreadable;
    }
    have += got;
  }
  if (b[0] == 'P' && b[1] == 'K') return ArchiveType::kZip;
  if (b[0] == 0x60 && b[1] == 0xEA) return ArchiveType::kArj;
  if (b[3] == 'l' && b[4] == 'h') return ArchiveType::kLha;
  if (b[0] == 'Z' && b[1] == 'O' && b[2] == 'O') return ArchiveType::kZoo;
  if (b[0] == 0x1A && b[1] == 0x08) return ArchiveType::kArc;
  if (b[0] == 0x1A && b[1] == 0x0B) return ArchiveType::kPak;
  if (b[0] == 0x1A && b[1] == 0x0A) return ArchiveType::kSqz;
  return ArchiveType::kUnrecognised;
}

std::vector<std::string> ArgumentWords(std::string_view arguments) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start < arguments.size()) {
    size_t end = arguments.find(' ', start);
    if (end == std::string_view::npos) end = arguments.size();
    if (end > start) words.emplace_back(arguments.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

void SubstituteArchiveName(std::vector<std::string>& words, std::string_view archivePath) {
  for (std::string& word : words) {
    size_t p = word.find(kArchivePlaceholder);
    if (p == std::string::npos) continue;
    word.replace(p, kArchivePlaceholder.size(), archivePath);
    return;
  }
  StopRun(kLevelBadArchiver);
}

ChildEnd RunArchiver(Console& console, std::string_view workDir, const std::string& program,
                     const std::vector<std::string>& arguments, std::string_view archivePath,
                     const ChildLimits& limits) {
  RemoveDescriptionFiles(workDir);
  WindowOutput output(console);
  ChildResult result = RunChild(program, arguments, std::ref(output), limits);
  switch (result.end) {
    case ChildEnd::kNotStarted:
      console.WriteLine("Dos Error " + std::to_string(result.startError) + " with " +
                        ShownPath(archivePath) + " using " + ShownPath(program));
      break;
    case ChildEnd::kTimedOut:
    case ChildEnd::kInterrupted:
      // Whatever a stopped archiver left half-written is not a description.
      RemoveDescriptionFiles(workDir);
      console.WriteLine();
      console.WriteLine("Archiver stopped after " + std::to_string(limits.seconds) + " seconds.");
      break;
    case ChildEnd::kExited:
      break;
  }
  return result.end;
}

ExtractResult ReadDescriptionFile(Console& console, std::string_view workDir,
                                  Description& description) {
  fs::File file;
  ExtractResult result = ExtractResult::kNothing;
  const std::string dir(workDir);
  if (fs::File::Open(dir + std::string(kFileIdDiz), fs::File::Mode::kReadPlainFile, &file) == 0) {
    console.Write("found FILE_ID.DIZ!");
    result = ExtractResult::kFileIdDiz;
  } else if (fs::File::Open(dir + std::string(kDescSdi), fs::File::Mode::kReadPlainFile, &file) ==
             0) {
    console.WriteLine("found DESC.SDI!");
    result = ExtractResult::kDescSdi;
  } else {
    console.WriteLine("Nothing found.");
    return ExtractResult::kNothing;
  }
  description.descLineCount = 0;
  TextReader reader(file);
  std::string line;
  // Empty lines count toward the 20 read.
  for (int read = 0; read < kMaxDescLines && reader.ReadLine(&line); ++read) {
    if (!line.empty()) description.AddLine(line);
  }
  if (int error = file.Close()) FailRun(error);
  return result;
}

ExtractResult ExtractDescription(Console& console, LogFile& log, const Settings& settings,
                                 std::string_view archivePath, Description& description,
                                 const ChildLimits& limits, std::string_view ticName) {
  fs::File archive;
  // A file that cannot be opened is of unreadable kind: the closed file says so.
  (void)fs::File::Open(archivePath, fs::File::Mode::kRead, &archive);
  return ExtractDescription(console, log, settings, archivePath, archive, description, limits,
                            ticName);
}

ExtractResult ExtractDescription(Console& console, LogFile& log, const Settings& settings,
                                 std::string_view archivePath, fs::File& archiveFile,
                                 Description& description, const ChildLimits& limits,
                                 std::string_view ticName) {
  const ArchiveType type = DetectArchiveType(archiveFile);
  std::optional<ArchiverKeyword> keyword = KeywordOf(type);
  if (!keyword) return ExtractResult::kNothing;
  std::string arguments = settings.Archiver(*keyword);
  // The kind is only a guess from five bytes (a text that begins "ZOO", any file with "lh" at
  // bytes 4 and 5): one such file must not stop every run at its TIC.
  if (arguments.empty()) {
    log.LogEntry(kMarkFailure, "No " + std::string(KeywordName(*keyword)) +
                                   " line names an archiver for " + FileNamePart(archivePath) +
                                   ": its own description is not read");
    if (!ticName.empty()) {
      const std::string kind(KeywordName(*keyword));
      log.LogLine("            Its TIC is " + std::string(ticName) + "; an archiver line " + kind +
                  " with the archiver's full path would read " + kind + " files.");
    }
    return ExtractResult::kNothing;
  }
  const std::string program = TakeWord(arguments);
  arguments = TrimLeadingBlanks(arguments);
  std::vector<std::string> words = ArgumentWords(arguments);
  // The archiver is a host program: it is given the archive's host path.
  HostPath archive = ToHostPath(archivePath);
  SubstituteArchiveName(words, archive.error == 0 ? archive.path : std::string(archivePath));
  const std::string workDir = WorkDirOf(settings);
  // What the archiver does to the archive is its own affair: it may even write it anew under its
  // name, and the open file would then no longer be the one that name gives.
  archiveFile = fs::File();
  RunArchiver(console, workDir, program, words, archivePath, limits);
  return ReadDescriptionFile(console, workDir, description);
}

}  // namespace quorv
