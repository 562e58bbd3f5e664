// Bidirectional reordering with fribidi.
#include "console/bidi.hpp"

#include <fribidi.h>

#include <vector>

#include "console/utf8.hpp"

namespace dk {

std::string LogicalUtf8ToVisualCp862(std::string_view utf8_line, ParagraphDirection dir,
                                     uint8_t unmapped) {
  std::vector<FriBidiChar> logical;
  logical.reserve(utf8_line.size());
  for (std::size_t i = 0; i < utf8_line.size();) logical.push_back(DecodeUtf8(utf8_line, i));
  if (logical.empty()) return {};
  std::vector<FriBidiChar> visual(logical.size());
  FriBidiParType base = dir == ParagraphDirection::kRightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
  if (!fribidi_log2vis(logical.data(), static_cast<FriBidiStrIndex>(logical.size()), &base,
                       visual.data(), nullptr, nullptr, nullptr)) {
    visual = logical;
  }
  std::string out;
  out.reserve(visual.size());
  for (FriBidiChar cp : visual) {
    int b = UnicodeToCp862(cp);
    out += static_cast<char>(b < 0 ? unmapped : b);
  }
  return out;
}

bool IsUtf8BeyondAscii(std::string_view bytes) {
  bool beyond = false;
  char32_t cp = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    if (!DecodeUtf8Char(bytes, i, cp)) return false;
    beyond = beyond || cp >= 0x80;
  }
  return beyond;
}

}  // namespace dk
