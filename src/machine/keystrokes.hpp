// One judged key of a drill, and the compact form a series' or exercise's keys
// are kept in: seven bytes a key, so a year of daily practice (some three million
// keys) stays near 20 MB. The encoding is pure so that the results database, the
// report and the browser's store read and write the same bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dk {

// Key numbers are the legend indexes of the keyboard model: 1 to 40 for the four
// rows of ten, kSpaceKey for the space bar (whichever index a drill used for it),
// 46 the grave-accent key, 50 the apostrophe key, kNoKey for a key outside the model.
inline constexpr uint8_t kNoKey = 0;
inline constexpr uint8_t kSpaceKey = 41;

struct KeyStroke {
  uint8_t expected_key = kNoKey;  // the key the expected character sits on
  uint8_t expected_char = 0;      // the expected character (code page 862)
  uint8_t typed_key = kNoKey;     // the key pressed
  uint8_t typed_char = 0;         // its character as the drill read it (code page 862)
  bool right = false;             // judged right
  // Milliseconds since the previous judged key of the exercise (or since the
  // legend or sequence was shown, for the first); capped at 65535.
  uint16_t ms = 0;
  bool operator==(const KeyStroke&) const = default;
};

inline constexpr size_t kKeyStrokeBytes = 7;

// The keys as bytes: per key expected key, expected character, typed key, typed
// character, flags (bit 0: right), then the milliseconds, low byte first.
std::string EncodeKeyStrokes(const std::vector<KeyStroke>& keys);
// The keys of EncodeKeyStrokes' bytes; none when the length is not a whole number
// of keys or a flag byte holds unknown bits (a damaged or foreign value).
std::optional<std::vector<KeyStroke>> DecodeKeyStrokes(std::string_view bytes);

// Milliseconds as a KeyStroke holds them: negative to 0, above 65535 to 65535.
uint16_t ClampKeyMs(int64_t ms);

}  // namespace dk
