// Strict UTF-8 decoding.
#include "console/utf8.hpp"

namespace dk {

bool DecodeUtf8Char(std::string_view s, std::size_t& i, char32_t& cp) {
  if (i >= s.size()) return false;
  const Utf8Lead lead = Utf8LeadOf(static_cast<uint8_t>(s[i]));
  // The check above keeps i below s.size(), so this subtraction cannot wrap; the lead byte and its
  // continuation bytes must all fit.
  if (lead.extra < 0 || s.size() - i <= static_cast<std::size_t>(lead.extra)) return false;
  char32_t got = lead.bits;
  uint8_t lo = lead.lo, hi = lead.hi;
  for (int k = 1; k <= lead.extra; ++k) {
    const auto b = static_cast<uint8_t>(s[i + k]);
    if (b < lo || b > hi) return false;
    // Six bits per byte: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    got = (got << 6) | (b & 0x3Fu);
    lo = 0x80;
    hi = 0xBF;
  }
  cp = got;
  i += static_cast<std::size_t>(lead.extra) + 1;
  return true;
}

bool DecodeUtf8Strict(std::string_view s, std::u32string& out) {
  out.clear();
  char32_t cp = 0;
  for (std::size_t i = 0; i < s.size();) {
    // On failure out keeps the characters decoded before the bad bytes.
    if (!DecodeUtf8Char(s, i, cp)) return false;
    out += cp;
  }
  return true;
}

}  // namespace dk
