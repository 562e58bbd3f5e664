// Any bytes as terminal input to the key decoder, with arrival times taken from
// the input so that the Esc timeout is hit, just missed and just passed.
//
// The input is a series of steps. Each step starts with a control byte: its low
// three bits choose the silence before the step (0, 1, 5, 39, 40, 41 or 200 ms,
// or 7: no bytes, only a poll after (control >> 3) * 3 ms), its high five bits
// the number of bytes that follow and arrive together (0 to 31).
//
// Three decoders read the same steps: one fed each step whole, one fed it in two
// pieces at the same moment and polled at every millisecond of the silences (as
// the terminal's wait loop polls), and copies that are left to time out. Checked:
// - both decoders give the same keys, step by step;
// - every 0 is followed, in the same output, by one of the PC scan codes;
// - a Ctrl-C byte, and only that, raises the interrupt;
// - the output stays within two key bytes per input byte;
// - what is held back is at most one sequence (33 bytes), is decided once its
//   silence is over, and a key typed after it always comes out.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "terminal/key_decoder.hpp"

namespace {

using dk::term::kEscTimeoutMs;
using dk::term::KeyDecoder;

// The longest sequence the decoder keeps, Esc included (beyond it, it skips).
constexpr std::size_t kMaxHeld = 33;

void CheckKeys(std::string_view keys) {
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (keys[k] != '\0') continue;
    if (k + 1 >= keys.size()) std::abort();  // a 0 without its scan code
    if (!dk::scan::IsKnown(static_cast<uint8_t>(keys[k + 1]))) std::abort();
    ++k;
  }
}

// A copy of d left alone until its deadline: what it held comes out as at most
// one sequence's worth of keys, nothing stays held, and a following letter is
// the last key.
void CheckHeldBack(const KeyDecoder& d, int64_t now_ms) {
  if (!d.Pending()) {
    if (d.DeadlineMs() != -1) std::abort();
    return;
  }
  int64_t deadline = d.DeadlineMs();
  if (deadline < now_ms || deadline > now_ms + kEscTimeoutMs) std::abort();
  KeyDecoder copy = d;
  std::string keys;
  copy.Tick(deadline - 1, keys);
  if (!keys.empty() || !copy.Pending()) std::abort();  // decided too early
  copy.Tick(deadline, keys);
  if (copy.Pending() || keys.size() > kMaxHeld) std::abort();
  CheckKeys(keys);
  copy.Feed("z", deadline + 1000, keys);
  if (keys.empty() || keys.back() != 'z') std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static constexpr int kSilenceMs[] = {0, 1, 5, 39, 40, 41, 200};
  KeyDecoder whole, split;
  std::string whole_keys, split_keys;
  int64_t now = 0;
  std::size_t bytes_in = 0;
  std::size_t pos = 0;
  while (pos < size) {
    uint8_t control = data[pos++];
    int kind = control & 7;
    std::size_t len = control >> 3;
    if (kind == 7) {
      int64_t until = now + static_cast<int64_t>(len) * 3;
      for (int64_t t = now + 1; t <= until; ++t) split.Tick(t, split_keys);
      now = until;
      std::string keys;
      whole.Tick(now, keys);
      CheckKeys(keys);
      whole_keys += keys;
    } else {
      len = std::min(len, size - pos);
      std::string_view chunk(reinterpret_cast<const char*>(data + pos), len);
      pos += len;
      int64_t until = now + kSilenceMs[kind];
      for (int64_t t = now + 1; t <= until; ++t) split.Tick(t, split_keys);
      now = until;

      std::string keys;
      whole.Feed(chunk, now, keys);
      if (chunk.empty()) whole.Tick(now, keys);  // no bytes: a poll, as in the wait loop
      CheckKeys(keys);
      whole_keys += keys;
      bool interrupted = whole.TakeInterrupt();
      if (interrupted != (chunk.find('\x03') != std::string_view::npos)) std::abort();

      std::size_t cut = chunk.empty() ? 0 : (static_cast<uint8_t>(chunk[0]) % (len + 1));
      split.Feed(chunk.substr(0, cut), now, split_keys);
      split.Feed(chunk.substr(cut), now, split_keys);
      if (split.TakeInterrupt() != interrupted) std::abort();
      bytes_in += len;
    }
    if (whole_keys != split_keys) std::abort();
    if (whole.Pending() != split.Pending()) std::abort();
    if (whole_keys.size() > 2 * bytes_in) std::abort();
    CheckHeldBack(whole, now);
  }
  return 0;
}
