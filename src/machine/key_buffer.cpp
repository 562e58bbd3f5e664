// The PC keyboard buffer: a ring of 15 keys.
#include "machine/key_buffer.hpp"

namespace dk {

bool KeyBuffer::Push(Key k) {
  if (count_ == kCapacity) return false;
  ring_[static_cast<std::size_t>((head_ + count_) % kCapacity)] = k;
  ++count_;
  return true;
}

int KeyBuffer::Add(std::string_view keys, int64_t now_ms) {
  int dropped = 0, arrived = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    Key k;
    k.ch = static_cast<uint8_t>(keys[i]);
    if (k.ch == 0 && i + 1 < keys.size()) k.scan = static_cast<uint8_t>(keys[++i]);
    ++arrived;
    if (k.ch == 27 && (flooded_ || count_ == kCapacity)) {
      // Esc after a paste or into a full buffer: the keys still waiting go, and
      // Esc acts next.
      count_ = 0;
      flooded_ = false;
    }
    if (!Push(k)) {
      ++dropped;
      flooded_ = true;
    }
  }
  if (arrived > kBurstKeys) flooded_ = true;
  if (dropped > 0) beep_until_ms_ = now_ms + kBeepMs;
  return dropped;
}

uint8_t KeyBuffer::Take() {
  if (scan_ >= 0) {
    auto s = static_cast<uint8_t>(scan_);
    scan_ = -1;
    return s;
  }
  if (count_ == 0) return 0;
  Key k = ring_[static_cast<std::size_t>(head_)];
  head_ = (head_ + 1) % kCapacity;
  if (--count_ == 0) flooded_ = false;
  if (k.ch == 0) scan_ = k.scan;
  return k.ch;
}

void KeyBuffer::Clear() {
  count_ = 0;
  head_ = 0;
  scan_ = -1;
  flooded_ = false;
}

}  // namespace dk
