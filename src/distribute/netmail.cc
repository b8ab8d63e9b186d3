#include "distribute/netmail.h"

#include <algorithm>
#include <vector>

#include "platform/host_path.h"
#include "platform/stop.h"
#include "support/calendar.h"
#include "support/file_utils.h"
#include "support/text.h"

namespace quorv {
namespace {

constexpr size_t kNameSize = 36;
constexpr size_t kBodyBuffer = 1024;

void PutWord(std::string& bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>(value >> 8);
}

// A message number as a name gives it: decimal digits only, at most 65535.
bool MessageNumberOf(std::string_view name, int32_t* number) {
  std::string_view digits = name.substr(0, name.find('.'));
  if (digits.empty() || digits.size() > 5) return false;
  int32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > kHighestMessageNumber) return false;
  *number = value;
  return true;
}

bool BeyondSixteenBits(const std::string& part) {
  int64_t value = 0;
  return ParseWholeNumber(part, &value) && value > 0xFFFF;
}

}  // namespace

std::string MessageDateText(const LocalTime& time) {
  const std::string year = std::to_string(time.year);
  std::string text;
  text.reserve(20);
  text += TwoDigits(static_cast<uint16_t>(time.day));
  text += ' ';
  text += MonthAbbrev(time.month);
  text += ' ';
  if (year.size() > 2) text.append(year, 2);
  text += "  ";
  text += TwoDigits(static_cast<uint16_t>(time.hour));
  text += ':';
  text += TwoDigits(static_cast<uint16_t>(time.minute));
  text += ':';
  text += TwoDigits(static_cast<uint16_t>(time.second));
  text += '\0';
  return text;
}

std::string EncodeMessageHeader(const MessageHeader& header) {
  // Each field cut to its size and filled with NULs, in place: a header is made for every message.
  std::string bytes(kMessageHeaderSize, '\0');
  size_t at = 0;
  auto put = [&](std::string_view text, size_t size) {
    text = text.substr(0, size);
    bytes.replace(at, text.size(), text);
    at += size;
  };
  put(header.fromName, kNameSize);
  put(header.toName, kNameSize);
  put(header.subject, kSubjectSize);
  put(MessageDateText(header.date), 20);
  PutWord(bytes, 166, header.to.node);
  PutWord(bytes, 168, header.from.node);
  PutWord(bytes, 172, header.from.net);
  PutWord(bytes, 174, header.to.net);
  PutWord(bytes, 176, header.to.zone);
  PutWord(bytes, 178, header.from.zone);
  PutWord(bytes, 180, header.to.point);
  PutWord(bytes, 182, header.from.point);
  PutWord(bytes, 186, header.attributes);
  return bytes;
}

int32_t NextMessageNumber(std::string_view directory) {
  const std::string d = WithSeparator(directory);
  if (!DirectoryExists(d)) return -1;
  int32_t highest = 1;
  fs::ForEachName(d + "*.MSG", [&](std::string_view name) {
    int32_t number = 0;
    if (MessageNumberOf(name, &number)) highest = std::max(highest, number);
  });
  return highest;
}

int32_t LowestFreeMessageNumber(const std::string& directory) {
  MessageNumbers taken;
  ScanMessageNumbers(directory, taken);
  return LowestFree(taken);
}

void ScanMessageNumbers(const std::string& directory, MessageNumbers& taken) {
  taken.reset();
  fs::ForEachName(directory + "*.MSG", [&](std::string_view name) {
    int32_t number = 0;
    if (MessageNumberOf(name, &number)) taken.set(static_cast<size_t>(number));
  });
}

int32_t LowestFree(const MessageNumbers& taken) {
  for (int32_t n = kLowestMessageNumber; n <= kHighestMessageNumber; ++n) {
    if (!taken.test(static_cast<size_t>(n))) return n;
  }
  return 0;
}

std::string NetmailWriter::MessagePath(int32_t number) const {
  // Tossers of this host open only the lower-case spelling; a DOS mailer sees no difference.
  const bool posix = IsPosixStyle(directory_);
  return directory_ + std::to_string(number) + (posix ? ".msg" : ".MSG");
}

NetmailResult NetmailWriter::CreateNetmail(std::string_view directory, std::string_view fromName,
                                           std::string_view toName, std::string_view toAddress,
                                           std::string_view fromAddress, std::string_view subject,
                                           uint16_t attributes, int32_t reserved) {
  if (open_) return {NetmailStatus::kStillOpen};
  std::string d(directory);
  AddSeparator(d);
  const int32_t number = reserved > 0 ? reserved : NextNumber(d);
  reserved_ = reserved > 0;
  if (number < 0) return {NetmailStatus::kNoDirectory};
  if (number == 0) return {NetmailStatus::kNoNumber};
  directory_ = d;
  number_ = number;
  fileName_ = MessagePath(number_);

  AddressParts to = SplitAddress(toAddress);
  AddressParts from = SplitAddress(fromAddress);
  for (const AddressParts* parts : {&to, &from}) {
    if (parts->zone.empty() || parts->net.empty() || parts->node.empty()) {
      return {NetmailStatus::kBadAddress};
    }
    // A part beyond 16 bits has no place in the header: such an address is no address.
    for (const std::string* part : {&parts->zone, &parts->net, &parts->node, &parts->point}) {
      if (BeyondSixteenBits(*part)) return {NetmailStatus::kBadAddress};
    }
  }
  if (subject.size() > kMaxAttachSubject) return {NetmailStatus::kSubjectTooLong};

  MessageHeader header;
  header.fromName = fromName;
  header.toName = toName;
  header.subject = subject;
  header.date = clock_.Now();
  header.to = ToFidoAddress(to);
  header.from = ToFidoAddress(from);
  header.attributes = attributes;

  fs::File file;
  if (int error = fs::File::CreateUnnamed(d, &file)) return {NetmailStatus::kCreateFailed, error};
  file_ = std::move(file);
  // The header goes out with the first block of the body: a short message is one write.
  body_ = EncodeMessageHeader(header);
  open_ = true;
  return {NetmailStatus::kCreated};
}

