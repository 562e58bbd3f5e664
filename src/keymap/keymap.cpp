/*
 * Turns a key press, given as a HID usage and modifier bits, into the character or extended code a
 * PC gives, and browser key names into usages. Translate tries the key groups in turn: navigation,
 * function keys, keypad, Enter, Escape, Backspace and Tab, and last the typing area, whose
 * characters come from a table built at compile time. Alt and Ctrl in the typing area have helpers
 * of their own. UsageFromCode works apart from this; its result can go straight into Translate,
 * where its 0 for an unknown name yields no key.
 */
#include "keymap/keymap.hpp"

#include <array>

#include "machine/pc_keys.hpp"

namespace dk::keymap {

namespace {

// The PC's scan codes, those of every front end.
namespace pc = dk::scan;

// A key of the typing area: its US characters without and with Shift, and its
// PC scan code (for the Alt codes).
struct TypingKey {
  // 0 marks a usage that is not in the typing area; Translate rejects it on that value.
  char plain = 0;
  char shifted = 0;
  uint8_t scan = 0;
};

// Builds the table indexed by HID usage. Entries that are not set here stay zero, so Enter, Tab,
// the keypad and the like are absent and have to be handled before the table is consulted.
constexpr std::array<TypingKey, 256> MakeTypingKeys() {
  std::array<TypingKey, 256> t{};
  for (int i = 0; i < 26; ++i) {
    const char c = static_cast<char>('a' + i);
    t[hid::kA + i] = {c, static_cast<char>('A' + i), pc::OfLetter(c)};
  }
  constexpr char kDigitShift[10] = {'!', '@', '#', '$', '%', '^', '&', '*', '(', ')'};
  for (int i = 0; i < 10; ++i) {  // usages 1..9, 0; scan codes 2..11
    // i = 0 gives usage 30 with '1', '!' and scan code 2; i = 9 gives usage 39 with '0', ')' and
    // scan code 11, since 0 follows 9 in both numberings.
    t[hid::k1 + i] = {static_cast<char>(i == 9 ? '0' : '1' + i), kDigitShift[i],
                      static_cast<uint8_t>(2 + i)};
  }
  t[hid::kMinus] = {'-', '_', 12};
  t[hid::kEquals] = {'=', '+', 13};
  t[hid::kLeftBracket] = {'[', '{', 26};
  t[hid::kRightBracket] = {']', '}', 27};
  t[hid::kBackslash] = {'\\', '|', 43};
  t[hid::kNonUsHash] = {'\\', '|', 43};  // the same key's place on ISO keyboards
  t[hid::kSemicolon] = {';', ':', 39};
  t[hid::kApostrophe] = {'\'', '"', 40};
  t[hid::kGrave] = {'`', '~', 41};
  t[hid::kComma] = {',', '<', 51};
  t[hid::kPeriod] = {'.', '>', 52};
  t[hid::kSlash] = {'/', '?', 53};
  t[hid::kNonUsBackslash] = {'\\', '|', 86};  // the 102nd key, left of Z
  t[hid::kSpace] = {' ', ' ', 57};
  return t;
}

constexpr std::array<TypingKey, 256> kTyping = MakeTypingKeys();

// The scan code of a navigation key (the grey block and the arrows), or 0.
constexpr uint8_t NavigationScan(uint16_t usage) {
  switch (usage) {
    case hid::kInsert:
      return pc::kIns;
    case hid::kHome:
      return pc::kHome;
    case hid::kPageUp:
      return pc::kPgUp;
    case hid::kDelete:
      return pc::kDel;
    case hid::kEnd:
      return pc::kEnd;
    case hid::kPageDown:
      return pc::kPgDn;
    case hid::kRight:
      return pc::kRight;
    case hid::kLeft:
      return pc::kLeft;
    case hid::kDown:
      return pc::kDown;
    case hid::kUp:
      return pc::kUp;
    default:
      // No navigation key has the code 0, so the caller can use the result as a yes or no as well.
      return 0;
  }
}

// Keypad 1..9, 0, "." with Num Lock off: End Down PgDn Left (none) Right Home Up PgUp Ins Del.
constexpr uint8_t kKeypadScan[11] = {pc::kEnd,  pc::kDown,  pc::kPgDn, pc::kLeft,
                                     0,         pc::kRight, pc::kHome, pc::kUp,
                                     pc::kPgUp, pc::kIns,   pc::kDel};
// Same order as kKeypadScan and the usages 89 to 99, so one index serves both arrays.
constexpr char kKeypadChar[11] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '.'};

// Takes only usages from kKpDivide to kKpPeriod: whatever the switch does not catch is used as an
// array index without a further check. The four operator keys ignore the modifiers.
PcKey Keypad(uint16_t usage, uint8_t mods) {
  switch (usage) {
    case hid::kKpDivide:
      return PcKey::Char('/');
    case hid::kKpMultiply:
      return PcKey::Char('*');
    case hid::kKpMinus:
      return PcKey::Char('-');
    case hid::kKpPlus:
      return PcKey::Char('+');
    case hid::kKpEnter:
      return PcKey::Char((mods & kCtrl) ? 10 : 13);
    default:
      break;
  }
  const int i = usage - hid::kKp1;  // 0..10: keypad 1..9, 0, "."
  // Shift turns Num Lock around while it is held, as on a PC.
  const bool digits = ((mods & kNumLock) != 0) != ((mods & kShift) != 0);
  // Ctrl forces the navigation meaning even with Num Lock on: Ctrl with keypad 7 gives the code of
  // Home, not '7'.
  if (digits && !(mods & kCtrl)) return PcKey::Char(static_cast<uint8_t>(kKeypadChar[i]));
  // Keypad 5 (i = 4) has no navigation meaning and gives nothing.
  if (kKeypadScan[i] == 0) return {};
  return PcKey::Extended(kKeypadScan[i]);
}

// Ctrl with a key of the typing area, as the PC's keyboard routine gives it.
PcKey CtrlTyping(uint16_t usage) {
  // Usages 4 to 29 become control codes 1 to 26: Ctrl-A is 4 - 3 = 1, Ctrl-Z is 29 - 3 = 26.
  if (usage >= hid::kA && usage <= hid::kZ) return PcKey::Char(static_cast<uint8_t>(usage - 3));
  switch (usage) {
    case hid::kLeftBracket:
      return PcKey::Char(27);
    case hid::kBackslash:
    case hid::kNonUsHash:
    case hid::kNonUsBackslash:
      return PcKey::Char(28);
    case hid::kRightBracket:
      return PcKey::Char(29);
    case hid::k1 + 5:  // 6
      return PcKey::Char(30);
    case hid::kMinus:
      return PcKey::Char(31);
    // Sent as an extended code because a lone 0 byte would read as the start of one.
    case hid::k1 + 1:  // 2
      return PcKey::Extended(pc::kCtrlAt);
    case hid::kSpace:
      return PcKey::Char(' ');
    default:
      return {};
  }
}

// Letters give their own scan code, while the digit row has a separate run of codes: 1 gives kAlt1
// and 0, nine usages later, kAlt1 + 9. Space and the punctuation other than minus and equals give
// nothing with Alt.
PcKey AltTyping(uint16_t usage) {
  if (usage >= hid::kA && usage <= hid::kZ) return PcKey::Extended(kTyping[usage].scan);
  if (usage >= hid::k1 && usage <= hid::k0) {
    return PcKey::Extended(static_cast<uint8_t>(pc::kAlt1 + (usage - hid::k1)));
  }
  if (usage == hid::kMinus) return PcKey::Extended(pc::kAltMinus);
  if (usage == hid::kEquals) return PcKey::Extended(pc::kAltEquals);
  return {};
}

}  // namespace

