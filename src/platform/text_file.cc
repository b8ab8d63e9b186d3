#include "platform/text_file.h"

#include <algorithm>

#include "platform/byte_words.h"
#include "platform/stop.h"

namespace quorv {
namespace {

constexpr char kCtrlZ = '\x1A';
constexpr size_t kWriteChunk = 8192;

}  // namespace

bool TextReader::Fill() {
  if (ended_) return false;
  size_t got = 0;
  if (int error = file_.Read(buffer_, sizeof buffer_, &got)) FailRun(error);
  position_ = 0;
  length_ = got;
  if (got == 0) ended_ = true;
  return got > 0;
}

namespace {

// Past the bytes from `at` on that are no line end and no Ctrl-Z, eight at a time while none of
// the eight is below 32 (as none of those three is).
const char* LineBytesEnd(const char* at, const char* end) {
  while (end - at >= 8 && !HasControlByte(EightBytesAt(at))) at += 8;
  while (at != end && *at != '\n' && *at != '\r' && *at != kCtrlZ) ++at;
  return at;
}

}  // namespace

// Each line is built where it is kept, a run of its characters at a time.
bool TextReader::ReadLine(std::string* line, size_t maxLength) {
  line->clear();
  bool started = false;  // a line without an end before the end of the file is still a line
  for (;;) {
    if (position_ == length_ && !Fill()) return started;
    const char* run = buffer_ + position_;
    const char* end = buffer_ + length_;
    const char* stop = LineBytesEnd(run, end);
    if (stop != run) {
      started = true;
      const size_t room = line->size() < maxLength ? maxLength - line->size() : 0;
      line->append(run, std::min(room, static_cast<size_t>(stop - run)));
      position_ = static_cast<size_t>(stop - buffer_);
      if (stop == end) continue;
    }
    const char c = buffer_[position_++];
    if (c == kCtrlZ) {
      ended_ = true;
      position_ = length_ = 0;
      return started;
    }
    if (c == '\r' && (position_ < length_ || Fill()) && buffer_[position_] == '\n') ++position_;
    return true;
  }
}

TextWriter::~TextWriter() {
  // A destructor has no one to tell: a writer whose lines matter is flushed and closed before.
  if (!pending_.empty() && file_.isOpen()) {
    (void)file_.WriteQuietly(pending_.data(), pending_.size());
  }
}

void TextWriter::Write(std::string_view text) {
  pending_.append(text);
  if (pending_.size() >= kWriteChunk) Flush();
}

void TextWriter::WriteLine(std::string_view text) {
  pending_.append(text);
  pending_.append("\r\n");
  if (pending_.size() >= kWriteChunk) Flush();
}

void TextWriter::Flush() {
  if (pending_.empty()) return;
  std::string bytes;
  bytes.swap(pending_);  // what failed to be written is not tried again on the way out
  if (int error = file_.Write(bytes.data(), bytes.size())) FailRun(error);
}

}  // namespace quorv
