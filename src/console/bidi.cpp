// Bidirectional reordering with fribidi.
#include "console/bidi.hpp"

#include <fribidi.h>

#include <vector>

namespace dk {

std::u32string LogicalToVisual(std::u32string_view logical, ParagraphDirection dir) {
  if (logical.empty()) return {};
  std::vector<FriBidiChar> in(logical.begin(), logical.end());
  std::vector<FriBidiChar> visual(in.size());
  FriBidiParType base = dir == ParagraphDirection::kRightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
  if (!fribidi_log2vis(in.data(), static_cast<FriBidiStrIndex>(in.size()), &base, visual.data(),
                       nullptr, nullptr, nullptr)) {
    visual = in;
  }
  return std::u32string(visual.begin(), visual.end());
}

std::string LogicalUtf8ToVisualCp862(std::string_view utf8_line, ParagraphDirection dir,
                                     uint8_t unmapped) {
  std::u32string logical;
  logical.reserve(utf8_line.size());
  for (std::size_t i = 0; i < utf8_line.size();) logical.push_back(DecodeUtf8(utf8_line, i));
  std::string out;
  out.reserve(logical.size());
  for (char32_t cp : LogicalToVisual(logical, dir)) {
    int b = UnicodeToCp862(cp);
    out += static_cast<char>(b < 0 ? unmapped : b);
  }
  return out;
}

bool IsUtf8BeyondAscii(std::string_view bytes) {
  bool beyond = false;
  for (std::size_t i = 0; i < bytes.size();) {
    auto b0 = static_cast<unsigned char>(bytes[i]);
    if (b0 < 0x80) {
      ++i;
      continue;
    }
    int extra = (b0 & 0xE0) == 0xC0 ? 1 : (b0 & 0xF0) == 0xE0 ? 2 : (b0 & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || (extra == 1 && b0 < 0xC2) || b0 > 0xF4) return false;
    if (i + static_cast<std::size_t>(extra) >= bytes.size()) return false;
    char32_t cp = b0 & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      auto b = static_cast<unsigned char>(bytes[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    beyond = true;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return beyond;
}

}  // namespace dk
