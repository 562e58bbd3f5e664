// Practice file text: UTF-8 read leniently, UTF-16, and the characters left out.
#include "drills/practice_text.hpp"

#include "console/cp862.hpp"
#include "console/utf8.hpp"

#include <algorithm>

namespace dk {

bool NextUtf8(std::string_view s, std::size_t& i, char32_t& cp) {
  Utf8Lead lead = Utf8LeadOf(static_cast<uint8_t>(s[i++]));
  cp = lead.bits;
  uint8_t lo = lead.lo, hi = lead.hi;
  for (int k = 0; k < lead.extra; ++k) {
    auto b = i < s.size() ? static_cast<uint8_t>(s[i]) : uint8_t{0};
    if (i >= s.size() || b < lo || b > hi) break;
    cp = (cp << 6) | (b & 0x3F);
    lo = 0x80;
    hi = 0xBF;
    ++i;
    if (k + 1 == lead.extra) return true;
  }
  if (lead.extra == 0) return true;
  cp = 0xFFFD;  // a byte no character starts with, or a cut-off character
  return false;
}

TextEncoding PracticeEncoding(std::string_view data) {
  if (data.starts_with("\xFF\xFE")) return TextEncoding::kUtf16Le;
  if (data.starts_with("\xFE\xFF")) return TextEncoding::kUtf16Be;
  // UTF-16 without its mark: no text in code page 862 or UTF-8 holds a NUL, and
  // UTF-16 text has one in every ASCII character (spaces and line ends in a
  // Hebrew text), on one side of each pair.
  constexpr std::size_t kSample = 4096;
  std::string_view sample = data.substr(0, std::min(data.size(), kSample) & ~std::size_t{1});
  std::size_t even = 0, odd = 0;
  for (std::size_t i = 0; i < sample.size(); ++i)
    if (sample[i] == '\0') ++(i % 2 == 0 ? even : odd);
  const std::size_t units = sample.size() / 2;
  if ((even == 0) != (odd == 0) && (even + odd) * 8 >= units)
    return odd > 0 ? TextEncoding::kUtf16Le : TextEncoding::kUtf16Be;
  std::string_view text = data.substr(0, data.find('\x1A'));
  std::size_t valid = 0, invalid = 0;
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp;
    if (!NextUtf8(text, i, cp))
      ++invalid;
    else if (cp >= 0x80)
      ++valid;
  }
  return valid > invalid ? TextEncoding::kUtf8 : TextEncoding::kCp862;
}

std::string Utf16ToUtf8(std::string_view bytes, bool big_endian) {
  std::string out;
  out.reserve(bytes.size() * 3 / 2);
  auto unit = [&](std::size_t k) -> char32_t {
    auto a = static_cast<unsigned char>(bytes[k]), b = static_cast<unsigned char>(bytes[k + 1]);
    return big_endian ? (a << 8 | b) : (b << 8 | a);
  };
  std::size_t k = 0;
  for (; k + 1 < bytes.size(); k += 2) {
    char32_t u = unit(k);
    if (u >= 0xD800 && u <= 0xDBFF && k + 3 < bytes.size()) {
      char32_t low = unit(k + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        k += 2;
        continue;
      }
    }
    AppendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? char32_t{0xFFFD} : u);
  }
  if (k < bytes.size()) AppendUtf8(out, 0xFFFD);
  return out;
}

bool DroppedFromPractice(char32_t cp) {
  // Hebrew points and cantillation: the nonspacing marks of the Hebrew block.
  if ((cp >= 0x0591 && cp <= 0x05BD) || cp == 0x05BF || cp == 0x05C1 || cp == 0x05C2 ||
      cp == 0x05C4 || cp == 0x05C5 || cp == 0x05C7)
    return true;
  return cp == 0x061C ||                    // Arabic letter mark
         (cp >= 0x200B && cp <= 0x200F) ||  // zero-width characters, LRM, RLM
         (cp >= 0x202A && cp <= 0x202E) ||  // LRE RLE PDF LRO RLO
         (cp >= 0x2060 && cp <= 0x2064) ||  // word joiner and invisible operators
         (cp >= 0x2066 && cp <= 0x2069) ||  // LRI RLI FSI PDI
         (cp >= 0xFE00 && cp <= 0xFE0F) ||  // variation selectors
         cp == 0xFEFF;                      // byte-order mark
}

std::string PracticeLineToCp862(std::string_view utf8_line, std::size_t n, ParagraphDirection dir) {
  // The directional controls stay for the reordering, which needs them, and are
  // left out after it; they count as no character of the line.
  std::u32string logical;
  std::size_t shown = 0;
  for (std::size_t i = 0; i < utf8_line.size() && shown < n;) {
    char32_t cp;
    NextUtf8(utf8_line, i, cp);
    bool dropped = DroppedFromPractice(cp);
    if (dropped && !((cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) ||
                     cp == 0x200E || cp == 0x200F || cp == 0x061C))
      continue;
    logical.push_back(cp);
    if (!dropped) ++shown;
  }
  std::string out;
  for (char32_t cp : LogicalToVisual(logical, dir)) {
    if (DroppedFromPractice(cp)) continue;
    int b = UnicodeToCp862(cp);
    out += static_cast<char>(b < 0 ? kUnmappedText : b);
  }
  return out;
}

}  // namespace dk
