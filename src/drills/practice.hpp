// Text practice's files: the practice file a typed digit names, read into the
// practice lines of the course language.
#pragma once

namespace dk {

// With the digit typed in ST1 ('0' for 10): ST3 := its number ("1" to "10"), ST1 :=
// the file's name (fl<number>.eng or .heb by ENGHEB), and the file's lines read
// into VE or VH (IRN the last). False, with the reason shown on row 18 and the
// pending file error cleared, when the file cannot be opened or read or has no
// line to type.
bool LoadPracticeFile();

}  // namespace dk
