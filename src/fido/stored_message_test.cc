/*
 * Builds stored messages byte by byte and checks what ParseStoredNetmail makes of them. Message
 * lays out a fixed header, with origin zone and point to choose, and appends a body; each table
 * row gives the ends, text lines and kludges expected from it.
 */
#include "fido/stored_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorv {
namespace {

// Writes the low byte first, as the parser reads it, and does not lengthen bytes, which must
// already hold offset + 1.
void PutWord(std::string& bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>(value >> 8);
}

// A header from 2:250/12.0 to 1:234/1.0 ("Joe" to "FileFix", subject "secret"), then `body`.
std::string Message(const std::string& body, uint16_t fromZone = 2, uint16_t fromPoint = 0) {
  std::string bytes(kStoredHeaderSize, '\0');
  // Each replace takes out as many bytes as it puts in, so later offsets stay right; the zero fill
  // ends each text and leaves the destination's point word at 180 zero.
  bytes.replace(0, 3, "Joe");
  bytes.replace(36, 7, "FileFix");
  bytes.replace(72, 6, "secret");
  bytes.replace(144, 19, "05 Oct 95  09:07:03");
  PutWord(bytes, 166, 1);    // destination node
  PutWord(bytes, 168, 12);   // origin node
  PutWord(bytes, 172, 250);  // origin net
  PutWord(bytes, 174, 234);  // destination net
  PutWord(bytes, 176, 1);    // destination zone
  PutWord(bytes, 178, fromZone);
  PutWord(bytes, 182, fromPoint);
  PutWord(bytes, 186, 0x0101);
  return bytes + body;
}

std::string Text(const FidoAddress& a) {
  return std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node) + "." +
         std::to_string(a.point);
}

TEST(StoredNetmailTest, HeaderBodyAndTheEndsTheKludgesGive) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string origin;
    std::string destination;
    std::vector<std::string> lines;
    std::vector<std::string> kludges;
    bool ended;
  };
  // Some literals are broken before FMPT because F is a hex digit and would become part of the
  // escape \x01. The NUL is added as a std::string of its own, since one inside a literal would
  // end the conversion to std::string.
  const Case kCases[] = {
      {"header alone", Message(std::string(1, '\0')), "2:250/12.0", "1:234/1.0", {}, {}, true},
      {"lines at CR, LF dropped, kludges apart, nothing after the NUL",
       Message("\x01MSGID: 2:250/12 1234abcd\r+UTILS\r\n-NEWS\r\r--- Ed\r" + std::string(1, '\0') +
               "after"),
       "2:250/12.0",
       "1:234/1.0",
       {"+UTILS", "-NEWS", "", "--- Ed"},
       {"MSGID: 2:250/12 1234abcd"},
       true},
      {"no NUL at the end, a last line without CR",
       Message("%LIST\r%HELP"),
       "2:250/12.0",
       "1:234/1.0",
       {"%LIST", "%HELP"},
       {},
       false},
      {"INTL and FMPT decide over the header words",
       Message("\x01INTL 1:234/1 3:33/3\r\x01"
               "FMPT 7\r\x01TOPT 0\r%LIST\r",
               2, 5),
       "3:33/3.7",
       "1:234/1.0",
       {"%LIST"},
       {"INTL 1:234/1 3:33/3", "FMPT 7", "TOPT 0"},
       false},
      {"a header zone of 0 is the own zone; kludges that are no numbers are passed over",
       Message("\x01INTL nonsense\r\x01"
               "FMPT x\r",
               0, 4),
       "1:250/12.4",
       "1:234/1.0",
       {},
       {"INTL nonsense", "FMPT x"},
       false},
      {"an INTL naming zone 0 is passed over",
       Message("\x01INTL 1:234/1 0:33/3\r"),
       "2:250/12.0",
       "1:234/1.0",
       {},
       {"INTL 1:234/1 0:33/3"},
       false},
  };
  for (const Case& c : kCases) {
    // The own zone 1 differs from the header's usual origin zone 2, so the origin 1:250/12.4 shows
    // that a zone of 0 was filled in.
    std::optional<StoredNetmail> m = ParseStoredNetmail(c.bytes, 1);
    ASSERT_TRUE(m.has_value()) << c.name;
    EXPECT_EQ("Joe", m->fromName) << c.name;
    EXPECT_EQ("FileFix", m->toName) << c.name;
    EXPECT_EQ("secret", m->subject) << c.name;
    EXPECT_EQ("05 Oct 95  09:07:03", m->dateText) << c.name;
    EXPECT_EQ(0x0101, m->attributes) << c.name;
    EXPECT_EQ(c.origin, Text(m->origin)) << c.name;
    EXPECT_EQ(c.destination, Text(m->destination)) << c.name;
    EXPECT_EQ(c.lines, m->lines) << c.name;
    EXPECT_EQ(c.kludges, m->kludges) << c.name;
    EXPECT_EQ(c.ended, m->ended) << c.name;
  }
  // One byte short of a header gives nothing, not a partly filled message.
  EXPECT_FALSE(ParseStoredNetmail(std::string(kStoredHeaderSize - 1, 'x'), 1).has_value());
  // Index 1 is the row with the MSGID kludge, so a row put in before it would break this lookup.
  const std::optional<StoredNetmail> m = ParseStoredNetmail(kCases[1].bytes, 1);
  EXPECT_EQ("2:250/12 1234abcd", KludgeValue(*m, "MSGID:"));
  EXPECT_EQ(std::nullopt, KludgeValue(*m, "REPLY:"));
}

}  // namespace
}  // namespace quorv
