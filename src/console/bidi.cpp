// Bidirectional reordering with fribidi.
#include "console/bidi.hpp"

#include <fribidi.h>

#include <vector>

#include "console/utf8.hpp"

namespace dk {

std::u32string LogicalToVisual(std::u32string_view logical, ParagraphDirection dir) {
  if (logical.empty()) return {};
  std::vector<FriBidiChar> in(logical.begin(), logical.end());
  std::vector<FriBidiChar> visual(in.size());
  FriBidiParType base = dir == ParagraphDirection::kRightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
  // On failure fribidi returns zero, and the line then stays in logical order instead of being
  // lost.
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
  // Reordering comes before conversion because the algorithm works from Unicode character
  // properties. A malformed sequence was decoded to U+FFFD, which the code page lacks, so it ends
  // as unmapped.
  for (char32_t cp : LogicalToVisual(logical, dir)) {
    int b = UnicodeToCp862(cp);
    out += static_cast<char>(b < 0 ? unmapped : b);
  }
  return out;
}

bool IsUtf8BeyondAscii(std::string_view bytes) {
  bool beyond = false;
  char32_t cp = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    // One bad sequence anywhere makes the answer false, so the scan goes on after the first
    // character beyond ASCII.
    if (!DecodeUtf8Char(bytes, i, cp)) return false;
    beyond = beyond || cp >= 0x80;
  }
  return beyond;
}

}  // namespace dk
