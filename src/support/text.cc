/*
 * Cuts, pads, trims, splits and parses byte strings, and turns numbers into decimal or hex text.
 * The pad helpers go through FitLeft and FitRight, the word takers share TakeWordView, and the
 * wider hex forms are built from HexByte. TakeWordView and WithoutSeparator return views into the
 * caller's bytes, which must outlive them. Nothing is kept between calls.
 */
#include "support/text.h"

#include <algorithm>
#include <limits>

#include "platform/host_path.h"

namespace quorv {

namespace {

constexpr char kBlank = ' ';

// The cast matters where char is signed: E1h would be -31 there, pass the test and be stripped
// from the ends of a value.
bool IsControlOrBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

std::string UpperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = UpperCaseChar(c);
  return result;
}

std::string LeftChars(std::string_view text, size_t n) { return std::string(text.substr(0, n)); }

std::string PadRightBlanks(std::string_view text, size_t width) {
  // Taking the larger of the two widths keeps FitLeft from cutting: a text of 5 characters with
  // width 3 is fitted to 5.
  return FitLeft(text, kBlank, std::max(width, text.size()));
}

std::string PadRightNul(std::string_view text, size_t width) {
  return FitLeft(text, '\0', std::max(width, text.size()));
}

std::string PadLeftBlanks(std::string_view text, size_t width) {
  return FitRight(text, kBlank, std::max(width, text.size()));
}

std::string FitRight(std::string_view text, char fill, size_t width) {
  // A long text must leave here, or the unsigned subtraction below would wrap to a huge count. The
  // front is kept: "4096" in width 3 gives "409".
  if (text.size() >= width) return std::string(text.substr(0, width));
  std::string result(width - text.size(), fill);
  result += text;
  return result;
}

std::string FitLeft(std::string_view text, char fill, size_t width) {
  std::string result(text.substr(0, width));
  result.resize(width, fill);
  return result;
}

std::string TrimLeadingBlanks(std::string_view text) {
  size_t first = text.find_first_not_of(kBlank);
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string TrimTrailingBlanks(std::string_view text) {
  size_t last = text.find_last_not_of(kBlank);
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string_view TakeWordView(std::string_view& list) {
  const size_t start = list.find_first_not_of(kBlank);
  if (start == std::string_view::npos) return {};
  size_t end = list.find(kBlank, start);
  if (end == std::string_view::npos) end = list.size();
  const std::string_view word = list.substr(start, end - start);
  // The blanks behind the word stay in the list: "  AB C" gives "AB" and leaves " C".
  list.remove_prefix(end);
  return word;
}

std::string TakeWord(std::string_view& list) { return UpperCase(TakeWordView(list)); }

std::string TakeWord(std::string& list) {
  std::string_view rest = list;
  std::string word = TakeWord(rest);
  // The view lost its front, so the difference in size is what was consumed. The word is already a
  // copy, as erasing shifts the bytes the view points at.
  list.erase(0, list.size() - rest.size());
  return word;
}

std::string BeforeAt(std::string_view text) { return std::string(text.substr(0, text.find('@'))); }

std::string KeywordValue(std::string_view keyword, std::string_view line) {
  // The first place where the keyword stands, letters compared without regard to case.
  size_t found = std::string_view::npos;
  if (keyword.size() <= line.size()) {
    for (size_t at = 0; at + keyword.size() <= line.size(); ++at) {
      if (StartsWithFolded(line.substr(at), keyword)) {
        found = at;
        break;
      }
    }
  }
  if (found == std::string_view::npos) return std::string();
  std::string_view rest = line.substr(found + keyword.size());
  // Without a non-blank the search gives npos, and the smaller value, the size, empties the view
  // instead of overrunning it.
  rest.remove_prefix(std::min(rest.find_first_not_of(kBlank), rest.size()));
  // Cut before the trimming below, so that blanks in front of the ";" go too.
  rest = rest.substr(0, rest.find(';'));
  while (!rest.empty() && IsControlOrBlank(rest.front())) rest.remove_prefix(1);
  while (!rest.empty() && IsControlOrBlank(rest.back())) rest.remove_suffix(1);
  return std::string(rest);
}

std::string_view WithoutSeparator(std::string_view directory) {
  // The last character goes whatever it is, so the caller must pass a directory that ends with its
  // separator.
  return directory.empty() ? directory : directory.substr(0, directory.size() - 1);
}

std::string FileNamePart(std::string_view path) {
  // The last character is left out of the search, so "D:\FILES\" gives "FILES\".
  for (size_t i = path.size() >= 2 ? path.size() - 1 : 0; i > 0; --i) {
    // i is where the name would begin: in "A:FOO.ZIP" the ":" is seen at i = 2 and the text from 2
    // on is returned.
    char c = path[i - 1];
    if (c == ':' || IsPathSeparator(c)) return std::string(path.substr(i));
  }
  return std::string(path);
}

void AddSeparator(std::string& text) {
  if (!text.empty() && !EndsWithSeparator(text)) text += SeparatorFor(text);
}

std::string WithSeparator(std::string_view text) {
  std::string result(text);
  AddSeparator(result);
  return result;
}

std::string DecimalText(int64_t n) { return std::to_string(n); }

std::string TwoDigits(uint16_t n) {
  std::string digits = DecimalText(n);
  return digits.size() == 1 ? "0" + digits : digits;
}

void AppendTwoDigits(std::string& out, int n) {
  if (n >= 0 && n < 100) {
    out += static_cast<char>('0' + n / 10);
    out += static_cast<char>('0' + n % 10);
  } else {
    out += TwoDigits(static_cast<uint16_t>(n));
  }
}

std::string HexByte(uint8_t n) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[n >> 4], kDigits[n & 0x0F]};
}

std::string HexWord(uint16_t n) {
  return HexByte(static_cast<uint8_t>(n >> 8)) + HexByte(static_cast<uint8_t>(n));
}

std::string HexLong(uint32_t n) {
  return HexWord(static_cast<uint16_t>(n >> 16)) + HexWord(static_cast<uint16_t>(n));
}

bool ParseWholeNumber(std::string_view text, int64_t* value) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  // The magnitude is gathered unsigned so that the most negative number still fits.
  const uint64_t limit =
      static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0);
  uint64_t magnitude = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, so the magnitude never passes the limit. For 9223372036854775808
    // without a sign the last digit 8 gives (limit - 8) / 10 = 922337203685477579, less than the
    // 922337203685477580 gathered, and it is refused; with "-" the limit is one higher and it
    // passes.
    if (magnitude > (limit - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  *value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

std::vector<std::string> EndedLines(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = bytes.find('\n'); end != std::string_view::npos;
       end = bytes.find('\n', start)) {
    std::string_view line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // An empty line is kept as an empty text: "A\r\n\nB" gives "A" and "".
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace quorv
