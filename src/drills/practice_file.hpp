// Reading a practice text file into the practice lines of the course language.
#pragma once

namespace dk {

// Reads SOURCEFILE, opened by Reset, into VE (ENGHEB = 1) or VH: each line's first
// 42 characters, at most 30 lines; IRN := the number of lines read (at least 1).
// Closes the file. A file in UTF-8 beyond ASCII is converted line by line from
// logical order to code page 862 in visual order (cut to 42 characters in
// reading order first). Lines end at CR, CR LF, or, in UTF-8 files and in files
// without any CR, at a lone LF.
void ReadPracticeLines();

}  // namespace dk
