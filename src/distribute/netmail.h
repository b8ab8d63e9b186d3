// The netmail file-attach writer: stored messages (one message per file, named by its number, in
// the mail directory) that ask the mailer to send a file to a downlink. A message is the 190-byte
// header (see EncodeMessageHeader) and a body of lines, each ended by one CR, then one NUL byte;
// the program's bodies hold kludge lines only.
//
// A message is built without a name in the mail directory and named N.msg (N.MSG for a mail
// directory in DOS style) only when it is whole, exclusively, so a mailer scanning the directory
// never takes a half-written message and no message is ever written over another. The directory
// is scanned for its highest number once; later messages of the run count on from there.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fido/address.h"
#include "platform/clock.h"
#include "platform/file_system.h"

namespace quorv {

// What CreateNetmail did.
enum class NetmailStatus {
  kCreated,
  kNoDirectory,  // the mail directory does not exist
  kStillOpen,    // another message is open
  kBadAddress,
  // The subject does not fit its field: a file attach would name a path cut short.
  kSubjectTooLong,
  // Every message number from 2 to 65535 is taken in the directory.
  kNoNumber,
  kCreateFailed,  // the message file could not be made: NetmailResult::error says why
};

struct NetmailResult {
  NetmailStatus status = NetmailStatus::kCreated;
  int error = 0;  // with kCreateFailed, the DOS code of making the message file; else 0
  bool operator==(const NetmailResult&) const = default;
};

// Message numbers fit the 16-bit words of the header that refer to messages (reply links), which
// is what readers and tossers of the directory expect; 1 is left to the programs that keep a
// high-water mark in 1.MSG.
inline constexpr int32_t kLowestMessageNumber = 2;
inline constexpr int32_t kHighestMessageNumber = 0xFFFF;

// Attribute bits of the header (FTS-0001 meanings; 0x4000 marks the message that carries a TIC).
// The crash and hold bits are the flavour's: NetmailFlavourBits (fido/flavour.h).
inline constexpr uint16_t kAttrPrivate = 0x0001;
inline constexpr uint16_t kAttrFileAttached = 0x0010;
inline constexpr uint16_t kAttrKillSent = 0x0080;
inline constexpr uint16_t kAttrLocal = 0x0100;
inline constexpr uint16_t kAttrTicAttach = 0x4000;

inline constexpr size_t kMessageHeaderSize = 190;
inline constexpr size_t kSubjectSize = 72;
// The longest subject a file attach may have: the field holds it with its closing NUL, which
// readers of the field rely on.
inline constexpr size_t kMaxAttachSubject = kSubjectSize - 1;

struct MessageHeader {
  std::string fromName;
  std::string toName;
  std::string subject;
  LocalTime date;
  FidoAddress to;
  FidoAddress from;
  uint16_t attributes = 0;
};

// The 190 header bytes: names cut to 36 and the subject to 72 bytes, NUL-filled (a text of the
// field's length or longer fills it with no NUL); the date text; little-endian words for the
// addresses (zone and point where FTS-0001 has the two time stamps) and the attributes; 0
// elsewhere.
std::string EncodeMessageHeader(const MessageHeader& header);

// The 20-byte date field: "05 Oct 95  09:07:03" and a NUL.
std::string MessageDateText(const LocalTime& time);

// The highest message number in `directory` (at least 1, so the first message is 2), or -1 when it
// is not an existing directory. Names that are not all digits, or whose number passes 65535, are
// skipped.
int32_t NextMessageNumber(std::string_view directory);

// The lowest number from 2 up that no message of `directory` (ending with its separator) has; 0
// when every one up to 65535 is taken. Where the numbers have reached 65535 the next message takes
// the first gap that the mailer left when it sent and removed messages.
int32_t LowestFreeMessageNumber(const std::string& directory);

// The message numbers in use in a mail directory: a bit for each of 0 to 65535, all that the
// numbering needs to know of a directory of any size.
using MessageNumbers = std::bitset<static_cast<size_t>(kHighestMessageNumber) + 1>;
void ScanMessageNumbers(const std::string& directory, MessageNumbers& taken);
// The lowest number from 2 that `taken` leaves free; 0 when none is.
int32_t LowestFree(const MessageNumbers& taken);

// The messages in `directory` (a trailing separator allowed) addressed to `to` whose subject is
// `subject`, by their paths: the attaches of one file to one destination; with `number` only the
// message of that number is looked at. Messages that cannot be read are passed over.
std::vector<std::string> FindAttachMessages(std::string directory, std::string_view subject,
                                            const FidoAddress& to, int32_t number = 0);

// One open message at a time. An I/O failure after the file was made ends the run (FailRun).
class NetmailWriter {
 public:
  explicit NetmailWriter(Clock& clock) : clock_(clock) {}

