// Code page 437, the character set of the PC text screen, to UTF-8 for the host's terminal.
// Every byte has a visible glyph: the control range 00h-1Fh shows the PC's symbols (01h is a
// smiley, 1Bh a left arrow), so converted text never carries a control character to a terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorv {

// The UTF-8 form of one byte's glyph. 00h and FFh, blank on the PC, are a blank and a no-break
// space.
std::string_view Cp437Glyph(uint8_t byte);

// The UTF-8 form of a code page 437 text.
std::string Cp437ToUtf8(std::string_view text);

// The byte 80h-FFh whose glyph is the one UTF-8 character `utf8`; none for any other character.
std::optional<uint8_t> Cp437HighByte(std::string_view utf8);

}  // namespace quorv
