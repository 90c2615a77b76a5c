// CP932 text helpers. Every byte string inside the system is CP932 (Shift-JIS as
// Windows extends it); UTF-8 appears only at the edges (fonts, typed text, file names,
// PDF text, test output). Widths are byte widths, and a double-byte character is never split.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// Returns the CP932 bytes of a UTF-8 text. Throws std::invalid_argument for a
// character that CP932 cannot hold.
std::string cp932(std::string_view utf8);

// Returns the CP932 bytes of each character of a UTF-8 text, one string each; a character
// CP932 cannot hold comes out as "?".
std::vector<std::string> cp932_chars(std::string_view utf8);

// Returns the UTF-8 form of CP932 bytes; a byte sequence that is not valid CP932
// comes out as U+FFFD for each bad byte, so failure messages never throw.
std::string utf8(std::string_view cp932_bytes);

// True iff B can start a double-byte CP932 character (0x81-0x9F, 0xE0-0xFC).
inline bool is_lead_byte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// True iff B can be the second byte of a double-byte CP932 character (0x40-0x7E, 0x80-0xFC).
inline bool is_trail_byte(uint8_t b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// Returns TEXT cut or padded with blanks to exactly WIDTH bytes. A lead byte that has
// no room for its trail byte at the cut is replaced by a blank, so the result never
// ends in half a character.
std::string fit_width(std::string_view text, size_t width);

// Returns N full-width blanks ("　", bytes 0x81 0x40 each): a cleared double-byte field.
inline std::string wide_blanks(size_t n) {
  std::string s;
  s.reserve(2 * n);
  for (size_t i = 0; i < n; ++i) s += "\x81\x40";
  return s;
}

// Returns the length of the longest prefix of TEXT of at most WIDTH bytes that does
// not end inside a double-byte character.
size_t whole_chars_prefix(std::string_view text, size_t width);

}  // namespace rt
