/*
 * Checks the glyph table both ways: each byte must give one printable UTF-8 character, and the
 * bytes from 80h up must be found again from theirs.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace quorv {
namespace {

// The code point of a glyph that is exactly one UTF-8 character; -1 otherwise.
long SingleCodePoint(std::string_view utf8) {
  if (utf8.empty()) return -1;
  unsigned char lead = static_cast<unsigned char>(utf8[0]);
  // The lead byte tells the length; a stray continuation byte or a four-byte lead gives 0 and is
  // refused.
  size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 0;
  if (length == 0 || utf8.size() != length) return -1;
  long point = length == 1 ? lead : lead & (length == 2 ? 0x1F : 0x0F);
  for (size_t i = 1; i < length; ++i) {
    unsigned char next = static_cast<unsigned char>(utf8[i]);
    if ((next >> 6) != 0x2) return -1;
    // Each further byte adds six bits: E2 94 82 goes from 2 to 0x94 to 0x2502.
    point = (point << 6) | (next & 0x3F);
  }
  return point;
}

TEST(Cp437Test, EveryByteIsOneVisibleCharacter) {
  // The counter is an int because a uint8_t would wrap at 255 and never end the loop.
  for (int byte = 0; byte < 256; ++byte) {
    long point = SingleCodePoint(Cp437Glyph(static_cast<uint8_t>(byte)));
    EXPECT_GE(point, 0x20) << byte;
    EXPECT_FALSE(point == 0x7F || (point >= 0x80 && point < 0xA0)) << byte;
  }
}

TEST(Cp437Test, KnownGlyphs) {
  struct Case {
    uint8_t byte;
    const char* glyph;
  };
  const Case kCases[] = {
      {0x00, " "}, {0x01, "☺"}, {0x07, "•"}, {0x1B, "←"}, {0x41, "A"}, {0x7F, "⌂"},
      {0x81, "ü"}, {0xB3, "│"}, {0xC4, "─"}, {0xDA, "┌"}, {0xE1, "ß"}, {0xFE, "■"},
      {0xFF, "\u00A0"},
  };
  for (const Case& c : kCases) EXPECT_EQ(Cp437Glyph(c.byte), c.glyph) << int{c.byte};
  EXPECT_EQ(Cp437ToUtf8("\xFE Opening \xDA\xC4\xBF"), "■ Opening ┌─┐");
}

TEST(Cp437Test, TheHighHalfReadsBackFromItsGlyphs) {
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    EXPECT_EQ(Cp437HighByte(Cp437Glyph(static_cast<uint8_t>(byte))), byte) << byte;
  }
  // A and ☺ belong to bytes below 80h, and "é!" starts with a known glyph but is two characters.
  for (const char* other : {"A", "☺", "€", "", "é!"}) EXPECT_EQ(Cp437HighByte(other), std::nullopt);
}

}  // namespace
}  // namespace quorv
