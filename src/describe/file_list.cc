#include "describe/file_list.h"

#include <string>

#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/stop.h"
#include "platform/text_file.h"
#include "support/file_utils.h"
#include "support/text.h"

namespace quorv {
namespace {

constexpr char kCtrlZ = '\x1A';
constexpr int64_t kEndMarkSearch = 128;  // a Ctrl-Z end mark is looked for in the last bytes
constexpr size_t kNameWidth = 12;
constexpr std::string_view kUploader = "Uploaded by Quorv v1.11";

struct Layout {
  size_t sizeWidth;
  std::string_view gap;  // around the date
  size_t indent;         // of continuation lines
  size_t descWidth;
};
constexpr Layout kTriBbs5 = {10, "  ", 34, 42};
constexpr Layout kTriBbs10 = {9, " ", 31, 45};

void Check(int code) {
  if (code != 0) FailRun(code);
}

std::string DateText(const LocalTime& date) {
  return TwoDigits(static_cast<uint16_t>(date.month)) + "-" +
         TwoDigits(static_cast<uint16_t>(date.day)) + "-" +
         TwoDigits(static_cast<uint16_t>(date.year % 100));
}

void WriteLines(TextWriter& writer, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) writer.WriteLine(line);
}

// Drops a Ctrl-Z end mark (and what follows it) found in the last bytes of the list, `*size`
// bytes long, so that the new entry follows the text before the mark; `*size` becomes the length
// kept. Returns whether that text ends inside a line (its last byte is no line end, as an editor
// may leave a list), which the entry must not continue.
bool CutEndMark(fs::File& file, int64_t* size) {
  const int64_t searched = *size > kEndMarkSearch ? *size - kEndMarkSearch : 0;
  // The byte before the searched tail is read too: it is the last one kept when the mark opens
  // the tail.
  const int64_t start = searched > 0 ? searched - 1 : 0;
  char tail[kEndMarkSearch + 1];
  size_t held = 0;
  while (held < static_cast<size_t>(*size - start)) {
    size_t got = 0;
    Check(file.ReadAt(start + static_cast<int64_t>(held), tail + held,
                      static_cast<size_t>(*size - start) - held, &got));
    if (got == 0) break;
    held += got;
  }
  std::string_view bytes(tail, held);
  size_t mark = bytes.find(kCtrlZ, static_cast<size_t>(searched - start));
  if (mark != std::string_view::npos) {
    *size = start + static_cast<int64_t>(mark);
    Check(file.Truncate(*size));
    bytes = bytes.substr(0, mark);
  }
  return !bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r';
}

// One open does it all: the tail is read and cut where it ends in a mark, and the entry is written
// at the end.
void Append(const std::string& list, const std::vector<std::string>& lines) {
  fs::File file;
  int opened = fs::File::Open(list, fs::File::Mode::kReadAppend, &file);
  bool created = false;
  if (opened == kDosFileNotFound) {
    // Made only where no list stands: one that another program (the BBS) made a moment ago is
    // added to, never emptied.
    opened = fs::File::Open(list, fs::File::Mode::kCreateNew, &file);
    created = opened == 0;
    if (opened == kDosFileExists) opened = fs::File::Open(list, fs::File::Mode::kReadAppend, &file);
  }
  Check(opened);
  int64_t before = created ? 0 : file.Size();
  if (before < 0) FailRun(kDosReadError);
  const bool lineOpen = before > 0 && CutEndMark(file, &before);
  std::string text = lineOpen ? "\r\n" : "";
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  // A write cut short (a full disk) is taken back, so that the BBS never lists half an entry.
  if (int error = file.Write(text.data(), text.size())) {
    file.Truncate(before);
    FailRun(error);
  }
  Check(file.Close());
}

void Replace(const std::string& list, const std::string& temporary, const std::string& replaces,
             const std::vector<std::string>& lines) {
  const std::string key = PadRightBlanks(UpperCase(replaces), kNameWidth);
  fs::File in;
  Check(fs::File::Open(list, fs::File::Mode::kRead, &in));
  fs::File out;
  Check(fs::File::Open(temporary, fs::File::Mode::kCreate, &out));
  {
    TextReader reader(in);
    TextWriter writer(out);
    std::string line;
    bool more = reader.ReadLine(&line);
    while (more && UpperCase(LeftChars(line, kNameWidth)) != key) {
      writer.WriteLine(line);
      more = reader.ReadLine(&line);
    }
    WriteLines(writer, lines);
    if (more) {
      // The replaced entry's continuation lines begin with a blank; everything after them stays.
      while ((more = reader.ReadLine(&line)) && !line.empty() && line.front() == ' ') {
      }
      while (more) {
        writer.WriteLine(line);
        more = reader.ReadLine(&line);
      }
    }
    writer.Flush();
  }
  Check(in.Close());
  Check(out.Sync());
  Check(out.Close());
  Check(fs::ReplacePath(temporary, list));
}

}  // namespace

bool FileListHasEntry(std::string_view areaDir, std::string_view fileName) {
  const std::string key = PadRightBlanks(UpperCase(fileName), kNameWidth);
  fs::File file;
  if (fs::File::Open(UpperCase(areaDir) + "FILES.LST", fs::File::Mode::kRead, &file) != 0) {
    return false;
  }
  TextReader reader(file);
  std::string line;
  while (reader.ReadLine(&line)) {
    if (UpperCase(LeftChars(line, kNameWidth)) == key) return true;
  }
  return false;
}

std::vector<std::string> FileListEntryLines(const FileListEntry& entry, bool tribbs5) {
  const Layout& layout = tribbs5 ? kTriBbs5 : kTriBbs10;
  const std::string indent(layout.indent, ' ');
  std::string first = PadRightBlanks(UpperCase(entry.fileName), kNameWidth) +
                      PadLeftBlanks(std::to_string(entry.size), layout.sizeWidth) +
                      std::string(layout.gap) + DateText(entry.date) + std::string(layout.gap);
  std::vector<std::string> lines;
  for (size_t i = 0; i < entry.descLines.size(); ++i) {
    std::string desc = PadRightBlanks(entry.descLines[i], layout.descWidth);
    lines.push_back((i == 0 ? first : indent) + desc);
  }
  if (lines.empty()) lines.push_back(first + std::string(layout.descWidth, ' '));
  if (entry.addUpload) lines.push_back(indent + PadRightBlanks(kUploader, layout.descWidth));
  return lines;
}

void AddFileListEntry(std::string_view areaDir, bool tribbs5, const FileListEntry& entry) {
  const std::string dir = UpperCase(areaDir);
  const std::string list = dir + "FILES.LST";
  const std::vector<std::string> lines = FileListEntryLines(entry, tribbs5);
  if (!entry.replaces.empty() && FileExists(list)) {
    Replace(list, dir + "FILES~.LST", entry.replaces, lines);
  } else {
    Append(list, lines);
  }
}

}  // namespace quorv
