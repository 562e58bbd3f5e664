// Code page 862: the PC character set of the course (Hebrew letters at 0x80-0x9A,
// the rest as code page 437), its Unicode glyphs, and the compile-time conversion
// of UTF-8 screen texts into code page 862 bytes (the "..."_cp literal).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dk {

// The glyph a PC draws for each byte. 0x00 and 0xFF are drawn as blanks.
inline constexpr std::array<char32_t, 256> kCp862Glyph = {
    U' ',
    U'\u263A',
    U'\u263B',
    U'\u2665',
    U'\u2666',
    U'\u2663',
    U'\u2660',
    U'\u2022',
    U'\u25D8',
    U'\u25CB',
    U'\u25D9',
    U'\u2642',
    U'\u2640',
    U'\u266A',
    U'\u266B',
    U'\u263C',
    U'\u25BA',
    U'\u25C4',
    U'\u2195',
    U'\u203C',
    U'\u00B6',
    U'\u00A7',
    U'\u25AC',
    U'\u21A8',
    U'\u2191',
    U'\u2193',
    U'\u2192',
    U'\u2190',
    U'\u221F',
    U'\u2194',
    U'\u25B2',
    U'\u25BC',
    U' ',
    U'!',
    U'"',
    U'#',
    U'$',
    U'%',
    U'&',
    U'\'',
    U'(',
    U')',
    U'*',
    U'+',
    U',',
    U'-',
    U'.',
    U'/',
    U'0',
    U'1',
    U'2',
    U'3',
    U'4',
    U'5',
    U'6',
    U'7',
    U'8',
    U'9',
    U':',
    U';',
    U'<',
    U'=',
    U'>',
    U'?',
    U'@',
    U'A',
    U'B',
    U'C',
    U'D',
    U'E',
    U'F',
    U'G',
    U'H',
    U'I',
    U'J',
    U'K',
    U'L',
    U'M',
    U'N',
    U'O',
    U'P',
    U'Q',
    U'R',
    U'S',
    U'T',
    U'U',
    U'V',
    U'W',
    U'X',
    U'Y',
    U'Z',
    U'[',
    U'\\',
    U']',
    U'^',
    U'_',
    U'`',
    U'a',
    U'b',
    U'c',
    U'd',
    U'e',
    U'f',
    U'g',
    U'h',
    U'i',
    U'j',
    U'k',
    U'l',
    U'm',
    U'n',
    U'o',
    U'p',
    U'q',
    U'r',
    U's',
    U't',
    U'u',
    U'v',
    U'w',
    U'x',
    U'y',
    U'z',
    U'{',
    U'|',
    U'}',
    U'~',
    U'\u2302',
    // 0x80: the Hebrew letters alef to tav, finals in place.
    U'\u05D0',
    U'\u05D1',
    U'\u05D2',
    U'\u05D3',
    U'\u05D4',
    U'\u05D5',
    U'\u05D6',
    U'\u05D7',
    U'\u05D8',
    U'\u05D9',
    U'\u05DA',
    U'\u05DB',
    U'\u05DC',
    U'\u05DD',
    U'\u05DE',
    U'\u05DF',
    U'\u05E0',
    U'\u05E1',
    U'\u05E2',
    U'\u05E3',
    U'\u05E4',
    U'\u05E5',
    U'\u05E6',
    U'\u05E7',
    U'\u05E8',
    U'\u05E9',
    U'\u05EA',
    U'\u00A2',
    U'\u00A3',
    U'\u00A5',
    U'\u20A7',
    U'\u0192',
    // 0xA0
    U'\u00E1',
    U'\u00ED',
    U'\u00F3',
    U'\u00FA',
    U'\u00F1',
    U'\u00D1',
    U'\u00AA',
    U'\u00BA',
    U'\u00BF',
    U'\u2310',
    U'\u00AC',
    U'\u00BD',
    U'\u00BC',
    U'\u00A1',
    U'\u00AB',
    U'\u00BB',
    // 0xB0: shades and box drawing
    U'\u2591',
    U'\u2592',
    U'\u2593',
    U'\u2502',
    U'\u2524',
    U'\u2561',
    U'\u2562',
    U'\u2556',
    U'\u2555',
    U'\u2563',
    U'\u2551',
    U'\u2557',
    U'\u255D',
    U'\u255C',
    U'\u255B',
    U'\u2510',
    U'\u2514',
    U'\u2534',
    U'\u252C',
    U'\u251C',
    U'\u2500',
    U'\u253C',
    U'\u255E',
    U'\u255F',
    U'\u255A',
    U'\u2554',
    U'\u2569',
    U'\u2566',
    U'\u2560',
    U'\u2550',
    U'\u256C',
    U'\u2567',
    U'\u2568',
    U'\u2564',
    U'\u2565',
    U'\u2559',
    U'\u2558',
    U'\u2552',
    U'\u2553',
    U'\u256B',
    U'\u256A',
    U'\u2518',
    U'\u250C',
    U'\u2588',
    U'\u2584',
    U'\u258C',
    U'\u2590',
    U'\u2580',
    // 0xE0: Greek and mathematics
    U'\u03B1',
    U'\u00DF',
    U'\u0393',
    U'\u03C0',
    U'\u03A3',
    U'\u03C3',
    U'\u00B5',
    U'\u03C4',
    U'\u03A6',
    U'\u0398',
    U'\u03A9',
    U'\u03B4',
    U'\u221E',
    U'\u03C6',
    U'\u03B5',
    U'\u2229',
    U'\u2261',
    U'\u00B1',
    U'\u2265',
    U'\u2264',
    U'\u2320',
    U'\u2321',
    U'\u00F7',
    U'\u2248',
    U'\u00B0',
    U'\u2219',
    U'\u00B7',
    U'\u221A',
    U'\u207F',
    U'\u00B2',
    U'\u25A0',
    U' ',
};

