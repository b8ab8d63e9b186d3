// Text lines as the DOS programs around us read and write them. Reading: a line ends at CR LF, at
// a CR alone or at an LF alone; a Ctrl-Z (1Ah) ends the file; a line longer than 255 characters (or
// the length the caller asks for) is cut and the rest of it skipped. Writing: every line ends with
// CR LF, no Ctrl-Z is added. Read and write errors are run-time failures (a RunTimeFailure with the
// DOS code).
#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace quorv {

inline constexpr size_t kMaxTextLine = 255;

class TextReader {
 public:
  explicit TextReader(fs::File& file) : file_(file) {}
  // The next line without its end, at most `maxLength` characters of it; false at the end of the
  // file (or at a Ctrl-Z).
  bool ReadLine(std::string* line, size_t maxLength = kMaxTextLine);

 private:
  bool Fill();
  fs::File& file_;
  char buffer_[8192];
  size_t position_ = 0;
  size_t length_ = 0;
  bool ended_ = false;
};

class TextWriter {
 public:
  explicit TextWriter(fs::File& file) : file_(file) {}
  ~TextWriter();  // flushes what is held; errors there are not reported
  void Write(std::string_view text);
  void WriteLine(std::string_view text = {});  // the text and CR LF
  void Flush();

 private:
  fs::File& file_;
  std::string pending_;
};

}  // namespace quorv
