// The shared variables of the course and the lesson record type. Every procedure
// of the course works on these globals, as the course itself is written; loop
// counters (I, J, X, N) are shared too and callers never keep values in them
// across a call.
#pragma once

#include <array>
#include <cstdint>

#include "console/files.hpp"
#include "console/pstring.hpp"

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
inline Integer PGNM = 0;     // page to run next; 382..414, anything else ends the run
inline Integer ENGHEB = 2;   // practice language: 1 English, 2 Hebrew (the course's own)
inline Integer WRFRM = 0;    // 1: the first page of a chapter draws the whole frame
inline PString<25> CPTNAME;  // chapter caption
inline Integer SC = 2, SL = 2, EC = 79, EL = 23;  // the rectangle the next prompt clears

// Lesson text.
inline TypedFile TXTFILE5;
inline TXT5 TXTREC5;
inline Integer TC = 14;  // colour of the next block of lesson text
inline Integer K = 0;

// Keys.
inline uint8_t CH = 0;     // last key value
inline uint8_t SWOUT = 0;  // escape latch

// Keyboard model and diagrams.
inline Integer LINE = 0, MAKAS = 0, X1 = 0, Y1 = 0, STRT = 0;
inline std::array<PString<1>, 52> LTRVEC{};   // [1..51]; [0] unused
inline std::array<PString<1>, 52> HLTRVEC{};  // [1..51]; [0] unused
inline Integer BGC = 0, TXC = 4;              // legend colours
inline Integer Y = 0;                         // top row of the hands

// Drill parameters.
inline PString<34> EXECNM;
inline Integer EXECNUM = 0, EXECLINE = 0, RNDNUM = 0;
inline PString<1> SIDE;

// Random key choice memory and drill working values.
inline Integer KB1 = -1, KB2 = -1, KB3 = -1;
inline Integer MAKASNUM = 0, XX = 0, BAD = 0;
inline double TOTAL = 0;
inline PString<3> PRTOTAL;
inline uint8_t LTR = 0;

// Sequence drill.
inline Integer IRN = 50, ISR = 1;
inline std::array<PString<42>, 31> VE{};  // [1..30]; [0] unused
inline std::array<PString<42>, 31> VH{};  // [1..30]; [0] unused
inline PString<41> EXECSTR;
inline PString<1> EXECLTR;
inline PString<1> STX1;
inline uint8_t CHC = 0, CHL = 0;
inline Integer NUM = 0, PTR = 0, MONET = 0, ZMAN = 0;
inline double TIME = 0;
inline Word H = 0, M = 0, S = 0, S1 = 0;  // GetTime's hour, minute, second, hundredths
inline Word C1 = 0, C2 = 0;

// Practice files.
inline TextFile SOURCEFILE;
inline PString<255> ST1, ST3;

// Timing base: idle key-wait passes per second.
inline double TMLOOP = 4700.0;

// Shared loop counters.
inline Integer I = 0, J = 0, X = 0, N = 0;

}  // namespace dk