// The extended form is built from a character list, so its leading 0 counts as a byte and the
// string has length 2; a C string would end there.
std::string PcKey::Bytes() const {
  switch (kind) {
    case Kind::kChar:
      return std::string(1, static_cast<char>(ch));
    case Kind::kExtended:
      return std::string{'\0', static_cast<char>(scan)};
    default:
      return {};
  }
}

PcKey Translate(uint16_t usage, uint8_t mods) {
  const bool shift = mods & kShift, ctrl = mods & kCtrl, alt = mods & kAlt;
  // Ctrl and Alt together silence every key, so the code below meets at most one of them.
  if (ctrl && alt) return {};

  // Keys without a character give the same code with Shift, Ctrl or Alt.
  if (uint8_t s = NavigationScan(usage)) return PcKey::Extended(s);
  if (usage >= hid::kF1 && usage <= hid::kF12) {
    const int n = usage - hid::kF1;  // 0..11
    if (alt)
      return PcKey::Extended(n < 10 ? pc::kAltF1 + n : (n == 10 ? pc::kAltF11 : pc::kAltF12));
    // The codes of F1 to F10 are consecutive, but F11 and F12 (n = 10 and 11) are picked by name
    // instead of being counted on from kF1.
    return PcKey::Extended(n < 10 ? pc::kF1 + n : (n == 10 ? pc::kF11 : pc::kF12));
  }
  if (usage >= hid::kKpDivide && usage <= hid::kKpPeriod) {
    if (alt) {
      // Alt keeps only the keypad's navigation codes.
      PcKey k = Keypad(usage, static_cast<uint8_t>(mods & ~(kNumLock | kShift)));
      // With Num Lock and Shift cleared, keypad 7 comes back as Home and is kept; the operators
      // and Enter come back as characters and are dropped.
      return k.kind == PcKey::Kind::kExtended ? k : PcKey{};
    }
    return Keypad(usage, mods);
  }

  // These keys have no entry in kTyping and would be lost at the table check below.
  switch (usage) {
    case hid::kEnter:
      if (alt) return {};
      return PcKey::Char(ctrl ? 10 : 13);
    case hid::kEscape:
      if (alt) return {};
      return PcKey::Char(27);
    case hid::kBackspace:
      if (alt) return {};
      return PcKey::Char(ctrl ? 127 : 8);
    case hid::kTab:
      if (alt || ctrl) return {};
      return shift ? PcKey::Extended(pc::kShiftTab) : PcKey::Char(9);
    default:
      break;
  }

  // The size test has to come first: a usage has 16 bits and the table 256 entries.
  if (usage >= kTyping.size() || kTyping[usage].plain == 0) return {};
  if (alt) return AltTyping(usage);
  if (ctrl) return CtrlTyping(usage);
  const TypingKey& k = kTyping[usage];
  bool upper = shift;
  // Caps Lock reverses Shift for letters only: with both on, A gives 'a', while Caps Lock alone
  // leaves 1 as '1'.
  if (usage >= hid::kA && usage <= hid::kZ && (mods & kCapsLock)) upper = !upper;
  return PcKey::Char(static_cast<uint8_t>(upper ? k.shifted : k.plain));
}

