#include "distribute/netmail.h"

#include <algorithm>
#include <charconv>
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

void PutWord(char* bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>(value >> 8);
}

// TwoDigits of `n` at `out`: one digit gets a 0 before it, more stay as they are.
char* PutTwoDigits(char* out, uint16_t n) {
  if (n < 10) *out++ = '0';
  return std::to_chars(out, out + 5, n).ptr;
}

// The text of MessageDateText at `out` (room for 64 bytes), its NUL included; the end is returned.
char* PutDateText(char* out, const LocalTime& time) {
  char year[16];
  char* yearEnd = std::to_chars(year, year + sizeof year, time.year).ptr;
  out = PutTwoDigits(out, static_cast<uint16_t>(time.day));
  *out++ = ' ';
  const std::string month = MonthAbbrev(time.month);
  out = std::copy(month.begin(), month.end(), out);
  *out++ = ' ';
  if (yearEnd - year > 2) out = std::copy(year + 2, yearEnd, out);
  *out++ = ' ';
  *out++ = ' ';
  out = PutTwoDigits(out, static_cast<uint16_t>(time.hour));
  *out++ = ':';
  out = PutTwoDigits(out, static_cast<uint16_t>(time.minute));
  *out++ = ':';
  out = PutTwoDigits(out, static_cast<uint16_t>(time.second));
  *out++ = '\0';
  return out;
}

// The 190 header bytes appended to `bytes`, each field cut to its size and filled with NULs in
// place: a header is made for every message. `dateText` is MessageDateText of its date.
void AppendHeader(std::string& bytes, std::string_view fromName, std::string_view toName,
                  std::string_view subject, std::string_view dateText, const FidoAddress& to,
                  const FidoAddress& from, uint16_t attributes) {
  const size_t start = bytes.size();
  bytes.append(kMessageHeaderSize, '\0');
  char* header = bytes.data() + start;
  size_t at = 0;
  auto put = [&](std::string_view text, size_t size) {
    text = text.substr(0, size);
    std::copy(text.begin(), text.end(), header + at);
    at += size;
  };
  put(fromName, kNameSize);
  put(toName, kNameSize);
  put(subject, kSubjectSize);
  put(dateText, 20);
  PutWord(header, 166, to.node);
  PutWord(header, 168, from.node);
  PutWord(header, 172, from.net);
  PutWord(header, 174, to.net);
  PutWord(header, 176, to.zone);
  PutWord(header, 178, from.zone);
  PutWord(header, 180, to.point);
  PutWord(header, 182, from.point);
  PutWord(header, 186, attributes);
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
  char text[64];
  return std::string(text, static_cast<size_t>(PutDateText(text, time) - text));
}

