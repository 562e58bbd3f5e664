// The keyboard picture, drawn in layers on absolute screen positions (the window
// is the whole screen): key outlines, legends, finger zones with their names, and
// the frame line that closes the picture off. Later layers draw over earlier ones;
// a key is highlighted by redrawing its outline in another colour, which leaves
// the legend inside untouched.
#include "keyboard/diagram.hpp"
#include "course/pascal.hpp"

#include <string_view>

#include "console/cp862.hpp"
#include "course/helpers.hpp"
#include "keyboard/model.hpp"
#include "machine/crt.hpp"
#include "varbl.hpp"

namespace dk {

namespace {

// Single-line box pieces of code page 862.
constexpr char kTopLeft = '\xDA';
constexpr char kTopRight = '\xBF';
constexpr char kBottomLeft = '\xC0';
constexpr char kBottomRight = '\xD9';
constexpr char kHorizontal = '\xC4';
constexpr char kVertical = '\xB3';
// Double-line frame pieces.
constexpr char kFrameHorizontal = '\xCD';
constexpr char kFrameVertical = '\xBA';
constexpr char kFrameCorner = '\xBC';

constexpr std::string_view kBoxTop = "\xDA\xC4\xC4\xC4\xBF";
constexpr std::string_view kBoxBottom = "\xC0\xC4\xC4\xC4\xD9";

// Finger names, as they stand on the screen.
constexpr std::string_view kLittle = "תרז"_cp;
constexpr std::string_view kRing = "הצימק"_cp;
constexpr std::string_view kMiddle = "המא"_cp;
constexpr std::string_view kIndex = "עבצא"_cp;
constexpr std::string_view kThumbs = "םילדוגא"_cp;
static_assert(kLittle.size() == 3 && kRing.size() == 5 && kMiddle.size() == 3);
static_assert(kIndex.size() == 4 && kThumbs.size() == 7);

// The letter legends of rows 2 to 4 in the legend colours: the legend of key m
// (1..10) of row `line` stands at column 5m + 2 line - 1 of row 3 line + 3.
void DoLetters(std::string_view letters) {
  TextBackground(BGC);
  TextColor(TXC);
  for (int line = 2; line <= 4; ++line) {
    for (int m = 1; m <= 10; ++m)
      WriteAt(5 * m + 2 * line - 1, 3 * line + 3, letters[(line - 2) * 10 + m - 1]);
  }
}

// GOMAKAS for the key at place `m` of the row in LINE.
void Highlight(int m) {
  MAKAS = static_cast<Integer>(m);
  GOMAKAS();
}

}  // namespace

void DOMAKAS() {
  WriteAt(X1, Y1, kBoxBottom);
  WriteAt(X1, Y1 - 1, kVertical);
  WriteAt(X1 + 4, Y1 - 1, kVertical);
  WriteAt(X1, Y1 - 2, kBoxTop);
}

void SPCMKS() {
  // Counted loops here stop on their last value, which they leave in the counter.
  ForTo(X, 13, 57, [] {
    WriteAt(X, 17, kHorizontal);
    WriteAt(X, 18, kHorizontal);
  });
  WriteAt(13, 17, kTopLeft);
  WriteAt(13, 18, kBottomLeft);
  WriteAt(57, 17, kTopRight);
  WriteAt(57, 18, kBottomRight);
}

void KEYBOARD() {
  STRT = -1;
  Y1 = 4;
  X1 = STRT;
  ForTo(J, 1, 4, [] {
    Inc(Y1, 3);
    ForTo(I, 0, 9, [] {
      Inc(X1, 5);
      DOMAKAS();
    });
    X1 = static_cast<Integer>(2 * J + STRT);
  });
  SPCMKS();
}

void GOMAKAS() {
  switch (LINE) {
    case 1:
      Y1 = 7;
      break;
    case 2:
      Y1 = 10;
      break;
    case 3:
      Y1 = 13;
      break;
    case 4:
      Y1 = 16;
      break;
    default:
      break;  // any other row keeps the Y1 of the box drawn before
  }
  X1 = static_cast<Integer>(5 * MAKAS + 2 * LINE - 3);
  if (LINE == 5) {
    SPCMKS();
  } else {
    DOMAKAS();
  }
}

void DONUMBERS() {
  TextBackground(BGC);
  TextColor(TXC);
  X = 6;
  N = 49;  // '1'
  while (X < 50) {
    WriteAt(X, 6, static_cast<char>(N));
    Inc(N);
    Inc(X, 5);
  }
  GotoXY(51, 6);
  WriteInt(0);
  WHITE();
}

void DOENGLETERS() { DoLetters(kEnglishLetters); }

void DOHEBLETERS() { DoLetters(kHebrewLetters); }

void BORDER() {
  // Little-finger keys: red boxes and red names.
  RED();
  ForTo(LINE, 1, 4, [] {
    Highlight(1);
    Highlight(10);
  });
  WriteAt(6, 4, kLittle);
  WriteAt(51, 4, kLittle);
  // Ring finger: boxes as drawn, yellow names.
  YELOW();
  WriteAt(10, 4, kRing);
  WriteAt(45, 4, kRing);
  // Middle-finger keys: red boxes and red names.
  RED();
  ForTo(LINE, 1, 4, [] {
    Highlight(3);
    Highlight(8);
  });
  WriteAt(16, 4, kMiddle);
  WriteAt(41, 4, kMiddle);
  // Index finger: boxes as drawn, yellow names.
  YELOW();
  WriteAt(22, 4, kIndex);
  WriteAt(32, 4, kIndex);
  // The thumbs' name in red on the space bar's top edge.
  RED();
  WriteAt(31, 17, kThumbs);
}

void MISG19X60() {
  WHITE();
  ForTo(I, 2, 60, [] { WriteAt(I, 19, kFrameHorizontal); });
  ForTo(I, 4, 19, [] { WriteAt(60, I, kFrameVertical); });
  WriteAt(60, 19, kFrameCorner);
  NORCLR();
}

}  // namespace dk
