// A FILES.LST of any bytes given one more entry, in an area directory of the work directory. The
// input is a header of "\n"-ended lines, then the list:
//   options   "5" for the TriBBS 5.x layout (10.0 otherwise), "U" for ADDUPLOAD, "M" for no list
//   file      the received file's name (a name the TIC reader refuses becomes NEW.ZIP)
//   replaces  the replaced file's name, upper-cased (empty, or one the TIC reader drops, for none)
//   size      decimal
//   the description lines, up to a line "." (at most 20), shaped as the toss shapes them
//   the bytes of FILES.LST
// The update must succeed, leave no FILES~.LST, and give the list exactly as before with the new
// entry whole in its one place: appended after the text before a Ctrl-Z that ends the list, or
// where the first line of the replaced entry stood, its continuation lines dropped and every
// other byte kept as it was. Read back, the list must hold the new entry as lines of its own.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "describe/description_text.h"
#include "describe/file_list.h"
#include "fuzz_util.h"
#include "platform/text_file.h"
#include "support/text.h"
#include "test_util.h"
#include "toss/tic_name_check.h"

namespace quorv::fuzz {
namespace {

constexpr char kArea[] = "AREA/";
constexpr char kCtrlZ = '\x1A';

// The next "\n"-ended header line; false when the header ends early.
bool TakeLine(std::string_view& rest, std::string* line) {
  size_t end = rest.find('\n');
  if (end == std::string_view::npos) return false;
  *line = std::string(rest.substr(0, end));
  rest.remove_prefix(end + 1);
  return true;
}

// The lines as a DOS reader of the list sees them: ended by CR LF, CR or LF, cut after 255
// characters, up to a Ctrl-Z.
std::vector<std::string> ListLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool started = false;
  for (size_t k = 0; k < bytes.size(); ++k) {
    char c = bytes[k];
    if (c == kCtrlZ) break;
    if (c == '\r' || c == '\n') {
      if (c == '\r' && k + 1 < bytes.size() && bytes[k + 1] == '\n') ++k;
      lines.push_back(line);
      line.clear();
      started = false;
      continue;
    }
    started = true;
    if (line.size() < kMaxTextLine) line.push_back(c);
  }
  if (started) lines.push_back(line);
  return lines;
}

std::string CrLf(const std::vector<std::string>& lines, size_t from, size_t to) {
  std::string bytes;
  for (size_t k = from; k < to; ++k) bytes += lines[k] + "\r\n";
  return bytes;
}

// What must stand before and after the new entry.
struct Around {
  std::string before;
  std::string after;
};

// The list cut into its lines, each with its own end (CR LF, CR or LF; the last may have none).
std::vector<std::string_view> RawLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    size_t end = bytes.find_first_of("\r\n");
    end = end == std::string_view::npos               ? bytes.size()
          : bytes.substr(end).starts_with("\r\n") ? end + 2
                                                    : end + 1;
    lines.push_back(bytes.substr(0, end));
    bytes.remove_prefix(end);
  }
  return lines;
}

Around Appended(const std::string& list) {
  // Only a Ctrl-Z that ends the list goes: one after which there are nothing but marks, blanks
  // and line ends. Text after a Ctrl-Z is kept.
  std::string kept = list;
  size_t tail = kept.find_last_not_of(std::string("\x1A \t\r\n", 5));
  tail = tail == std::string::npos ? 0 : tail + 1;
  size_t mark = kept.find(kCtrlZ, tail);
  if (mark != std::string::npos) kept.resize(mark);
  // A last line without its end gets one, so that the entry starts a line of its own.
  if (!kept.empty() && kept.back() != '\n' && kept.back() != '\r') kept += "\r\n";
  return {kept, ""};
}

