// Strict UTF-8: only the well-formed byte sequences, so no overlong forms, no
// surrogates, nothing past U+10FFFF and no cut-off characters. (DecodeUtf8 in
// cp862.hpp is the lenient one, for the program's own literals.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dk {

// What the first byte of a character says: how many continuation bytes follow
// (-1: no character starts with this byte), the code point bits it carries, and
// the range the first continuation byte must be in (later ones: 0x80..0xBF). The
// narrowed ranges after E0, ED, F0 and F4 are what rule out overlong forms,
// surrogates and code points past U+10FFFF.
struct Utf8Lead {
  int extra = -1;
  char32_t bits = 0;
  uint8_t lo = 0x80, hi = 0xBF;
};

constexpr Utf8Lead Utf8LeadOf(uint8_t b) {
  if (b < 0x80) return {0, b};
  if (b >= 0xC2 && b <= 0xDF) return {1, b & 0x1Fu};
  if (b >= 0xE0 && b <= 0xEF)
    return {2, b & 0x0Fu, uint8_t(b == 0xE0 ? 0xA0 : 0x80), uint8_t(b == 0xED ? 0x9F : 0xBF)};
  if (b >= 0xF0 && b <= 0xF4)
    return {3, b & 0x07u, uint8_t(b == 0xF0 ? 0x90 : 0x80), uint8_t(b == 0xF4 ? 0x8F : 0xBF)};
  return {};
}

// Decodes the character at s[i] into cp and moves i past it; false, with i and
// cp unchanged, when the bytes there are not one whole well-formed character.
bool DecodeUtf8Char(std::string_view s, std::size_t& i, char32_t& cp);

// The code points of s; false when s is not well-formed UTF-8 throughout.
bool DecodeUtf8Strict(std::string_view s, std::u32string& out);

}  // namespace dk
