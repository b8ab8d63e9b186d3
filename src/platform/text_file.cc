#include "platform/text_file.h"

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

bool TextReader::ReadLine(std::string* line, size_t maxLength) {
  line->clear();
  bool started = false;  // a line without an end before the end of the file is still a line
  for (;;) {
    if (position_ == length_ && !Fill()) return started;
    char c = buffer_[position_++];
    if (c == kCtrlZ) {
      ended_ = true;
      position_ = length_ = 0;
      return started;
    }
    if (c == '\n') return true;
    if (c == '\r') {
      if (position_ < length_ || Fill()) {
        if (buffer_[position_] == '\n') ++position_;
      }
      return true;
    }
    started = true;
    if (line->size() < maxLength) line->push_back(c);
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
