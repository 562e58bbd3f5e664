// How the bytes of a practice file are read as text: the encoding decision, and
// UTF-16 and damaged UTF-8 turned into the characters the drill shows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/bidi.hpp"

namespace dk {

enum class TextEncoding { kCp862, kUtf8, kUtf16Le, kUtf16Be };

// The encoding of a practice file from its bytes: a UTF-16 byte-order mark makes
// it UTF-16, and so do NUL bytes all on one side of the pairs (little-endian when
// on the odd offsets), at least one in eight units of the first 4 kB; text (up to a Ctrl-Z) whose
// valid UTF-8 characters beyond ASCII outnumber its invalid pieces is UTF-8, damaged or not;
// anything else is code page 862 (whose Hebrew letters are stray UTF-8 continuation bytes, so a
// code page 862 Hebrew text is never mostly valid UTF-8).
TextEncoding PracticeEncoding(std::string_view data);

// The next character of UTF-8 text at i, advancing i: false, with U+FFFD, for an
// invalid piece (a byte no character starts with, or the longest start of a
// character that is cut off: each such piece is one character).
bool NextUtf8(std::string_view s, std::size_t& i, char32_t& cp);

// UTF-16 text (after its byte-order mark) as UTF-8; an unpaired surrogate or an
// odd last byte becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool big_endian);

// Characters left out when a practice line is read: invisible marks (the
// directional marks, embeddings and isolates, zero-width characters, variation
// selectors, the byte-order mark) and Hebrew points and cantillation. They would
// otherwise be blocks that no key can type.
bool DroppedFromPractice(char32_t cp);

// One line of a UTF-8 (or UTF-16) practice file as the drill shows it: each
// invalid piece a block (kUnmappedText), invisible marks and points left out,
// its first n characters in reading order, then in visual order in code page
// 862 (a character the code page has not, an emoji say, is a block).
std::string PracticeLineToCp862(std::string_view utf8_line, std::size_t n, ParagraphDirection dir);

}  // namespace dk
