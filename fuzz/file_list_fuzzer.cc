// A FILES.LST of any bytes given one more entry, in an area directory of the work directory. The
// input is a header of "\n"-ended lines, then the list:
//   options   "5" for the TriBBS 5.x layout (10.0 otherwise), "U" for ADDUPLOAD, "M" for no list
//   file      the received file's name (a name the TIC reader refuses becomes NEW.ZIP)
//   replaces  the replaced file's name, upper-cased (empty, or one the TIC reader drops, for none)
//   size      decimal
//   the description lines, up to a line "." (at most 20), shaped as the toss shapes them
//   the bytes of FILES.LST
// The update must succeed, leave no FILES~.LST, and give the list exactly as before with the new
// entry whole in its one place: appended after the text before a Ctrl-Z end mark, or where the
// first line of the replaced entry stood, its continuation lines dropped and every other line
// kept (as the line reader gives it: at most 255 characters, ended by CR LF). Read back, the list
// must hold the new entry as lines of its own.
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

Around Expected(bool exists, const std::string& replaces, const std::string& list) {
  if (!exists) return {};
  if (replaces.empty()) {
    // Appending: a Ctrl-Z in the last 128 bytes cuts the list at the first one there.
    std::string kept = list;
    size_t mark = kept.find(kCtrlZ, kept.size() > 128 ? kept.size() - 128 : 0);
    if (mark != std::string::npos) kept.resize(mark);
    // A last line without its end gets one, so that the entry starts a line of its own.
    if (!kept.empty() && kept.back() != '\n' && kept.back() != '\r') kept += "\r\n";
    return {kept, ""};
  }
  const std::vector<std::string> lines = ListLines(list);
  const std::string key = PadRightBlanks(replaces, 12);
  size_t at = 0;
  while (at < lines.size() && UpperCase(LeftChars(lines[at], 12)) != key) ++at;
  size_t next = at + 1;
  while (next < lines.size() && !lines[next].empty() && lines[next].front() == ' ') ++next;
  if (at == lines.size()) next = at;
  return {CrLf(lines, 0, at), CrLf(lines, next, lines.size())};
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
  TicRecord tic;
  while (tic.descLineCount < kMaxDescLines && TakeLine(rest, &line) && line != ".") {
    std::erase_if(line, [](char c) { return c == '\r' || c == kCtrlZ; });
    tic.descLines[tic.descLineCount++] = LeftChars(line, kMaxTextLine);
  }
  ShapeDescriptionLines(tic);
  entry.descLines.assign(tic.descLines.begin(), tic.descLines.begin() + tic.descLineCount);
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
