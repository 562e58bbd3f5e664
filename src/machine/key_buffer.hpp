// The keyboard buffer of a PC, for every front end: 15 keys typed ahead, a key
// that does not fit dropped with a short high beep. Pure: keys come in with the
// time they arrived, and the buffer says which tone the speaker should give.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace dk {

class KeyBuffer {
 public:
  // Keys held; an extended key (0 and its scan code) counts once.
  static constexpr int kCapacity = 15;
  // The beep at a key that does not fit: high, short, and not the error tone.
  static constexpr int kBeepHz = 2000;
  static constexpr int kBeepMs = 30;
  // More keys than this arriving at once are a paste (or keys held while the
  // program was busy), not typing.
  static constexpr int kBurstKeys = 3;

  // Adds the PC key bytes that arrived together at now_ms (milliseconds on any
  // steady clock): characters, and 0 followed by a scan code for extended keys.
  // A key that does not fit is dropped and starts (or prolongs) the beep. Once
  // keys were dropped or came as a paste, the keys waiting are what is left of
  // it: an Esc then takes the place of all of them, so that it acts at once (as
  // does an Esc that finds the buffer full).
  // Returns the number of keys dropped.
  int Add(std::string_view keys, int64_t now_ms);

  // True when no byte is waiting (neither a key nor the scan code of an extended
  // key whose 0 was taken).
  bool Empty() const { return count_ == 0 && scan_ < 0; }
  // The next byte: a character, or 0 and on the next call the scan code, as a
  // PC's ReadKey gives them. Only when not Empty().
  uint8_t Take();
  // The keys held (a scan code whose 0 was taken is no longer in the buffer).
  int Keys() const { return count_; }
  void Clear();

  // The tone the speaker should give at now_ms when the program asks for
  // program_hz (0: silence): the beep while it lasts, else the program's tone.
  int ToneHz(int64_t now_ms, int program_hz) const {
    return now_ms < beep_until_ms_ ? kBeepHz : program_hz;
  }
  // When the beep ends; -1 when none was started.
  int64_t BeepUntilMs() const { return beep_until_ms_; }

 private:
  struct Key {
    uint8_t ch = 0, scan = 0;
  };
  bool Push(Key k);

  std::array<Key, kCapacity> ring_{};
  int head_ = 0, count_ = 0;
  int scan_ = -1;         // the scan code still to give after a 0, or -1
  bool flooded_ = false;  // the keys waiting are the rest of a paste
  int64_t beep_until_ms_ = -1;
};

}  // namespace dk
