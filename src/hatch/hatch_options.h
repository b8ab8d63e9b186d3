// The hatch a script calls: the dialogue's answers given on the command line after the hatch
// keyword, so that no question is asked (a wrong answer piped into the dialogue would shift every
// answer after it):
//   --file=PATH --area=TAG --desc=TEXT [--author=NAME] [--comment=TEXT]... [--replaces=NAME]
// Each answer is held to the rules the dialogue's line editors hold a typed one to (length and
// characters), and the file and the area are checked as the dialogue checks them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorv {

// The longest answers the dialogue's line editors take.
inline constexpr size_t kHatchPathLength = 79;
inline constexpr size_t kHatchTagLength = 79;
inline constexpr size_t kHatchDescLength = 72;
inline constexpr size_t kHatchAuthorLength = 70;
inline constexpr size_t kHatchCommentLength = 89;
inline constexpr size_t kHatchCommentLines = 5;

struct HatchOptions {
  std::string file;  // as given: relative to the directory the program was started in
  std::string area;  // upper-cased, as the dialogue's editor takes a tag
  std::string desc;
  std::string author;                 // may be empty
  std::vector<std::string> comments;  // up to five, none empty
  std::string replaces;               // may be empty
};

struct HatchOptionsRead {
  bool given = false;  // at least one parameter after the keyword begins with "--"
  HatchOptions options;
  std::string problem;  // what is wrong with them, naming the option; empty when nothing is
};

// Reads `args`, the parameters after the hatch keyword. Without any parameter that begins with
// "--" nothing is given and the dialogue runs as ever (other parameters are ignored, as they
// were). Once one is given, every parameter must be one of the options above: a word of a value
// that was not quoted is refused rather than dropped. Text in UTF-8 becomes code page 437, as a
// terminal's keys do.
HatchOptionsRead ReadHatchOptions(const std::vector<std::string>& args);

// True when `arg` names one of the options above ("--file=...", any case).
bool IsHatchOption(std::string_view arg);

}  // namespace quorv
