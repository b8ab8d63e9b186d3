#include "describe/file_list.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "platform/ascii_case.h"
#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/stop.h"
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

// MM-DD-YY.
void AppendDateText(std::string& out, const LocalTime& date) {
  AppendTwoDigits(out, date.month);
  out += '-';
  AppendTwoDigits(out, date.day);
  out += '-';
  AppendTwoDigits(out, date.year % 100);
}

// Past the end of the line that begins at `at`: its CR LF, LF or CR alone, or the end of `bytes`.
size_t LineEnd(std::string_view bytes, size_t at) {
  const size_t end = bytes.find_first_of("\r\n", at);
  if (end == std::string_view::npos) return bytes.size();
  return bytes.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
}

// True when the entry that `line` begins is named `key` (upper-cased): the line's whole first
// word, after the Ctrl-Z marks that may open it, is the name without regard to case. A name as
// long as its column or longer is followed by the size all the same: the first word is the name.
bool NamesEntry(std::string_view line, std::string_view key) {
  const size_t at = line.find_first_not_of(kCtrlZ);
  if (at == std::string_view::npos) return false;
  line.remove_prefix(at);
  const std::string_view word = line.substr(0, line.find_first_of(" \t\r\n\x1A"));
  return word.size() == key.size() && UpperCase(word) == key;
}

// Where the entry named `key` begins in `bytes` (after the Ctrl-Z marks its line may open with),
// or npos. The whole list is searched, the text after a Ctrl-Z too: an entry there is an entry.
size_t FindEntry(std::string_view bytes, std::string_view key) {
  for (size_t at = 0; at < bytes.size(); at = LineEnd(bytes, at)) {
    const std::string_view line = std::string_view(bytes).substr(at, LineEnd(bytes, at) - at);
    if (NamesEntry(line, key)) return bytes.find_first_not_of(kCtrlZ, at);
  }
  return std::string_view::npos;
}

// The whole of an open list; 0 or the DOS code of the failed read.
int ReadList(fs::File& file, std::string* bytes) {
  bytes->clear();
  char block[8192];
  for (;;) {
    size_t got = 0;
    if (int error = file.Read(block, sizeof block, &got)) return error;
    if (got == 0) return 0;
    bytes->append(block, got);
  }
}

bool IsEndMarkByte(char c) {
  return c == kCtrlZ || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Drops a Ctrl-Z end mark that ends the list, `*size` bytes long: a Ctrl-Z after which the list
// holds nothing but further marks, blanks and line ends, so that the new entry follows the text
// before it. A Ctrl-Z with text after it (entries another program added after its own mark) is
// text like any other and stays. `*size` becomes the length kept. Returns whether that text ends
// inside a line (its last byte is no line end, as an editor may leave a list), which the entry
// must not continue.
bool CutEndMark(fs::File& file, int64_t* size) {
  char block[kEndMarkSearch];
  auto read = [&](int64_t from, size_t count) {
    size_t held = 0;
    while (held < count) {
      size_t got = 0;
      Check(file.ReadAt(from + static_cast<int64_t>(held), block + held, count - held, &got));
      if (got == 0) FailRun(kDosReadError);
      held += got;
    }
  };
  int64_t mark = -1;   // where the end mark begins
  int64_t at = *size;  // the bytes before `at` are not yet looked at
  bool text = false;   // a byte of text was met: the bytes before it are not looked at
  // The last byte that stays, met on the way back: the byte before the end, or before the mark.
  char last = 0;
  bool lastSeen = false;
  while (at > 0 && !text) {
    const int64_t from = std::max<int64_t>(0, at - kEndMarkSearch);
    read(from, static_cast<size_t>(at - from));
    for (size_t i = static_cast<size_t>(at - from); i > 0; --i) {
      const int64_t position = from + static_cast<int64_t>(i - 1);
      if (position == (mark >= 0 ? mark : *size) - 1) {
        last = block[i - 1];
        lastSeen = true;
      }
      if (!IsEndMarkByte(block[i - 1])) {
        text = true;
        break;
      }
      if (block[i - 1] == kCtrlZ) mark = position;
    }
    at = from;
  }
  if (mark >= 0) {
    *size = mark;
    Check(file.Truncate(*size));
  }
  if (*size == 0) return false;
  if (!lastSeen) {
    read(*size - 1, 1);
    last = block[0];
  }
  return last != '\n' && last != '\r';
}

// One open does it all: the tail is read and cut where it ends in a mark, and the entry (`entry`,
// its lines each ended by CR LF) is written at the end.
void Append(const std::string& list, std::string_view entry) {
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
  std::string opening;
  if (lineOpen) {
    opening.reserve(entry.size() + 2);
    opening = "\r\n";
    opening += entry;
    entry = opening;
  }
  // A write cut short (a full disk) is taken back, so that the BBS never lists half an entry.
  if (int error = file.Write(entry.data(), entry.size())) {
    (void)file.Truncate(before);  // the run ends with the write's own code either way
    FailRun(error);
  }
  Check(file.Close());
}

// The entry named `replaces` gives way to `lines`; every other byte of the list is copied as it
// stands (lines of any length, Ctrl-Z marks and what follows them). An unlisted name is appended
// as any new entry is.
void Replace(const std::string& list, const std::string& temporary, const std::string& replaces,
             std::string_view entry) {
  std::string bytes;
  {
    fs::File in;
    Check(fs::File::Open(list, fs::File::Mode::kRead, &in));
    Check(ReadList(in, &bytes));
    Check(in.Close());
  }
  const size_t found = FindEntry(bytes, UpperCase(replaces));
  if (found == std::string::npos) {
    Append(list, entry);
    return;
  }
  // The replaced entry's continuation lines begin with a blank; everything after them stays.
  size_t rest = LineEnd(bytes, found);
  while (rest < bytes.size() && bytes[rest] == ' ') rest = LineEnd(bytes, rest);
  std::string text = bytes.substr(0, found);
  text += entry;
  text.append(bytes, rest);
  fs::File out;
  Check(fs::File::Open(temporary, fs::File::Mode::kCreate, &out));
  Check(out.Write(text.data(), text.size()));
  Check(out.Sync());
  Check(out.Close());
  Check(fs::ReplacePath(temporary, list));
}

}  // namespace

