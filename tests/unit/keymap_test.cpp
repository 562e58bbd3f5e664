// The PC key table of the window and the browser: physical keys (USB HID usages,
// SDL's scan code numbers) with modifiers to what a PC with a US keyboard gives,
// and browser KeyboardEvent.code names to those usages.
#include <gtest/gtest.h>

#include <string>

#include "keymap/keymap.hpp"

namespace dk {
namespace {

using namespace keymap;  // NOLINT: the table reads better with bare names

// Yields the two bytes a program reads for a key without a character: a zero, then the scan code.
// The braces build the string from a list of chars, so the leading zero is kept; building it from
// a C string would stop there and give an empty one. The cast is needed because braces refuse
// narrowing, and codes above 127, such as 133, keep their bit pattern in a signed char.
std::string Ext(uint8_t scan) { return std::string{'\0', static_cast<char>(scan)}; }
std::string Ch(char c) { return std::string(1, c); }

struct Case {
  uint16_t usage;
  uint8_t mods;
  // Rows with a plain literal convert from const char*, which ends at the first zero byte. A
  // sequence starting with zero therefore has to come from Ext or from a string built with an
  // explicit length.
  std::string bytes;  // what the program reads; "" for nothing
};

// Uses EXPECT, so one wrong row does not hide the rows after it. A failure is reported at the line
// in this helper and not at the table row, so the usage and modifiers in the message are what
// identify the row. The modifiers are widened to int because a uint8_t would print as a character.
void ExpectTable(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(Translate(c.usage, c.mods).Bytes(), c.bytes)
        << "usage " << c.usage << " mods " << int{c.mods};
  }
}

// Shift and Caps Lock cancel each other on letters. Letter usages run in alphabetical order, so a
// letter's offset from kA is its distance from 'a': 16 for q, 12 for m.
TEST(KeymapTest, LettersWithShiftAndCapsLock) {
  ExpectTable({
      {hid::kA, 0, "a"},
      {hid::kZ, 0, "z"},
      {hid::kA + 16, 0, "q"},  // Q
      {hid::kA, kShift, "A"},
      {hid::kA, kCapsLock, "A"},
      {hid::kA, kShift | kCapsLock, "a"},
      {hid::kA + 12, kNumLock, "m"},  // Num Lock leaves letters alone
  });
  // Covers all 26 letters and compares whole PcKey values instead of their bytes, so the result
  // must equal what PcKey::Char makes. At kZ the sum is 'a' + 25, which is 'z'.
  for (uint16_t u = hid::kA; u <= hid::kZ; ++u) {
    EXPECT_EQ(Translate(u, 0), PcKey::Char(static_cast<uint8_t>('a' + u - hid::kA)));
    EXPECT_EQ(Translate(u, kShift), PcKey::Char(static_cast<uint8_t>('A' + u - hid::kA)));
  }
}

// Usages for 1 to 9 are consecutive, so k1 + 4 is the 5 key, while 0 has its own constant. Caps
// Lock neither shifts these keys nor undoes Shift, unlike on letters: period with both still gives
// ">".
TEST(KeymapTest, DigitsAndPunctuationIgnoreCapsLock) {
  ExpectTable({
      {hid::k1, 0, "1"},
      {hid::k0, 0, "0"},
      {hid::k1 + 4, 0, "5"},
      {hid::k1, kShift, "!"},
      {hid::k1 + 1, kShift, "@"},
      {hid::k1 + 5, kShift, "^"},
      {hid::k0, kShift, ")"},
      {hid::k1, kCapsLock, "1"},
      {hid::kSemicolon, 0, ";"},
      {hid::kSemicolon, kShift, ":"},
      {hid::kSemicolon, kCapsLock, ";"},
      {hid::kApostrophe, 0, "'"},
      {hid::kApostrophe, kShift, "\""},
      {hid::kComma, 0, ","},
      {hid::kComma, kShift, "<"},
      {hid::kPeriod, 0, "."},
      {hid::kPeriod, kShift | kCapsLock, ">"},
      {hid::kSlash, 0, "/"},
      {hid::kSlash, kShift, "?"},
      {hid::kGrave, 0, "`"},
      {hid::kGrave, kShift, "~"},
      {hid::kMinus, 0, "-"},
      {hid::kMinus, kShift, "_"},
      {hid::kEquals, 0, "="},
      {hid::kEquals, kShift, "+"},
      {hid::kLeftBracket, 0, "["},
      {hid::kRightBracket, kShift, "}"},
      {hid::kBackslash, 0, "\\"},
      {hid::kBackslash, kShift, "|"},
      {hid::kNonUsBackslash, 0, "\\"},
  });
}

TEST(KeymapTest, KeysWithoutACharacterGiveTheirScanCodes) {
  // The codes the terminal front end gives for the same keys.
  ExpectTable({
      {hid::kPageUp, 0, Ext(73)},
      {hid::kPageDown, 0, Ext(81)},
      {hid::kEnd, 0, Ext(79)},
      {hid::kHome, 0, Ext(71)},
      {hid::kUp, 0, Ext(72)},
      {hid::kDown, 0, Ext(80)},
      {hid::kLeft, 0, Ext(75)},
      {hid::kRight, 0, Ext(77)},
      {hid::kInsert, 0, Ext(82)},
      {hid::kDelete, 0, Ext(83)},
      {hid::kF1, 0, Ext(59)},
      {hid::kF1 + 9, 0, Ext(68)},  // F10
      {hid::kF1 + 10, 0, Ext(133)},
      {hid::kF12, 0, Ext(134)},
      // The values the course reads after a 0: PgUp "I" and PgDn "Q".
      {hid::kPageUp, 0, std::string("\0I", 2)},
      {hid::kPageDown, 0, std::string("\0Q", 2)},
      // Modifiers leave them as they are, as in the terminal; Num Lock too.
      {hid::kPageDown, kShift, Ext(81)},
      {hid::kPageDown, kCtrl, Ext(81)},
      {hid::kPageDown, kAlt, Ext(81)},
      {hid::kEnd, kNumLock | kCapsLock, Ext(79)},
      {hid::kF1 + 4, kShift, Ext(63)},
  });
}

// Digits appear when exactly one of Num Lock and Shift is on; with both or neither, the key
// navigates. Alt overrides this, so 3 with Alt and Num Lock gives 81 and not "3". Enter and the
// operators do not depend on Num Lock.
TEST(KeymapTest, KeypadFollowsNumLockAndShift) {
  ExpectTable({
      {hid::kKp1, kNumLock, "1"},
      {hid::kKp1 + 4, kNumLock, "5"},
      {hid::kKp0, kNumLock, "0"},
      {hid::kKpPeriod, kNumLock, "."},
      {hid::kKp1, 0, Ext(79)},                      // End
      {hid::kKp1 + 1, 0, Ext(80)},                  // Down
      {hid::kKp1 + 2, 0, Ext(81)},                  // PgDn
      {hid::kKp1 + 3, 0, Ext(75)},                  // Left
      {hid::kKp1 + 4, 0, ""},                       // 5: nothing
      {hid::kKp1 + 5, 0, Ext(77)},                  // Right
      {hid::kKp1 + 6, 0, Ext(71)},                  // Home
      {hid::kKp1 + 7, 0, Ext(72)},                  // Up
      {hid::kKp1 + 8, 0, Ext(73)},                  // PgUp
      {hid::kKp0, 0, Ext(82)},                      // Ins
      {hid::kKpPeriod, 0, Ext(83)},                 // Del
      {hid::kKp1 + 8, kNumLock | kShift, Ext(73)},  // Shift turns Num Lock around
      {hid::kKp1 + 8, kShift, "9"},
      {hid::kKpEnter, 0, "\r"},
      {hid::kKpEnter, kNumLock, "\r"},
      {hid::kKpPlus, 0, "+"},
      {hid::kKpMinus, kNumLock, "-"},
      {hid::kKpMultiply, 0, "*"},
      {hid::kKpDivide, 0, "/"},
      {hid::kKp1 + 2, kAlt | kNumLock, Ext(81)},  // Alt keeps the navigation code
      {hid::kKpPlus, kAlt, ""},
  });
}

// Ctrl turns Enter from carriage return into line feed, and Backspace from 8 into 127. Shift
// matters only for Tab here, which becomes an extended code.
TEST(KeymapTest, EnterEscBackspaceTabSpace) {
  ExpectTable({
      {hid::kEscape, 0, "\x1b"},
      {hid::kEscape, kShift, "\x1b"},
      {hid::kEnter, 0, "\r"},
      {hid::kEnter, kShift, "\r"},
      {hid::kEnter, kCtrl, "\n"},
      {hid::kBackspace, 0, "\b"},
      {hid::kBackspace, kCtrl, "\x7f"},
      {hid::kTab, 0, "\t"},
      {hid::kTab, kShift, Ext(15)},
      {hid::kSpace, 0, " "},
      {hid::kSpace, kShift, " "},
      {hid::kSpace, kCapsLock, " "},
  });
}

// The control code is the low five bits of the character: C is 0x43 and gives 3. Ctrl-6 and
// Ctrl-minus use the shifted characters ^ and _ without Shift being held. Ctrl-2 would give a bare
// zero, the same byte that opens an extended code, so it arrives as zero followed by 3. Adding Alt
// to Ctrl-C leaves nothing.
TEST(KeymapTest, CtrlGivesControlCodes) {
  ExpectTable({
      {hid::kA + 2, kCtrl, "\x03"},  // Ctrl-C
      {hid::kA + 2, kCtrl | kShift, "\x03"},
      {hid::kA + 2, kCtrl | kCapsLock, "\x03"},
      {hid::kA, kCtrl, "\x01"},
      {hid::kZ, kCtrl, "\x1a"},
      {hid::kLeftBracket, kCtrl, "\x1b"},
      {hid::kBackslash, kCtrl, "\x1c"},
      {hid::kRightBracket, kCtrl, "\x1d"},
      {hid::k1 + 5, kCtrl, "\x1e"},  // Ctrl-6
      {hid::kMinus, kCtrl, "\x1f"},
      {hid::k1 + 1, kCtrl, Ext(3)},  // Ctrl-2 is Ctrl-@
      {hid::k1, kCtrl, ""},
      {hid::kSemicolon, kCtrl, ""},
      {hid::kA + 2, kCtrl | kAlt, ""},
  });
}

// Digits 1 to 9 run from 120 to 128, then 0, minus and equals take 129 to 131. F1 to F10 run from
// 104 to 113, with F11 and F12 apart at 139 and 140. Shift and Caps Lock do not alter a letter's
// code.
TEST(KeymapTest, AltGivesThePcAltCodes) {
  ExpectTable({
      {hid::kA + 23, kAlt, Ext(45)},  // Alt+X
      {hid::kA + 16, kAlt, Ext(16)},  // Alt+Q
      {hid::kA, kAlt, Ext(30)},
      {hid::kA + 12, kAlt, Ext(50)},  // Alt+M
      {hid::kA + 23, kAlt | kShift, Ext(45)},
      {hid::kA + 23, kAlt | kCapsLock, Ext(45)},
      {hid::k1, kAlt, Ext(120)},
      {hid::k1 + 8, kAlt, Ext(128)},  // Alt+9
      {hid::k0, kAlt, Ext(129)},
      {hid::kMinus, kAlt, Ext(130)},
      {hid::kEquals, kAlt, Ext(131)},
      {hid::kF1, kAlt, Ext(104)},
      {hid::kF1 + 9, kAlt, Ext(113)},
      {hid::kF1 + 10, kAlt, Ext(139)},
      {hid::kF12, kAlt, Ext(140)},
      {hid::kSemicolon, kAlt, ""},
      {hid::kEnter, kAlt, ""},
      {hid::kTab, kAlt, ""},
  });
  // Every letter's Alt code is the scan code of its key on a PC.
  const std::string rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  // Scan codes follow key position, while usages follow the alphabet. Within a row they rise by
  // one from left to right, but each row needs its own start: p is 16 + 9 = 25, yet a is 30. For
  // x, the second key of the third row, 44 + 1 = 45.
  const int first_scan[] = {16, 30, 44};
  for (int r = 0; r < 3; ++r)
    for (size_t k = 0; k < rows[r].size(); ++k)
      EXPECT_EQ(Translate(static_cast<uint16_t>(hid::kA + (rows[r][k] - 'a')), kAlt),
                PcKey::Extended(static_cast<uint8_t>(first_scan[r] + k)))
          << rows[r][k];
}

TEST(KeymapTest, ModifiersLocksAndUnknownKeysGiveNothing) {
  // The bare numbers are spelled uint16_t because every element of a braced list in a range-for
  // must have the same type. 1000 does not fit in a byte, so cutting usages to eight bits would
  // look up 232 instead.
  for (uint16_t u :
       {hid::kLeftShift, hid::kRightShift, hid::kLeftCtrl, hid::kRightAlt, hid::kLeftGui,
        hid::kCapsLock, hid::kNumLock, hid::kScrollLock, hid::kPrintScreen, hid::kPause,
        hid::kApplication, uint16_t{0}, uint16_t{200}, uint16_t{1000}}) {
    EXPECT_TRUE(Translate(u, 0).None()) << u;
    EXPECT_TRUE(Translate(u, kShift | kNumLock).None()) << u;
  }
}

// Names must match whole and in exact case; anything else returns 0. Since Translate gives nothing
// for usage 0, an unknown code can be passed straight on without a check in between.
TEST(KeymapTest, BrowserCodesNameTheirUsages) {
  const struct {
    const char* code;
    uint16_t usage;
  } cases[] = {
      {"KeyA", hid::kA},
      {"KeyZ", hid::kZ},
      {"KeyX", hid::kA + 23},
      {"Digit1", hid::k1},
      {"Digit9", hid::k1 + 8},
      {"Digit0", hid::k0},
      {"Numpad0", hid::kKp0},
      {"Numpad1", hid::kKp1},
      {"Numpad5", hid::kKp1 + 4},
      {"Numpad9", hid::kKp1 + 8},
      {"NumpadDecimal", hid::kKpPeriod},
      {"NumpadEnter", hid::kKpEnter},
      {"NumpadAdd", hid::kKpPlus},
      {"F1", hid::kF1},
      {"F10", hid::kF1 + 9},
      {"F12", hid::kF12},
      {"PageDown", hid::kPageDown},
      {"PageUp", hid::kPageUp},
      {"End", hid::kEnd},
      {"Home", hid::kHome},
      {"ArrowUp", hid::kUp},
      {"ArrowLeft", hid::kLeft},
      {"Escape", hid::kEscape},
      {"Enter", hid::kEnter},
      {"Backspace", hid::kBackspace},
      {"Tab", hid::kTab},
      {"Space", hid::kSpace},
      {"Semicolon", hid::kSemicolon},
      {"Quote", hid::kApostrophe},
      {"Backquote", hid::kGrave},
      {"Backslash", hid::kBackslash},
      {"IntlBackslash", hid::kNonUsBackslash},
      {"Minus", hid::kMinus},
      {"Equal", hid::kEquals},
      {"BracketLeft", hid::kLeftBracket},
      {"ShiftLeft", hid::kLeftShift},
      {"AltRight", hid::kRightAlt},
      {"NumLock", hid::kNumLock},
      // Not codes of this table.
      {"", 0},
      {"Key", 0},
      {"Keya", 0},
      {"KeyAA", 0},
      {"Digit", 0},
      {"Digit10", 0},
      {"F0", 0},
      {"F13", 0},
      {"F01", 0},
      {"Numpad", 0},
      {"pagedown", 0},
      {"Unidentified", 0},
  };
  // The quotes in the message keep the empty code visible when its row fails.
  for (const auto& c : cases) EXPECT_EQ(UsageFromCode(c.code), c.usage) << '"' << c.code << '"';
  // The code of a key and its usage give the same PC key.
  EXPECT_EQ(Translate(UsageFromCode("KeyX"), kAlt).Bytes(), Ext(45));
  // Numpad3 becomes kKp1 + 2, which without Num Lock is PgDn, hence 81.
  EXPECT_EQ(Translate(UsageFromCode("Numpad3"), 0).Bytes(), Ext(81));
  EXPECT_EQ(Translate(UsageFromCode("Semicolon"), kShift).Bytes(), Ch(':'));
}

}  // namespace
}  // namespace dk
