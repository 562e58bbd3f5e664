// Code page 862 <-> UTF-8 conversions at run time.
#include "console/cp862.hpp"

namespace dk {

// Converts text between code page bytes and UTF-8, one character at a time through the glyph
// table. AppendUtf8 picks one to four bytes by the size of the code point and does not check that
// it is valid.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Cp862ToUtf8(std::string_view bytes) {
  std::string out;
  // Table glyphs all lie below U+10000, so three bytes each is the most needed.
  out.reserve(bytes.size() * 3);
  for (char b : bytes) AppendUtf8(out, kCp862Glyph[static_cast<unsigned char>(b)]);
  return out;
}

std::string Utf8ToCp862(std::string_view utf8, uint8_t unmapped) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    // Decoding advances i even on a bad sequence, so the loop ends; the resulting U+FFFD has no
    // byte and becomes unmapped.
    int b = UnicodeToCp862(DecodeUtf8(utf8, i));
    out += static_cast<char>(b < 0 ? unmapped : b);
  }
  return out;
}

}  // namespace dk
