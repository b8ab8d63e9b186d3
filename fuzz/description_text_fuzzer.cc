// A description of any text shaped for the file list: the first byte is the line count the
// description file or the TIC left (0 to 255), the rest the 20 line slots, one per "\n", each as
// the line reader gives it (no CR, LF or Ctrl-Z, at most 255 characters); slots past the count
// hold text of an earlier file. Every shaped line must be 42 characters, the text of the
// description's own lines must come through in order (all of it, word for word, when nothing can
// fall off the end), no earlier file's text may appear, and shaping again must change nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "describe/description_text.h"
#include "fuzz_util.h"
#include "platform/text_file.h"
#include "support/text.h"

namespace quorv::fuzz {
namespace {

// The characters other than blanks, in order.
std::string NonBlanks(const std::string& text) {
  std::string kept;
  for (char c : text) {
    if (c != ' ') kept.push_back(c);
  }
  return kept;
}

void AddWords(const std::string& line, std::vector<std::string>& words) {
  size_t at = 0;
  while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
    size_t end = line.find(' ', at);
    if (end == std::string::npos) end = line.size();
    words.push_back(line.substr(at, end - at));
    at = end;
  }
}

bool IsSubsequence(const std::string& part, const std::string& whole) {
  size_t at = 0;
  for (char c : part) {
    at = whole.find(c, at);
    if (at == std::string::npos) return false;
    ++at;
  }
  return true;
}

}  // namespace
}  // namespace quorv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorv;
  using namespace quorv::fuzz;
  if (size == 0) return 0;
  Description description;
  description.descLineCount = data[0];
  std::string_view rest = Bytes(data + 1, size - 1);
  for (size_t slot = 0; slot < description.descLines.size() && !rest.empty(); ++slot) {
    size_t end = rest.find('\n');
    std::string line(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    std::erase_if(line, [](char c) { return c == '\r' || c == '\x1A'; });
    description.descLines[slot] = LeftChars(line, kMaxTextLine);
  }

  // The description's own lines: line 1 even at a count of 0, at most 20.
  const size_t own = description.descLineCount < 1
                         ? 1
                         : std::min<size_t>(description.descLineCount, kMaxDescLines);
  std::string ownText;
  std::vector<std::string> ownWords;
  size_t ownLength = 0;
  bool longWord = false;
  for (size_t j = 0; j < own; ++j) {
    ownText += NonBlanks(description.descLines[j]);
    AddWords(description.descLines[j], ownWords);
    ownLength += description.descLines[j].size() + 1;
  }
  for (const std::string& word : ownWords) longWord = longWord || word.size() > 40;

  FuzzContext fuzz;
  FormatDescription(fuzz.console, description);
  const size_t count = description.descLineCount;
  Check(count >= 1 && count <= kMaxDescLines, "a line count outside 1 to 20");
  std::string shapedText;
  std::vector<std::string> shapedWords;
  for (size_t j = 0; j < count; ++j) {
    const std::string& line = description.descLines[j];
    Check(line.size() == kDescriptionWidth, "a shaped line not 42 characters wide");
    Check(TrimTrailingBlanks(line).size() <= 41, "a shaped line running into the last column");
    shapedText += NonBlanks(line);
    AddWords(line, shapedWords);
  }
  Check(IsSubsequence(shapedText, ownText), "text that is not the description's own, or reordered");
  // Text falls off only at line 20 or where a line with the flowed words would pass 255
  // characters; short of both, all of it comes through, and a word of 40 characters or fewer is
  // never broken.
  if (count < kMaxDescLines && ownLength <= kMaxTextLine) {
    Check(shapedText == ownText, "description text lost");
    if (!longWord) Check(shapedWords == ownWords, "a word broken or joined to another");
  }

  Description again = description;
  ShapeDescriptionLines(again);
  Check(again.descLineCount == description.descLineCount, "shaping again changed the line count");
  for (size_t j = 0; j < count; ++j) {
    Check(again.descLines[j] == description.descLines[j], "shaping again changed a line");
  }
  return 0;
}
