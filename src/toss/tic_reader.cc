#include "toss/tic_reader.h"

#include <cstdint>
#include <string>

#include "fido/tic_search.h"
#include "log/log_file.h"
#include "platform/file_system.h"
#include "platform/text_file.h"
#include "support/file_utils.h"
#include "support/text.h"
#include "toss/tic_name_check.h"

namespace quorv {
namespace {

std::string TicPath(const Settings& settings, std::string_view ticName) {
  bool givenWhole =
      (ticName.size() >= 2 && ticName[1] == ':') || (!ticName.empty() && ticName[0] == '/');
  if (givenWhole) return std::string(ticName);
  return settings.ticDir + std::string(ticName);
}

TicReadStatus LoadTicLinesFrom(TicLines& ticLines, const std::string& path) {
  ticLines.lines.clear();
  fs::File file;
  if (fs::File::Open(path, fs::File::Mode::kRead, &file) != 0) return TicReadStatus::kUnableToOpen;
  // Reading stops where the TIC block ends: a file of gigabytes (a sparse one costs no disk) would
  // otherwise be read whole on every run, to be refused at its end.
  if (file.Size() > kMaxTicBytes) return TicReadStatus::kTooLarge;
  // Within the byte bound any number of lines is read: a big echo's TIC has hundreds of Seenby
  // lines, and they are carried on.
  constexpr size_t kUsualLines = 16;
  ticLines.lines.reserve(kUsualLines);
  TextReader reader(file);
  for (;;) {
    std::string& line = ticLines.lines.emplace_back();
    if (!reader.ReadLine(&line)) {
      ticLines.lines.pop_back();
      break;
    }
    // Every line takes a byte at least: more lines than that is a file grown past the bound since.
    if (ticLines.count() > kMaxTicBytes) {
      ticLines.lines.clear();
      return TicReadStatus::kTooLarge;
    }
  }
  return TicReadStatus::kRead;
}

}  // namespace

TicReadStatus LoadTicLinesAt(TicLines& lines, const std::string& path) {
  return LoadTicLinesFrom(lines, path);
}

TicReadStatus LoadTicLines(const Settings& settings, TicLines& lines, std::string_view ticName) {
  return LoadTicLinesFrom(lines, TicPath(settings, ticName));
}

TicReadStatus ParseTic(LogFile& log, const TicLines& lines, TicRecord& tic,
                       std::string_view ticName) {
  tic.description.ClearLines();

  int n = FindLineContaining(lines, "Area ", 0);
  if (n == 0) return TicReadStatus::kKeywordMissing;
  tic.area = UpperCase(KeywordValue("Area", lines.Line(n)));

  n = FindLineContaining(lines, "Desc ", 0);
  if (n == 0) return TicReadStatus::kKeywordMissing;
  // An area description line ("AREADESC ...") also holds "DESC "; it is passed over once.
  if (UpperCase(LeftChars(lines.Line(n), 4)) == "AREA") {
    n = FindLineContaining(lines, "Desc ", n);
    if (n == 0) return TicReadStatus::kKeywordMissing;
  }
  tic.description.desc = KeywordValue("Desc", lines.Line(n));
  tic.description.AddLine(tic.description.desc);

  n = FindLineContaining(lines, "File ", 0);
  if (n == 0) return TicReadStatus::kKeywordMissing;
  std::string file = KeywordValue("File", lines.Line(n));
  if (!IsSafeTicFileValue(file)) return TicReadStatus::kUnsafeFileName;
  tic.file = file;

  if (FindLineContaining(lines, "From ", 0) == 0) return TicReadStatus::kKeywordMissing;

  // The password and Replaces act on this system: a description that only mentions them ("A PW
  // manager", "This release replaces VICTIM.ZIP") must neither refuse the file nor delete another.
  n = FindFirstWordLine(lines, "Pw");
  if (n != 0) tic.password = UpperCase(FirstWordValue(lines, "Pw", n));

  // From here on the parse succeeds.
  n = FindFirstWordLine(lines, "Replaces");
  if (n != 0) {
    std::string replaces = UpperCase(FirstWordValue(lines, "Replaces", n));
    if (replaces.empty() || IsSafeReplacesValue(replaces)) {
      tic.replaces = replaces;
    } else {
      log.LogEntry(kMarkFailure,
                   "Ignoring unsafe Replaces value in ticfile " + std::string(ticName));
    }
  }
  return TicReadStatus::kRead;
}

TicReadStatus ReadTic(const Settings& settings, LogFile& log, TicLines& lines, TicRecord& tic,
                      std::string_view ticName, std::string_view storedName, fs::File* received) {
  // A TIC found in the inbound is read from there, whatever its name: the host allows a name such
  // as "C:X.TIC", which as the name of a TIC would be read from the root of drive C.
  TicReadStatus status = storedName.empty()
                             ? LoadTicLines(settings, lines, ticName)
                             : LoadTicLinesFrom(lines, settings.ticDir + std::string(storedName));
  if (status != TicReadStatus::kRead) {
    tic.file = "ERROR!!!";
    tic.description.descLines[0] = "ERROR!! ERROR!!!";
    tic.description.descLineCount = 1;
    tic.size = 0;
    tic.orphan = false;
    return status;
  }
  status = ParseTic(log, lines, tic, ticName);
  if (status != TicReadStatus::kRead) return status;

  // One look at the entry that the name resolves to gives both answers, so the size is the one of
  // the file that will be moved (of FOO.ZIP and foo.zip, the one the TIC names exactly), as it is
  // now, not as an earlier listing saw it.
  const std::string path = settings.ticDir + tic.file;
  if (received != nullptr) {
    // The open that the work on a plain file begins with gives both answers as well, and a name
    // that the open finds nothing under would show a look nothing either. Whatever else stands
    // there (a directory, a pipe, a file that cannot be read) is looked at.
    const int error = fs::File::Open(path, fs::File::Mode::kReadIfPlainFile, received);
    if (error == 0 || error == kDosFileNotFound || error == kDosPathNotFound) {
      tic.orphan = error != 0;
      if (!tic.orphan) tic.size = received->Size();
      return TicReadStatus::kRead;
    }
  }
  bool isDirectory = false;
  int64_t size = 0;
  tic.orphan = !fs::GetAttributes(path, &isDirectory, &size);
  if (!tic.orphan) tic.size = isDirectory ? 0 : size;
  return TicReadStatus::kRead;
}

}  // namespace quorv