std::string EncodeMessageHeader(const MessageHeader& header) {
  std::string bytes;
  AppendHeader(bytes, header.fromName, header.toName, header.subject, MessageDateText(header.date),
               header.to, header.from, header.attributes);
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

void NetmailWriter::MessagePath(int32_t number, std::string* path) const {
  // Tossers of this host open only the lower-case spelling; a DOS mailer sees no difference.
  char digits[16];
  char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  // Most often the path of a message of the same directory: only the name is made again.
  if (path->starts_with(directory_)) {
    path->resize(directory_.size());
  } else {
    path->assign(directory_);
  }
  path->append(digits, static_cast<size_t>(end - digits));
  path->append(posixDirectory_ ? ".msg" : ".MSG");
}

NetmailWriter::ParsedAddress NetmailWriter::Parsed(std::string_view address) {
  // A message's two addresses are those of the message before it, most often.
  for (size_t i = 0; i < recent_.size(); ++i) {
    if (recent_[i].text == address) {
      lastRecent_ = i;
      return recent_[i].parsed;
    }
  }
  // The one not asked for last goes: from one destination to the next, the own address stays.
  lastRecent_ = (lastRecent_ + 1) % recent_.size();
  RecentAddress& slot = recent_[lastRecent_];
  slot.text.assign(address);
  if (auto it = parsed_.find(address); it != parsed_.end()) {
    slot.parsed = it->second;
    return it->second;
  }
  ParsedAddress parsed;
  const AddressParts parts = SplitAddress(address);
  parsed.valid = !parts.zone.empty() && !parts.net.empty() && !parts.node.empty();
  // A part beyond 16 bits has no place in the header: such an address is no address.
  for (const std::string* part : {&parts.zone, &parts.net, &parts.node, &parts.point}) {
    if (BeyondSixteenBits(*part)) parsed.valid = false;
  }
  parsed.address = ToFidoAddress(parts);
  // More addresses than a run sends to; past them they are simply parsed again.
  if (parsed_.size() >= 4096) parsed_.clear();
  parsed_.emplace(std::string(address), parsed);
  slot.parsed = parsed;
  return parsed;
}

NetmailResult NetmailWriter::CreateNetmail(std::string_view directory, std::string_view fromName,
                                           std::string_view toName, std::string_view toAddress,
                                           std::string_view fromAddress, std::string_view subject,
                                           uint16_t attributes, int32_t reserved) {
  if (open_) return {NetmailStatus::kStillOpen};
  // Every message of a run goes to the same directory, most often: its path is made once.
  if (!givenDirectoryKnown_ || directory != givenDirectory_) {
    std::string& d = scratch_;
    d.assign(directory);
    AddSeparator(d);
    givenDirectory_.assign(directory);
    givenDirectoryKnown_ = true;
    givenWithSeparator_.assign(d);
  }
  const std::string& d = givenWithSeparator_;
  const int32_t number = reserved > 0 ? reserved : NextNumberIn(d);
  reserved_ = reserved > 0;
  if (number < 0) return {NetmailStatus::kNoDirectory};
  if (number == 0) return {NetmailStatus::kNoNumber};
  if (directory_ != d) {
    directory_.assign(d);
    posixDirectory_ = IsPosixStyle(directory_);
  }
  number_ = number;
  MessagePath(number_, &fileName_);

  // Each address is taken apart once a run, not once a message.
  const ParsedAddress to = Parsed(toAddress);
  const ParsedAddress from = Parsed(fromAddress);
  if (!to.valid || !from.valid) return {NetmailStatus::kBadAddress};
  if (subject.size() > kMaxAttachSubject) return {NetmailStatus::kSubjectTooLong};

  const std::string_view date = DateText();
  if (int error = fs::File::CreateUnnamed(d, &file_)) return {NetmailStatus::kCreateFailed, error};
  // The header goes out with the first block of the body: a short message is one write.
  body_.clear();
  AppendHeader(body_, fromName, toName, subject, date, to.address, from.address, attributes);
  open_ = true;
  return {NetmailStatus::kCreated};
}

std::string_view NetmailWriter::DateText() {
  // The local time changes only with the second: it is asked for again only when that has.
  const int64_t second = clock_.SecondsSinceEpoch();
  if (dateText_.empty() || second != dateSecond_) {
    dateText_ = MessageDateText(clock_.Now());
    dateSecond_ = second;
  }
  return dateText_;
}

int32_t NetmailWriter::NextNumber(std::string_view directory) {
  std::string& d = numberScratch_;
  d.assign(directory);
  AddSeparator(d);
  return NextNumberIn(d);
}

int32_t NetmailWriter::NextNumberIn(const std::string& d) {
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
  numbers.reserve(static_cast<size_t>(std::max(count, 0)));
  std::string& d = numberScratch_;
  d.assign(directory);
  AddSeparator(d);
  for (int i = 0; i < count; ++i) {
    const int32_t n = NextNumberIn(d);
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

void NetmailWriter::AppendNetmailLine(std::string_view text) { AppendNetmailLine({text}); }

void NetmailWriter::AppendNetmailLine(std::initializer_list<std::string_view> pieces) {
  if (!open_) return;
  size_t size = 0;
  for (std::string_view text : pieces) size += text.size();
  if (body_.size() + size < kBodyBuffer) {
    // The line fits the buffer before it is full: no write falls within it. Copied into its place
    // in one go.
    const size_t at = body_.size();
    body_.resize(at + size + 1);
    char* out = body_.data() + at;
    for (std::string_view text : pieces) out = std::copy(text.begin(), text.end(), out);
    *out = '\r';
    return;
  }
  // In pieces that fill the buffer exactly, so that the writes fall as they would byte by byte.
  for (std::string_view text : pieces) {
    while (!text.empty()) {
      if (body_.size() >= kBodyBuffer) Flush();
      const size_t take = std::min(kBodyBuffer - body_.size(), text.size());
      body_.append(text.substr(0, take));
      text.remove_prefix(take);
    }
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
  // the next free one instead, never another message's place. The name made for the number when
  // the message was created is tried first.
  int error = file_.Publish(fileName_);
  std::string& path = scratch_;
  bool renumbered = false;
  while (error == kDosFileExists) {
    renumbered = true;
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
    MessagePath(number_, &path);
    error = file_.Publish(path);
  }
  if (error != 0) FailRun(error);
  if (renumbered) fileName_.assign(path);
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
