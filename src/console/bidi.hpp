// Logical-order Unicode text to the course's screen form: code page 862 bytes in
// visual (left-to-right screen) order, through the Unicode bidirectional algorithm.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/cp862.hpp"

namespace dk {

enum class ParagraphDirection { kLeftToRight, kRightToLeft };

// Reorders one line of UTF-8 text (no line ends) into visual order, mirroring
// brackets, and converts it to code page 862; characters the code page cannot
// hold become `unmapped`.
std::string LogicalUtf8ToVisualCp862(std::string_view utf8_line, ParagraphDirection dir,
                                     uint8_t unmapped = kUnmappedText);

// Reorders one line of code points (no line ends) into visual order, mirroring
// brackets.
std::u32string LogicalToVisual(std::u32string_view logical, ParagraphDirection dir);

// True when the bytes are valid UTF-8 and hold at least one character beyond ASCII.
bool IsUtf8BeyondAscii(std::string_view bytes);

}  // namespace dk