Around Expected(bool exists, const std::string& replaces, const std::string& list) {
  if (!exists) return {};
  if (replaces.empty()) return Appended(list);
  // Replacing: the first line whose first word (after the Ctrl-Z marks that may open it) is the
  // name, from that word on, and the lines after it that begin with a blank give way to the
  // entry; every other byte stays as it was.
  const std::vector<std::string_view> lines = RawLines(list);
  size_t offset = 0;
  for (size_t k = 0; k < lines.size(); offset += lines[k].size(), ++k) {
    const size_t marks = std::min(lines[k].find_first_not_of(kCtrlZ), lines[k].size());
    const std::string_view word =
        lines[k].substr(marks, lines[k].find_first_of(std::string(" \t\r\n\x1A", 5), marks) - marks);
    if (word.empty() || UpperCase(word) != replaces) continue;
    size_t end = offset + lines[k].size();
    for (size_t next = k + 1; next < lines.size() && lines[next].front() == ' '; ++next) {
      end += lines[next].size();
    }
    return {list.substr(0, offset + marks), list.substr(end)};
  }
  return Appended(list);
}

}  // namespace
}  // namespace quorv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorv;
  using namespace quorv::fuzz;
  std::string_view rest = Bytes(data, size);
  std::string options, sizeText, line;
  FileListEntry entry;
  entry.date = LocalTime{1995, 6, 15, 4, 12, 0, 0};
  if (!TakeLine(rest, &options) || !TakeLine(rest, &entry.fileName) ||
      !TakeLine(rest, &entry.replaces) || !TakeLine(rest, &sizeText)) {
    return 0;
  }
  const bool tribbs5 = options.find('5') != std::string::npos;
  const bool exists = options.find('M') == std::string::npos;
  entry.addUpload = options.find('U') != std::string::npos;
  // The names as the TIC reader leaves them.
  entry.fileName = KeywordValue("File", "File " + entry.fileName);
  if (!IsSafeTicFileValue(entry.fileName)) entry.fileName = "NEW.ZIP";
  entry.replaces = UpperCase(KeywordValue("Replaces", "Replaces " + entry.replaces));
  if (!IsSafeReplacesValue(entry.replaces)) entry.replaces.clear();
  if (!ParseWholeNumber(sizeText, &entry.size) || entry.size < 0) entry.size = 0;
  // The description as the toss gives it: lines from the line reader (no line ends, no Ctrl-Z),
  // shaped for the list.
  while (entry.description.descLineCount < kMaxDescLines && TakeLine(rest, &line) && line != ".") {
    std::erase_if(line, [](char c) { return c == '\r' || c == kCtrlZ; });
    entry.description.AddLine(LeftChars(line, kMaxTextLine));
  }
  ShapeDescriptionLines(entry.description);
  const std::string list(rest);

  static const bool made = [] {
    MakeWorkDir(kArea);
    return true;
  }();
  (void)made;
  const std::string dir = WorkDir() + kArea;
  std::filesystem::remove(dir + "FILES.LST");
  if (exists) WriteWorkFile(std::string(kArea) + "FILES.LST", list);

  FuzzContext fuzz;
  try {
    AddFileListEntry(dir, tribbs5, entry);
  } catch (const RunTimeFailure&) {
    Check(false, "the update failed in a writable directory");
  }
  Check(!test::Exists(dir + "FILES~.LST"), "FILES~.LST left behind");
  const std::string written = test::ReadFile(dir + "FILES.LST");
  const std::vector<std::string> entryLines = FileListEntryLines(entry, tribbs5);
  const std::string entryBytes = CrLf(entryLines, 0, entryLines.size());
  const Around around = Expected(exists, entry.replaces, list);

  Check(written.starts_with(around.before), "the lines before the new entry changed");
  Check(written.size() == around.before.size() + entryBytes.size() + around.after.size(),
        "the list is not the old lines and the new entry");
  Check(written.compare(around.before.size(), entryBytes.size(), entryBytes) == 0,
        "the new entry is not written whole in its place");
  Check(written.ends_with(around.after), "the lines after the new entry changed");

  // Read back: the entry's lines follow the lines before them, unless a Ctrl-Z before them, which
  // is no end mark of the list, hides them from every reader, or a name so long that its line
  // passes 255 characters is cut by every reader.
  const bool readable = std::all_of(entryLines.begin(), entryLines.end(),
                                    [](const std::string& l) { return l.size() <= kMaxTextLine; });
  if (readable && around.before.find(kCtrlZ) == std::string::npos) {
    const std::vector<std::string> read = ListLines(written);
    const size_t at = ListLines(around.before).size();
    Check(read.size() >= at + entryLines.size() &&
              std::equal(entryLines.begin(), entryLines.end(), read.begin() + at),
          "the new entry does not stand as lines of its own");
  }
  return 0;
}