bool FileListHasEntry(std::string_view areaDir, std::string_view fileName) {
  fs::File file;
  if (fs::File::Open(UpperCase(areaDir) + "FILES.LST", fs::File::Mode::kRead, &file) != 0) {
    return false;
  }
  std::string bytes;
  return ReadList(file, &bytes) == 0 && FindEntry(bytes, UpperCase(fileName)) != std::string::npos;
}

namespace {

// `text` padded with blanks to `width`; a longer text is kept whole.
void AppendPadded(std::string& out, std::string_view text, size_t width) {
  out += text;
  if (text.size() < width) out.append(width - text.size(), ' ');
}

// The entry's lines in the chosen layout, each ended by CR LF, appended to `out`.
void AppendEntryText(std::string& out, const FileListEntry& entry, bool tribbs5) {
  const Layout& layout = tribbs5 ? kTriBbs5 : kTriBbs10;
  char sizeDigits[24];
  const std::string_view size(
      sizeDigits,
      static_cast<size_t>(
          std::to_chars(sizeDigits, sizeDigits + sizeof sizeDigits, entry.size).ptr - sizeDigits));
  const size_t sizeFill = size.size() < layout.sizeWidth ? layout.sizeWidth - size.size() : 0;
  for (char c : entry.fileName) out += UpperCaseChar(c);
  if (entry.fileName.size() < kNameWidth) out.append(kNameWidth - entry.fileName.size(), ' ');
  // The name is the line's first word: a name that fills its column is kept apart from a size
  // that fills its own.
  if (out.back() != ' ' && sizeFill == 0) out += ' ';
  out.append(sizeFill, ' ');
  out += size;
  out += layout.gap;
  AppendDateText(out, entry.date);
  out += layout.gap;
  const int count = entry.description.LineCount();
  for (int i = 0; i < count; ++i) {
    if (i > 0) out.append(layout.indent, ' ');
    AppendPadded(out, entry.description.descLines[i], layout.descWidth);
    out += "\r\n";
  }
  if (count == 0) {
    out.append(layout.descWidth, ' ');
    out += "\r\n";
  }
  if (entry.addUpload) {
    out.append(layout.indent, ' ');
    AppendPadded(out, kUploader, layout.descWidth);
    out += "\r\n";
  }
}

}  // namespace

std::vector<std::string> FileListEntryLines(const FileListEntry& entry, bool tribbs5) {
  std::string text;
  AppendEntryText(text, entry, tribbs5);
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

void AddFileListEntry(std::string_view areaDir, bool tribbs5, const FileListEntry& entry) {
  constexpr std::string_view kListName = "FILES.LST";
  std::string list;
  list.reserve(areaDir.size() + kListName.size());
  for (char c : areaDir) list += UpperCaseChar(c);
  list += kListName;
  std::string text;
  text.reserve(96 * static_cast<size_t>(entry.description.LineCount() + 2));
  AppendEntryText(text, entry, tribbs5);
  if (!entry.replaces.empty() && FileExists(list)) {
    const std::string_view dir = std::string_view(list).substr(0, areaDir.size());
    Replace(list, std::string(dir) + "FILES~.LST", entry.replaces, text);
  } else {
    Append(list, text);
  }
}

}  // namespace quorv
