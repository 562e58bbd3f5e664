#include "machine/keystrokes.hpp"

namespace dk {

std::string EncodeKeyStrokes(const std::vector<KeyStroke>& keys) {
  std::string out;
  out.reserve(keys.size() * kKeyStrokeBytes);
  for (const KeyStroke& k : keys) {
    out.push_back(static_cast<char>(k.expected_key));
    out.push_back(static_cast<char>(k.expected_char));
    out.push_back(static_cast<char>(k.typed_key));
    out.push_back(static_cast<char>(k.typed_char));
    out.push_back(static_cast<char>(k.right ? 1 : 0));
    out.push_back(static_cast<char>(k.ms & 0xFF));
    out.push_back(static_cast<char>(k.ms >> 8));
  }
  return out;
}

std::optional<std::vector<KeyStroke>> DecodeKeyStrokes(std::string_view bytes) {
  if (bytes.size() % kKeyStrokeBytes != 0) return std::nullopt;
  std::vector<KeyStroke> keys;
  keys.reserve(bytes.size() / kKeyStrokeBytes);
  for (size_t i = 0; i < bytes.size(); i += kKeyStrokeBytes) {
    auto b = [&](size_t n) { return static_cast<uint8_t>(bytes[i + n]); };
    if ((b(4) & ~1u) != 0) return std::nullopt;
    KeyStroke k;
    k.expected_key = b(0);
    k.expected_char = b(1);
    k.typed_key = b(2);
    k.typed_char = b(3);
    k.right = b(4) == 1;
    k.ms = static_cast<uint16_t>(b(5) | (b(6) << 8));
    keys.push_back(k);
  }
  return keys;
}

uint16_t ClampKeyMs(int64_t ms) {
  if (ms < 0) return 0;
  if (ms > 65535) return 65535;
  return static_cast<uint16_t>(ms);
}

}  // namespace dk