// The byte a typed character outside code page 862 becomes: it equals no key legend.
inline constexpr uint8_t kUnmappedKey = 0xFF;
// The byte a practice-file character outside code page 862 becomes: no key legend
// either, and drawn as a visible block.
inline constexpr uint8_t kUnmappedText = 0xFE;

// Code page 862 byte of a Unicode code point, or -1 when the code page has none.
// Controls 0..31 and 127 map to themselves, so "\x07" in a literal stays the bell.
constexpr int UnicodeToCp862(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  if (cp >= 0x05D0 && cp <= 0x05EA) return static_cast<int>(0x80 + (cp - 0x05D0));
  if (cp == 0x00A0) return 0xFF;
  for (int b = 1; b < 256; ++b) {
    if (b < 0x7F && b >= 0x20) continue;
    if (b >= 0x80 && b <= 0x9A) continue;
    if (kCp862Glyph[b] == cp) return b;
  }
  return -1;
}

// Decodes one UTF-8 code point from s at i (advancing i); returns U+FFFD on a bad sequence.
constexpr char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
  auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) return b0;
  int extra = 0;
  char32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    return 0xFFFD;
  }
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size()) return 0xFFFD;
    auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (b & 0x3F);
    ++i;
  }
  return cp;
}

// Appends the UTF-8 encoding of a code point.
void AppendUtf8(std::string& out, char32_t cp);

// The screen glyph of a byte as UTF-8 (used by golden screens and the renderer).
std::string Cp862ToUtf8(std::string_view bytes);

// Converts UTF-8 text to code page 862, with `unmapped` for characters it cannot hold.
std::string Utf8ToCp862(std::string_view utf8, uint8_t unmapped = kUnmappedText);

namespace detail {

template <std::size_t N>
struct U8Lit {
  char s[N]{};
  consteval U8Lit(const char (&a)[N]) {
    for (std::size_t k = 0; k < N; ++k) s[k] = a[k];
  }
  constexpr std::string_view view() const { return {s, N - 1}; }
};

template <std::size_t M>
struct CpText {
  std::array<char, M + 1> b{};
  constexpr std::string_view view() const { return {b.data(), M}; }
};

consteval std::size_t CountCodePoints(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    DecodeUtf8(s, i);
    ++n;
  }
  return n;
}

template <U8Lit L>
consteval auto ConvertLiteral() {
  constexpr std::size_t M = CountCodePoints(L.view());
  CpText<M> out;
  std::string_view s = L.view();
  std::size_t k = 0;
  for (std::size_t i = 0; i < s.size();) {
    int b = UnicodeToCp862(DecodeUtf8(s, i));
    if (b < 0) throw "character not in code page 862";
    out.b[k++] = static_cast<char>(b);
  }
  return out;
}

template <U8Lit L>
struct CpHolder {
  static constexpr auto value = ConvertLiteral<L>();
};

}  // namespace detail

// "שלום"_cp: the code page 862 bytes of a UTF-8 literal, converted at compile time.
template <detail::U8Lit L>
constexpr std::string_view operator""_cp() {
  return detail::CpHolder<L>::value.view();
}

}  // namespace dk