namespace {

struct CodeName {
  std::string_view code;
  uint16_t usage;
};

// Names matched exactly, for keys whose usage UsageFromCode does not compute. MetaLeft and OSLeft,
// like their right-hand twins, are two names for one key.
constexpr CodeName kNamedCodes[] = {
    {"Enter", hid::kEnter},
    {"Escape", hid::kEscape},
    {"Backspace", hid::kBackspace},
    {"Tab", hid::kTab},
    {"Space", hid::kSpace},
    {"Minus", hid::kMinus},
    {"Equal", hid::kEquals},
    {"BracketLeft", hid::kLeftBracket},
    {"BracketRight", hid::kRightBracket},
    {"Backslash", hid::kBackslash},
    {"Semicolon", hid::kSemicolon},
    {"Quote", hid::kApostrophe},
    {"Backquote", hid::kGrave},
    {"Comma", hid::kComma},
    {"Period", hid::kPeriod},
    {"Slash", hid::kSlash},
    {"CapsLock", hid::kCapsLock},
    {"PrintScreen", hid::kPrintScreen},
    {"ScrollLock", hid::kScrollLock},
    {"Pause", hid::kPause},
    {"Insert", hid::kInsert},
    {"Home", hid::kHome},
    {"PageUp", hid::kPageUp},
    {"Delete", hid::kDelete},
    {"End", hid::kEnd},
    {"PageDown", hid::kPageDown},
    {"ArrowRight", hid::kRight},
    {"ArrowLeft", hid::kLeft},
    {"ArrowDown", hid::kDown},
    {"ArrowUp", hid::kUp},
    {"NumLock", hid::kNumLock},
    {"NumpadDivide", hid::kKpDivide},
    {"NumpadMultiply", hid::kKpMultiply},
    {"NumpadSubtract", hid::kKpMinus},
    {"NumpadAdd", hid::kKpPlus},
    {"NumpadEnter", hid::kKpEnter},
    {"NumpadDecimal", hid::kKpPeriod},
    {"IntlBackslash", hid::kNonUsBackslash},
    {"ContextMenu", hid::kApplication},
    {"NumpadEqual", hid::kKpEquals},
    {"ControlLeft", hid::kLeftCtrl},
    {"ShiftLeft", hid::kLeftShift},
    {"AltLeft", hid::kLeftAlt},
    {"MetaLeft", hid::kLeftGui},
    {"OSLeft", hid::kLeftGui},
    {"ControlRight", hid::kRightCtrl},
    {"ShiftRight", hid::kRightShift},
    {"AltRight", hid::kRightAlt},
    {"MetaRight", hid::kRightGui},
    {"OSRight", hid::kRightGui},
};

// The number n in "<prefix>n" when code is that with min <= n <= max, else -1.
int Numbered(std::string_view code, std::string_view prefix, int min, int max) {
  if (!code.starts_with(prefix) || code.size() == prefix.size()) return -1;
  std::string_view digits = code.substr(prefix.size());
  // Keeps one spelling for each number: "F1" and "F12" pass, "F01" and "F123" do not. The limit of
  // two digits also keeps n below 100.
  if (digits.size() > 2 || (digits.size() == 2 && digits[0] == '0')) return -1;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n >= min && n <= max ? n : -1;
}

}  // namespace

// The length tests make the patterns exact, so that a longer name such as "NumpadAdd" falls
// through to the table.
uint16_t UsageFromCode(std::string_view code) {
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return static_cast<uint16_t>(hid::kA + (code[3] - 'A'));
  }
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
    // 0 is treated apart because its usage follows that of 9: "Digit1" gives 30, "Digit9" 38 and
    // "Digit0" 39.
    return code[5] == '0' ? hid::k0 : static_cast<uint16_t>(hid::k1 + (code[5] - '1'));
  }
  if (code.size() == 7 && code.starts_with("Numpad") && code[6] >= '0' && code[6] <= '9') {
    return code[6] == '0' ? hid::kKp0 : static_cast<uint16_t>(hid::kKp1 + (code[6] - '1'));
  }
  if (int n = Numbered(code, "F", 1, 12); n > 0) return static_cast<uint16_t>(hid::kF1 + n - 1);
  for (const CodeName& c : kNamedCodes) {
    if (c.code == code) return c.usage;
  }
  return 0;
}

}  // namespace dk::keymap
