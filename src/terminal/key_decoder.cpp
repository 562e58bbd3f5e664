// The key decoder: a small state machine over the bytes of xterm, VTE, tmux and
// screen, rxvt and the Linux console (CSI and SS3 sequences, keypad application
// mode, rxvt's shifted forms, the Linux console's Esc [ [ A for F1) and UTF-8.
#include "terminal/key_decoder.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "console/cp862.hpp"
#include "console/utf8.hpp"
#include "machine/layouts.hpp"

namespace dk::term {

namespace {

// Longest sequence kept; a longer one is skipped up to its final byte.
constexpr std::size_t kMaxSequence = 32;

void Extended(std::string& keys, uint8_t scan_code) {
  keys.push_back('\0');
  keys.push_back(static_cast<char>(scan_code));
}

bool IsParam(uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool IsIntermediate(uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool IsFinal(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// Scan code of the vt220-style CSI n ~ keys (and rxvt's n $, n ^, n @); 0 for none.
uint8_t TildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return scan::kHome;
    case 2:
      return scan::kIns;
    case 3:
      return scan::kDel;
    case 4:
    case 8:
      return scan::kEnd;
    case 5:
      return scan::kPgUp;
    case 6:
      return scan::kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<uint8_t>(scan::kF1 + n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<uint8_t>(scan::kF1 + 5 + n - 17);
    case 23:
      return scan::kF11;
    case 24:
      return scan::kF12;
    default:
      return 0;
  }
}

// Scan code of a cursor or function key named by its final letter (CSI or SS3).
uint8_t LetterKey(uint8_t f) {
  switch (f) {
    case 'A':
    case 'a':
      return scan::kUp;
    case 'B':
    case 'b':
      return scan::kDown;
    case 'C':
    case 'c':
      return scan::kRight;
    case 'D':
    case 'd':
      return scan::kLeft;
    case 'H':
      return scan::kHome;
    case 'F':
      return scan::kEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return static_cast<uint8_t>(scan::kF1 + (f - 'P'));
    default:
      return 0;
  }
}

// The scan code a PC gives for Alt with the key of letter or digit c; 0 for a
// key whose Alt combination gives nothing. Shift does not change it.
uint8_t AltScan(uint8_t c) {
  if (uint8_t letter = scan::OfLetter(static_cast<char>(c)); letter != 0) return letter;
  return scan::AltOfDigitRow(static_cast<char>(c));
}

constexpr uint8_t kFirstHebrew = 0x80, kLastHebrew = 0x9A;  // code page 862's letters

constexpr uint8_t Lower(char c) {
  return static_cast<uint8_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

// Of each Hebrew letter (by its code page 862 byte), the character of its key on
// a US keyboard, unshifted: ש is on A and gives 'a', ת on the comma key.
constexpr std::array<uint8_t, kLastHebrew - kFirstHebrew + 1> kKeyOfLetter = [] {
  std::array<uint8_t, kLastHebrew - kFirstHebrew + 1> t{};
  for (std::size_t k = 0; k < kHebrewLetters.size(); ++k) {
    const auto h = static_cast<uint8_t>(kHebrewLetters[k]);
    if (h >= kFirstHebrew && h <= kLastHebrew) t[h - kFirstHebrew] = Lower(kEnglishLetters[k]);
  }
  return t;
}();
static_assert(std::find(kKeyOfLetter.begin(), kKeyOfLetter.end(), 0) == kKeyOfLetter.end(),
              "every Hebrew letter is on a key");

// The signs the Hebrew layout puts on other keys than a US keyboard, as the US
// character of the key they are on (0: a sign in its US place): those on letter
// keys and on the grave and apostrophe keys, from the keyboard's table, and the
// brackets, which the Hebrew layout mirrors: its ( is on the key of ), its [ on
// that of ], and so on.
constexpr std::array<uint8_t, 128> kKeyOfSign = [] {
  std::array<uint8_t, 128> t{};
  for (std::size_t k = 0; k < kHebrewLetters.size(); ++k) {
    const auto h = static_cast<uint8_t>(kHebrewLetters[k]);
    if (h < 0x80 && h != Lower(kEnglishLetters[k])) t[h] = Lower(kEnglishLetters[k]);
  }
  t[static_cast<uint8_t>(kHebrewGraveKey)] = static_cast<uint8_t>(kEnglishGraveKey);
  t[static_cast<uint8_t>(kHebrewQuoteKey)] = static_cast<uint8_t>(kEnglishQuoteKey);
  constexpr std::string_view kMirrored = "()[]{}<>";
  for (std::size_t k = 0; k < kMirrored.size(); k += 2) {
    t[static_cast<uint8_t>(kMirrored[k])] = static_cast<uint8_t>(kMirrored[k + 1]);
    t[static_cast<uint8_t>(kMirrored[k + 1])] = static_cast<uint8_t>(kMirrored[k]);
  }
  return t;
}();

}  // namespace

uint8_t KeyDecoder::ByPlace(uint8_t c) {
  if (c >= kFirstHebrew && c <= kLastHebrew) {
    hebrew_ = true;
    return kKeyOfLetter[c - kFirstHebrew];
  }
  if (c >= 'a' && c <= 'z') {
    hebrew_ = false;
  } else if (hebrew_ && c < 0x80 && kKeyOfSign[c] != 0) {
    return kKeyOfSign[c];
  }
  return c;
}

void KeyDecoder::Feed(std::string_view bytes, int64_t now_ms, std::string& keys) {
  if (bytes.empty()) return;
  Tick(now_ms, keys);
  for (char c : bytes) Byte(static_cast<uint8_t>(c), keys);
  last_ms_ = now_ms;
}

void KeyDecoder::Tick(int64_t now_ms, std::string& keys) {
  if (Pending() && now_ms - last_ms_ >= kEscTimeoutMs) Abandon(keys);
}

void KeyDecoder::Abandon(std::string& keys) {
  State s = state_;
  std::string seq = seq_;
  Reset();
  switch (s) {
    case State::kGround:
      break;
    case State::kUtf8:
      // After an Esc, a piece that is no character: the Esc was meant alone.
      if (alt_) keys.push_back(static_cast<char>(key::kEsc));
      alt_ = false;
      keys.push_back(static_cast<char>(kUnmappedKey));
      broken_ = true;
      break;
    case State::kMouse:
    case State::kSkip:
      break;  // dropped: no key was meant
    case State::kEsc:
    case State::kCsi:
    case State::kLinuxF:
    case State::kSs3:
      // Esc and [ or O and nothing more came together: Alt with that key (Alt+[
      // gives nothing on a PC).
      if (seq == "\x1bO") {
        Extended(keys, AltScan('O'));
        break;
      }
      if (seq == "\x1b[") break;
      // Esc and then printable ASCII bytes ([, O, digits, ;): each is its own key.
      keys.push_back(static_cast<char>(key::kEsc));
      for (std::size_t k = 1; k < seq.size(); ++k) Ground(static_cast<uint8_t>(seq[k]), keys);
      break;
  }
}

void KeyDecoder::Byte(uint8_t b, std::string& keys) {
  switch (state_) {
    case State::kGround:
      Ground(b, keys);
      return;

    case State::kUtf8:
      Utf8(b, keys);
      return;

    case State::kEsc:
      if (b == '[') {
        state_ = State::kCsi;
        seq_.push_back(static_cast<char>(b));
      } else if (b == 'O') {
        state_ = State::kSs3;
        seq_.push_back(static_cast<char>(b));
      } else if (b < 0x20 || b == 0x7F) {
        // Esc just before a control key (Esc twice, Esc and Enter): both keys.
        Reset();
        keys.push_back(static_cast<char>(key::kEsc));
        Ground(b, keys);
      } else if (b >= kFirstHebrew && b <= kLastHebrew) {
        // Alt with a Hebrew letter from a terminal that sends code page 862.
        Reset();
        if (uint8_t scan = AltScan(ByPlace(b)); scan != 0) Extended(keys, scan);
      } else if (b >= 0x80) {
        // Alt with a character beyond ASCII (a Hebrew letter): decided when it
        // is whole.
        Reset();
        Ground(b, keys);
        alt_ = state_ == State::kUtf8;
        if (!alt_) keys.insert(keys.size() - 1, 1, static_cast<char>(key::kEsc));
      } else {
        // Esc and a key within the silence: the terminal's form of Alt with the
        // key, which a PC gives as 0 and the key's Alt scan code. Alt+Space is a
        // space; Alt with a key that has no Alt code gives nothing.
        Reset();
        if (b == ' ') {
          keys.push_back(' ');
        } else if (uint8_t scan = AltScan(ByPlace(b)); scan != 0) {
          Extended(keys, scan);
        }
      }
      return;

    case State::kCsi:
      if (seq_.size() == 2 && b == '[') {
        state_ = State::kLinuxF;
        seq_.push_back(static_cast<char>(b));
      } else if (seq_.size() == 2 && b == 'M') {
        state_ = State::kMouse;  // X10 mouse report: three raw bytes follow
        mouse_left_ = 3;
      } else if (b == '$' && seq_.find_first_not_of("0123456789", 2) == std::string::npos) {
        DispatchCsi(b, keys);  // rxvt's shifted keys end in '$'
      } else if (IsFinal(b)) {
        DispatchCsi(b, keys);
      } else if (IsParam(b) || IsIntermediate(b)) {
        seq_.push_back(static_cast<char>(b));
        if (seq_.size() > kMaxSequence) {
          state_ = State::kSkip;
          seq_.clear();
        }
      } else {
        Abandon(keys);
        Byte(b, keys);
      }
      return;

    case State::kLinuxF:
      if (IsFinal(b)) {
        if (b >= 'A' && b <= 'E') Extended(keys, static_cast<uint8_t>(scan::kF1 + (b - 'A')));
        Reset();
      } else {
        Abandon(keys);
        Byte(b, keys);
      }
      return;

    case State::kSs3:
      if (IsFinal(b)) {
        DispatchSs3(b, keys);
      } else if (IsParam(b)) {
        seq_.push_back(static_cast<char>(b));
        if (seq_.size() > kMaxSequence) {
          state_ = State::kSkip;
          seq_.clear();
        }
      } else {
        Abandon(keys);
        Byte(b, keys);
      }
      return;

    case State::kMouse:
      // Its bytes are all 32 or more: a control byte means the report was cut off.
      if (b < 0x20) {
        Reset();
        Byte(b, keys);
      } else if (--mouse_left_ == 0) {
        Reset();
      }
      return;

    case State::kSkip:
      if (IsFinal(b)) {
        Reset();
      } else if (!IsParam(b) && !IsIntermediate(b)) {
        Reset();
        Byte(b, keys);
      }
      return;
  }
}

void KeyDecoder::Ground(uint8_t b, std::string& keys) {
  if (b < 0x80 || b > 0xBF) broken_ = false;
  if (b < 0x80) {
    switch (b) {
      case key::kEsc:
        state_ = State::kEsc;
        seq_.assign(1, static_cast<char>(key::kEsc));
        return;
      case 3:
        interrupt_ = true;
        return;
      case 0:
        Extended(keys, scan::kCtrlAt);
        return;
      case 10:
      case 13:
        keys.push_back(13);
        return;
      case 8:
      case 127:
        keys.push_back(8);
        return;
      default:
        keys.push_back(static_cast<char>(ByPlace(b)));
        return;
    }
  }
  // A Hebrew letter from a terminal that sends code page 862: no UTF-8 character
  // starts with these bytes. Right after a broken UTF-8 piece they are its rest.
  if (b <= kLastHebrew && !broken_) {
    keys.push_back(static_cast<char>(ByPlace(b)));
    return;
  }
  // The first byte of a UTF-8 character, with the range its next byte must be in.
  const Utf8Lead lead = Utf8LeadOf(b);
  if (lead.extra <= 0) {
    keys.push_back(static_cast<char>(kUnmappedKey));  // a byte no character starts with
    broken_ = true;
    return;
  }
  need_ = lead.extra;
  cp_ = lead.bits;
  lo_ = lead.lo;
  hi_ = lead.hi;
  state_ = State::kUtf8;
  seq_.clear();
}

void KeyDecoder::Utf8(uint8_t b, std::string& keys) {
  if (b < lo_ || b > hi_) {
    Abandon(keys);  // one kUnmappedKey for the cut-off character
    Byte(b, keys);
    return;
  }
  cp_ = (cp_ << 6) | (b & 0x3F);
  lo_ = 0x80;
  hi_ = 0xBF;
  if (--need_ > 0) return;
  Reset();
  if (alt_) {
    alt_ = false;
    const int pc = UnicodeToCp862(cp_);
    if (pc >= kFirstHebrew && pc <= kLastHebrew)
      if (uint8_t scan = AltScan(ByPlace(static_cast<uint8_t>(pc))); scan != 0)
        Extended(keys, scan);
    return;
  }
  // A character whose PC glyph sits at a control position (a pasted arrow "←" is
  // the glyph of Esc) is no control key: it matches nothing, like one outside the
  // code page.
  int pc = UnicodeToCp862(cp_);
  bool control = pc >= 0 && (pc < 0x20 || pc == 0x7F);
  keys.push_back(
      static_cast<char>(pc < 0 || control ? kUnmappedKey : ByPlace(static_cast<uint8_t>(pc))));
}

void KeyDecoder::DispatchCsi(uint8_t f, std::string& keys) {
  // seq_ is Esc [ then parameters and intermediates.
  std::string_view params(seq_);
  params.remove_prefix(2);
  Reset();
  if (!params.empty() &&
      (params[0] == '<' || params[0] == '>' || params[0] == '?' || params[0] == '='))
    return;        // mouse reports and terminal replies carry a private marker
  int first = -1;  // the first parameter, -1 when absent
  for (char c : params) {
    if (c < '0' || c > '9') break;
    first = (first < 0 ? 0 : first * 10) + (c - '0');
    if (first > 9999) break;
  }
  uint8_t code = 0;
  if (f == '~' || f == '$' || f == '^' || f == '@') {
    code = TildeKey(first);
  } else if (f == 'Z') {
    code = scan::kShiftTab;
  } else if (f >= 'P' && f <= 'S') {
    // F1-F4 with modifiers (CSI 1;2P); a cursor position report (CSI row;col R)
    // has another first number and is no key.
    if (first <= 1) code = LetterKey(f);
  } else {
    code = LetterKey(f);
  }
  if (code != 0) Extended(keys, code);
}

void KeyDecoder::DispatchSs3(uint8_t f, std::string& keys) {
  Reset();
  // The keypad in application mode: digits and operators as their characters.
  if (f >= 'p' && f <= 'y') {
    keys.push_back(static_cast<char>('0' + (f - 'p')));
    return;
  }
  switch (f) {
    case 'M':
      keys.push_back(13);
      return;
    case 'j':
      keys.push_back('*');
      return;
    case 'k':
      keys.push_back('+');
      return;
    case 'l':
      keys.push_back(',');
      return;
    case 'm':
      keys.push_back('-');
      return;
    case 'n':
      keys.push_back('.');
      return;
    case 'o':
      keys.push_back('/');
      return;
    case 'X':
      keys.push_back('=');
      return;
    default:
      break;
  }
  uint8_t code = LetterKey(f);
  if (code != 0) Extended(keys, code);
}

}  // namespace dk::term
