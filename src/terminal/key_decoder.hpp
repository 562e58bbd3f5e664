// Turns the bytes a terminal sends for key presses into PC key bytes: a
// character (code page 862), or 0 followed by the scan code for a key that has
// none. Pure: the bytes come in with the time they arrived, so a lone Esc is told
// from the start of an escape sequence by the silence after it.
//
// Decisions:
// - Esc, then silence of kEscTimeoutMs, is the Esc key (27). Esc followed within
//   that silence by a character that cannot continue a sequence is how terminals
//   send Alt with a key: it gives what a PC gives, 0 and the key's Alt scan code
//   (Alt+X 0,45; Alt+1..Alt+0 0,120..129; Alt+- and Alt+= 0,130 and 0,131; a
//   Hebrew letter as the key it is on), a space for Alt+Space and nothing for a
//   key whose Alt combination a PC does not give (Alt+[, Alt+;). Esc followed by
//   a control byte (Esc, Enter, Backspace) gives Esc and then that key.
// - An unfinished escape sequence followed by silence (Esc [ 1 ; cut off, say)
//   gives its bytes as keys: 27, '[', ... A sequence broken by a byte that cannot
//   belong to it does the same, and the breaking byte is decoded anew. Esc [ and
//   Esc O alone are Alt+[ (nothing) and Alt+O.
// - Complete sequences that are no key (mouse reports, focus events, reports,
//   keys with no PC scan code) are consumed whole and ignored; so is a cut-off
//   mouse report.
// - Modifiers (Shift, Ctrl, Alt in CSI 1;5A and the like) are ignored: a modified
//   key gives the plain key's scan code.
// - UTF-8: a character of code page 862 gives its byte (a Hebrew letter its key,
//   below), any other character kUnmappedKey; every invalid or cut-off piece of
//   UTF-8 gives one kUnmappedKey and the byte after it is decoded anew. Bytes
//   0x80-0x9A, which no UTF-8 character starts with, are Hebrew letters from a
//   terminal that sends code page 862, except right after a broken piece of
//   UTF-8, whose rest they are.
// - Keys by their place: a terminal sends what the desktop's keyboard layout makes
//   of a key, and the course wants the key. A Hebrew letter gives the character of
//   its key on a US keyboard, unshifted (ש is 'a', ת ',', ץ '.', ף ';'); shifted,
//   the Hebrew layout gives what a US keyboard gives. Its signs that stand on other
//   keys (/ on Q, ' on W, ; on the grave key, . on /, , on the apostrophe key, and
//   the mirrored ( ) [ ] { } < >) give their key's US character too, but only while
//   the layout is known to be Hebrew: from a Hebrew letter until the next
//   lower-case Latin letter (with Shift both layouts give capitals). Until the
//   first Hebrew letter signs are taken as they come.
// - Enter (13 or 10) gives 13, Backspace (127 or 8) gives 8; Ctrl-@ (byte 0) gives
//   0 and 3 as on a PC, so a lone 0 never reaches the key queue. Ctrl-C (3) raises
//   the interrupt flag instead of giving a key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "machine/pc_keys.hpp"

namespace dk::term {

// Silence after which an unfinished sequence (a lone Esc above all) is decided.
inline constexpr int64_t kEscTimeoutMs = 40;

class KeyDecoder {
 public:
  // Decodes bytes that arrived together at now_ms (milliseconds on any steady
  // clock) and appends the PC key bytes to `keys`. An unfinished sequence left
  // from earlier is decided first when the silence since its last byte reached
  // kEscTimeoutMs.
  void Feed(std::string_view bytes, int64_t now_ms, std::string& keys);
  // Nothing arrived up to now_ms: decides an unfinished sequence whose silence
  // reached kEscTimeoutMs.
  void Tick(int64_t now_ms, std::string& keys);
  // True while bytes of an unfinished sequence are held back.
  bool Pending() const { return state_ != State::kGround; }
  // When Tick must be called to decide what is held back; -1 when nothing is.
  int64_t DeadlineMs() const { return Pending() ? last_ms_ + kEscTimeoutMs : -1; }
  // True once Ctrl-C was seen; cleared by the call.
  bool TakeInterrupt() {
    bool i = interrupt_;
    interrupt_ = false;
    return i;
  }

 private:
  enum class State { kGround, kEsc, kCsi, kLinuxF, kSs3, kMouse, kSkip, kUtf8 };

  void Byte(uint8_t b, std::string& keys);
  void Ground(uint8_t b, std::string& keys);
  void Utf8(uint8_t b, std::string& keys);
  // A typed character (code page 862) as the US character of its key; notes what
  // it tells of the layout.
  uint8_t ByPlace(uint8_t c);
  // Gives up an unfinished sequence: its bytes become keys (see the decisions above).
  void Abandon(std::string& keys);
  void DispatchCsi(uint8_t final_byte, std::string& keys);
  void DispatchSs3(uint8_t final_byte, std::string& keys);
  void Reset() {
    state_ = State::kGround;
    seq_.clear();
  }

  State state_ = State::kGround;
  std::string seq_;  // bytes of the unfinished sequence, Esc included
  int64_t last_ms_ = 0;
  // UTF-8 in progress.
  char32_t cp_ = 0;
  int need_ = 0;
  uint8_t lo_ = 0x80, hi_ = 0xBF;  // allowed range of the next continuation byte
  int mouse_left_ = 0;
  bool interrupt_ = false;
  bool alt_ = false;     // the UTF-8 character in progress came right after an Esc
  bool hebrew_ = false;  // the keyboard's layout is known to be Hebrew
  bool broken_ = false;  // the last byte was part of a broken UTF-8 piece
};

}  // namespace dk::term