int32_t NetmailWriter::NextNumber(std::string_view directory) {
  std::string d(directory);
  AddSeparator(d);
  if (knownDirectory_.empty() || d != knownDirectory_) {
    const int32_t highest = NextMessageNumber(d);
    if (highest < 0) return -1;
    knownDirectory_ = d;
    knownHighest_ = highest;
    takenScanned_ = false;
  }
  // Past 65535 numbering goes on from the lowest number the mailer has freed since: the numbers
  // in use come from one scan, kept while they show a free one, and the scan is made again when
  // they show none.
  if (knownHighest_ >= kHighestMessageNumber && !takenScanned_) {
    ScanMessageNumbers(d, taken_);
    takenScanned_ = true;
  }
  if (takenScanned_) {
    // Upwards from the last message written, past the numbers known to be in use.
    for (int32_t n = std::max(knownHighest_, kLowestMessageNumber - 1) + 1;
         n <= kHighestMessageNumber; ++n) {
      if (!taken_.test(static_cast<size_t>(n))) return n;
    }
    if (int32_t n = LowestFree(taken_)) return n;
    ScanMessageNumbers(d, taken_);
    return LowestFree(taken_);
  }
  return knownHighest_ + 1;
}

std::vector<int32_t> NetmailWriter::ReserveNumbers(std::string_view directory, int count) {
  std::vector<int32_t> numbers;
  for (int i = 0; i < count; ++i) {
    const int32_t n = NextNumber(directory);
    numbers.push_back(std::max(n, 0));
    if (n <= 0) continue;
    knownHighest_ = n;
    if (takenScanned_) taken_.set(static_cast<size_t>(n));
  }
  return numbers;
}

void NetmailWriter::Flush() {
  if (body_.empty()) return;
  if (int error = file_.Write(body_.data(), body_.size())) FailRun(error);
  body_.clear();
}

void NetmailWriter::AppendNetmailLine(std::string_view text) {
  if (!open_) return;
  // In pieces that fill the buffer exactly, so that the writes fall as they would byte by byte.
  while (!text.empty()) {
    if (body_.size() >= kBodyBuffer) Flush();
    const size_t take = std::min(kBodyBuffer - body_.size(), text.size());
    body_.append(text.substr(0, take));
    text.remove_prefix(take);
  }
  if (body_.size() >= kBodyBuffer) Flush();
  body_.push_back('\r');
}

void NetmailWriter::CloseNetmail() {
  if (!open_) return;
  open_ = false;
  body_.push_back('\0');
  Flush();
  // Another program may have taken the number since the directory was scanned: the message takes
  // the next free one instead, never another message's place.
  int error = 0;
  while ((error = file_.Publish(MessagePath(number_))) == kDosFileExists) {
    if (takenScanned_) taken_.set(static_cast<size_t>(number_));
    ++number_;
    while (takenScanned_ && number_ <= kHighestMessageNumber &&
           taken_.test(static_cast<size_t>(number_))) {
      ++number_;
    }
    if (number_ > kHighestMessageNumber) {
      ScanMessageNumbers(directory_, taken_);
      takenScanned_ = true;
      number_ = LowestFree(taken_);
      if (number_ == 0) FailRun(kDosFileExists);
    }
  }
  if (error != 0) FailRun(error);
  fileName_ = MessagePath(number_);
  // A reserved number lies below those reserved after it: the numbering goes on past them.
  knownHighest_ = reserved_ ? std::max(knownHighest_, number_) : number_;
  if (takenScanned_) taken_.set(static_cast<size_t>(number_));
  if (int closeError = file_.Close()) FailRun(closeError);
}

std::vector<std::string> FindAttachMessages(std::string directory, std::string_view subject,
                                            const FidoAddress& to, int32_t number) {
  AddSeparator(directory);
  MessageHeader wanted;
  wanted.subject = subject;
  wanted.to = to;
  const std::string key = EncodeMessageHeader(wanted);
  auto field = [](const std::string& bytes, size_t at, size_t size) {
    return std::string_view(bytes).substr(at, size);
  };
  std::vector<std::string> found;
  const std::string pattern = number > 0 ? std::to_string(number) + ".MSG" : "*.MSG";
  for (const fs::DirEntry& entry : fs::FindFiles(directory + pattern)) {
    fs::File file;
    if (fs::File::Open(directory + entry.realName, fs::File::Mode::kRead, &file) != 0) continue;
    std::string header(kMessageHeaderSize, '\0');
    size_t got = 0;
    if (file.Read(header.data(), header.size(), &got) != 0 || got != header.size()) continue;
    // The subject field, then the destination's zone, net, node and point words.
    if (field(header, 72, kSubjectSize) == field(key, 72, kSubjectSize) &&
        field(header, 166, 2) == field(key, 166, 2) &&
        field(header, 174, 4) == field(key, 174, 4) &&
        field(header, 180, 2) == field(key, 180, 2)) {
      found.push_back(directory + entry.realName);
    }
  }
  return found;
}

}  // namespace quorv
