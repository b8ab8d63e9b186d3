// The keyword-value rule that every TIC and configuration line goes through, with a keyword and a
// line of any bytes (the first byte says how long the keyword is), and the word and name rules
// beside it. A value is a piece of the line, trimmed, without ";".
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_util.h"
#include "support/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorv;
  using namespace quorv::fuzz;
  if (size == 0) return 0;
  std::string_view rest = Bytes(data + 1, size - 1);
  size_t keywordLength = data[0] % 16;
  if (keywordLength > rest.size()) keywordLength = rest.size();
  std::string_view keyword = rest.substr(0, keywordLength);
  std::string_view line = rest.substr(keywordLength);

  std::string value = KeywordValue(keyword, line);
  if (!value.empty()) {
    Check(UpperCase(line).find(UpperCase(keyword)) != std::string::npos,
          "a value without its keyword");
    Check(line.find(value) != std::string_view::npos, "a value that is not a piece of the line");
    Check(value.find(';') == std::string::npos, "a value with its comment");
    Check(static_cast<unsigned char>(value.front()) > 32 &&
              static_cast<unsigned char>(value.back()) > 32,
          "a value not trimmed");
  }

  std::string list(line);
  size_t before = list.size();
  std::string word = TakeWord(list);
  Check(list.size() + word.size() <= before, "a word list that grew");
  Check(word.find(' ') == std::string::npos, "a word with a blank");

  std::string name = FileNamePart(line);
  Check(name.size() <= line.size() && std::string_view(line).ends_with(name),
        "a file name that is not the end of the path");
  int64_t number = 0;
  ParseWholeNumber(line, &number);
  return 0;
}
