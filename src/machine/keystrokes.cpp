/*
 * Packs judged keys into a byte string and unpacks them again. Both directions share one layout,
 * so a changed shift or mask on one side needs the same change on the other. Decoding is all or
 * nothing: one bad key also discards the good ones read before it.
 */
#include "machine/keystrokes.hpp"

namespace dk {

namespace {

// The milliseconds field's largest value, which says the milliseconds follow.
constexpr uint32_t kLongPause = 2047;

// A number above 63 would spill into the neighbouring bits.
uint32_t KeyNumber(uint8_t key) { return key <= kMaxKeyNumber ? key : kNoKey; }

}  // namespace

std::string EncodeKeyStrokes(const std::vector<KeyStroke>& keys) {
  std::string out;
  out.reserve(keys.size() * 5);
  for (const KeyStroke& k : keys) {
    const uint32_t ms = k.ms < kLongPause ? k.ms : kLongPause;
    // The milliseconds get the top 11 bits, so the whole fits in three bytes. Expected and typed
    // key 11, right, 300 ms give 0x2592CB, stored as CB 92 25.
    const uint32_t bits = KeyNumber(k.expected_key) | KeyNumber(k.typed_key) << 6 |
                          uint32_t{k.right} << 12 | ms << 13;
    out.push_back(static_cast<char>(k.expected_char));
    out.push_back(static_cast<char>(k.typed_char));
    out.push_back(static_cast<char>(bits & 0xFF));
    out.push_back(static_cast<char>(bits >> 8 & 0xFF));
    out.push_back(static_cast<char>(bits >> 16));
    if (ms == kLongPause) {
      out.push_back(static_cast<char>(k.ms & 0xFF));
      out.push_back(static_cast<char>(k.ms >> 8));
    }
  }
  return out;
}

bool DecodeKeyStrokes(std::string_view bytes, std::vector<KeyStroke>& out) {
  out.clear();
  out.reserve(bytes.size() / 5);
  auto byte = [&](std::size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])); };
  for (std::size_t i = 0; i < bytes.size();) {
    if (bytes.size() - i < 5) {
      out.clear();
      return false;
    }
    const uint32_t bits = byte(i + 2) | byte(i + 3) << 8 | byte(i + 4) << 16;
    KeyStroke k;
    k.expected_char = static_cast<uint8_t>(byte(i));
    k.typed_char = static_cast<uint8_t>(byte(i + 1));
    k.expected_key = static_cast<uint8_t>(bits & 0x3F);
    k.typed_key = static_cast<uint8_t>(bits >> 6 & 0x3F);
    k.right = (bits >> 12 & 1) != 0;
    uint32_t ms = bits >> 13;
    i += 5;
    if (ms == kLongPause) {
      // The length test must come first, as i already stands past the five bytes. The encoder
      // writes a pause under 2047 in the field itself, so one found here is refused.
      if (bytes.size() - i < 2 || (ms = byte(i) | byte(i + 1) << 8) < kLongPause) {
        out.clear();
        return false;
      }
      i += 2;
    }
    k.ms = static_cast<uint16_t>(ms);
    out.push_back(k);
  }
  return true;
}

std::optional<std::vector<KeyStroke>> DecodeKeyStrokes(std::string_view bytes) {
  std::vector<KeyStroke> keys;
  if (!DecodeKeyStrokes(bytes, keys)) return std::nullopt;
  return keys;
}

uint16_t ClampKeyMs(int64_t ms) {
  if (ms < 0) return 0;
  if (ms > 65535) return 65535;
  return static_cast<uint16_t>(ms);
}

}  // namespace dk
