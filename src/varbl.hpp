// The shared variables of the course and the lesson record type. Every procedure
// of the course works on these globals, as the course itself is written; loop
// counters (I, J, X, N) are shared too and callers never keep values in them
// across a call. Their starting values are given in one place, ResetVARBL.
#pragma once

#include <array>
#include <cstdint>

#include "console/pstring.hpp"
#include "machine/files.hpp"

namespace dk {

using Integer = int16_t;  // 16-bit signed, as in the course
using Word = uint16_t;    // 16-bit unsigned

// One record of BT.DAT: 75 bytes, LN (16-bit little-endian row), then String[72].
struct TXT5 {
  static constexpr std::size_t kSize = 75;
  Integer LN = 0;
  PString<72> TX;
  // Decodes a record; a length byte above 72 keeps the 72 characters there are.
  static TXT5 FromBytes(const uint8_t* b) {
    TXT5 r;
    r.LN = static_cast<Integer>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
    uint8_t len = b[2] > 72 ? 72 : b[2];
    r.TX.Assign(std::string_view(reinterpret_cast<const char*>(b + 3), len));
    return r;
  }
};

// Navigation and chapters.
inline Integer PGNM;            // page to run next; 382..414, anything else ends the run
inline Integer ENGHEB;          // practice language: 1 English, 2 Hebrew (the course's own)
inline Integer WRFRM;           // 1: the first page of a chapter draws the whole frame
inline PString<25> CPTNAME;     // chapter caption, in the frame's top line
inline Integer SC, SL, EC, EL;  // the rectangle (columns SC..EC, rows SL..EL) a prompt clears

// Lesson text.
inline TypedFile TXTFILE5;  // BT.DAT, open for the whole run
inline TXT5 TXTREC5;        // the lesson record last read
inline Integer TC;          // colour of the next block of lesson text
inline Integer K;           // last record of the next block of lesson text (J is the first)

// Keys.
inline uint8_t CH;     // last key value: the character, or the scan code of a key without one
inline uint8_t SWOUT;  // escape latch: 1 once Esc was the first byte of a key read

// Keyboard model and diagrams.
inline Integer LINE;    // keyboard row of the key in hand: 1 digits .. 4 lower letters, 5 space
inline Integer MAKAS;   // place of the key in hand in its row, 1..10
inline Integer X1, Y1;  // bottom-left corner of the key box last located
inline Integer STRT;    // start offset of the keyboard picture's first row
inline std::array<PString<1>, 52> LTRVEC;   // English legend of each key [1..51]; [0] unused
inline std::array<PString<1>, 52> HLTRVEC;  // Hebrew legend of each key [1..51]; [0] unused
inline Integer BGC, TXC;                    // background and text colour of the legends
inline Integer Y;                           // top row of the hands picture

// Drill parameters, set by the drill pages.
inline PString<34> EXECNM;  // the drill's title
inline Integer EXECNUM;     // drill kind (level of a key-location drill, kind of a sequence drill)
inline Integer EXECLINE;    // keyboard row of a one-row drill
inline Integer RNDNUM;      // range of the random key choice RNDKB
inline PString<1> SIDE;     // "R" right hand, "L" left hand

// Random key choice memory and drill working values.
inline Integer KB1, KB2, KB3;  // the last three draws of RNDKB, -1 before any
inline Integer MAKASNUM;       // legend index of the key in hand
inline Integer XX;             // key-location: the target's legend index; sequence: characters left
inline Integer BAD;            // wrong keys in the series or exercise
inline double TOTAL;           // success percentage of the series or exercise
inline PString<3> PRTOTAL;     // TOTAL as text, right-aligned in three characters
inline uint8_t LTR;            // key-location: the pressed key in upper case

// Sequence drill.
inline Integer IRN, ISR;                // exercises in the drill; the next practice line
inline std::array<PString<42>, 31> VE;  // English practice lines [1..30]; [0] unused
inline std::array<PString<42>, 31> VH;  // Hebrew practice lines [1..30]; [0] unused
inline PString<41> EXECSTR;             // the sequence of the current exercise
inline PString<1> EXECLTR;              // the character being appended to the sequence
inline PString<1> STX1;                 // English: the character to type
inline uint8_t CHC;                     // English: the character to type, in upper case
inline uint8_t CHL;                     // Hebrew: the typed key translated to the Hebrew layout
inline Integer NUM;                     // length of the sequence
inline Integer PTR;                     // column of the pointer under the character to type
inline Integer MONET;     // wrong keys in a row on the current character (four give it up)
inline Integer ZMAN;      // the exercise's time in seconds
inline double TIME;       // idle passes of the key wait; then that count over TMLOOP
inline Word H, M, S, S1;  // GetTime's hour, minute, second, hundredths
inline Word C1, C2;       // 60 x minute + second at the start and at the end of an exercise

// Practice files.
inline TextFile SOURCEFILE;  // the practice file, open while it is read
inline PString<255> ST1;     // the digit typed at the practice-file prompt
inline PString<255> ST3;     // the practice file's name

// Timing base: idle key-wait passes per second, set by the calibration CHKTIME.
inline double TMLOOP;

// Shared loop counters.
inline Integer I, J, X, N;

// ResetVARBL: every shared variable to its value at the start of the program. The
// files are closed first.
inline void ResetVARBL() {
  PGNM = 0;
  ENGHEB = 2;
  WRFRM = 0;
  CPTNAME = "";
  SC = 2, SL = 2, EC = 79, EL = 23;
  Close(TXTFILE5);
  TXTFILE5 = TypedFile{};
  TXTREC5 = TXT5{};
  TC = 14;
  K = 0;
  CH = 0;
  SWOUT = 0;
  LINE = MAKAS = X1 = Y1 = STRT = 0;
  for (auto& v : LTRVEC) v = "";
  for (auto& v : HLTRVEC) v = "";
  BGC = 0, TXC = 4;
  Y = 0;
  EXECNM = "";
  EXECNUM = EXECLINE = RNDNUM = 0;
  SIDE = "";
  KB1 = KB2 = KB3 = -1;
  MAKASNUM = XX = BAD = 0;
  TOTAL = 0;
  PRTOTAL = "";
  LTR = 0;
  IRN = 50, ISR = 1;
  for (auto& v : VE) v = "";
  for (auto& v : VH) v = "";
  EXECSTR = "", EXECLTR = "", STX1 = "";
  CHC = CHL = 0;
  NUM = PTR = MONET = ZMAN = 0;
  TIME = 0;
  H = M = S = S1 = 0;
  C1 = C2 = 0;
  Close(SOURCEFILE);
  SOURCEFILE = TextFile{};
  ST1 = "", ST3 = "";
  TMLOOP = 4700.0;
  I = J = X = N = 0;
}

}  // namespace dk