  // Starts a message in `directory` (the current directory when empty): kCreated and the body
  // open, or what stopped it. The addresses are texts without a domain. With `number`, the
  // message is to take that number (one of ReserveNumbers) instead of the next.
  [[nodiscard]] NetmailResult CreateNetmail(std::string_view directory, std::string_view fromName,
                                            std::string_view toName, std::string_view toAddress,
                                            std::string_view fromAddress, std::string_view subject,
                                            uint16_t attributes, int32_t number = 0);
  // The number the next message made in `directory` is to take (the directory is scanned once),
  // so that it can be noted before the message is written; -1 when it is not a directory, 0 when
  // no number from 2 to 65535 is free. The message takes the next free number instead when
  // another program took this one meanwhile.
  int32_t NextNumber(std::string_view directory);
  // The numbers of the next `count` messages in `directory`, taken from the numbering as if those
  // messages had been made, so that they can all be noted before any is written and each made
  // later by its own; 0 for each that has none (NextNumber gave no number).
  std::vector<int32_t> ReserveNumbers(std::string_view directory, int count);
  // Appends the text and a CR to the body; nothing when no message is open.
  void AppendNetmailLine(std::string_view text);
  // The same for the pieces of one line, joined.
  void AppendNetmailLine(std::initializer_list<std::string_view> pieces);
  // Ends the body with a NUL and gives the message its name: the number chosen when it was
  // created, or the next free one when another program took that meanwhile (past 65535, the lowest
  // free one). Nothing when no message is open.
  void CloseNetmail();

  bool isOpen() const { return open_; }
  // The current message file: named when created, renamed if the message had to take another.
  const std::string& currentFileName() const { return fileName_; }

 private:
  void Flush();
  // NextNumber of the directory `d`, which ends with its separator.
  int32_t NextNumberIn(const std::string& d);
  // MessageDateText of the clock's time now.
  std::string_view DateText();
  // The path of message `number` in directory_, into `path`.
  void MessagePath(int32_t number, std::string* path) const;
  // An address text's numbers, and whether it is one a header can hold.
  struct ParsedAddress {
    bool valid = false;
    FidoAddress address;
  };
  ParsedAddress Parsed(std::string_view address);
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };

  Clock& clock_;
  bool open_ = false;
  fs::File file_;
  std::string directory_;        // with its separator, or empty
  bool posixDirectory_ = false;  // directory_ is in POSIX style: its messages end with ".msg"
  std::string scratch_;          // a directory or path being built, kept from message to message
  // The directory CreateNetmail was last given, and the same with its separator.
  bool givenDirectoryKnown_ = false;
  std::string givenDirectory_;
  std::string givenWithSeparator_;
  // MessageDateText of the time at the second dateSecond_ (seconds since 1970), once asked for.
  std::string dateText_;
  int64_t dateSecond_ = 0;
  std::string numberScratch_;    // the directory NextNumber looks at, likewise
  std::unordered_map<std::string, ParsedAddress, TextHash, std::equal_to<>> parsed_;
  struct RecentAddress {
    std::string text;
    ParsedAddress parsed;
  };
  std::array<RecentAddress, 2> recent_;
  size_t lastRecent_ = 0;  // the one of recent_ asked for last
  int32_t number_ = 0;
  bool reserved_ = false;  // number_ is one of ReserveNumbers
  std::string fileName_;
  std::string body_;  // at most 1024 bytes waiting to be written
  // The number the next message of knownDirectory_ follows: the highest after one scan, then the
  // number of the last message written.
  std::string knownDirectory_;
  int32_t knownHighest_ = 0;
  // Once numbering has passed 65535: the numbers in use in knownDirectory_, from one scan and the
  // messages written since.
  MessageNumbers taken_;
  bool takenScanned_ = false;
};

}  // namespace quorv
