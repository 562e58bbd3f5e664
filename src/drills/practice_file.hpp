// Reading a practice text file into the practice lines of the course language.
#pragma once

#include <cstddef>

namespace dk {

// The bytes of a practice file that are read: 30 lines need far fewer, and the
// rest of a huge file is never read or held.
inline constexpr std::size_t kPracticeFileBytes = 64 * 1024;

// Reads SOURCEFILE, opened by Reset, into VE (ENGHEB = 1) or VH: each line's first
// 42 characters, at most 30 lines; IRN := the number of lines read (at least 1).
// Closes the file. A file in UTF-8 (mostly valid UTF-8 beyond ASCII, damaged or
// not) or in UTF-16 (with its byte-order mark) is converted line by line from
// logical order to code page 862 in visual order, invisible marks and Hebrew
// points left out (cut to 42 characters in reading order first); see
// practice_text.hpp. Lines end at CR, CR LF, or, in UTF-8 and UTF-16 files and
// in files without any CR, at a lone LF.
void ReadPracticeLines();

}  // namespace dk
