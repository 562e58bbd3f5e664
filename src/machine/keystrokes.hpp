// One judged key of a drill, and the compact form a series' or exercise's keys
// are kept in: five bytes a key (seven for one that came after a pause of two
// seconds or more), so that a year of an hour's practice a day, some three
// million keys, stays under 30 MB with its results (bench/README.md). The
// encoding is pure so that the results database, the report and the browser's
// store read and write the same bytes.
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
// The largest key number the encoding keeps; a larger one is kept as kNoKey.
inline constexpr uint8_t kMaxKeyNumber = 63;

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

// The keys as bytes. A key is the expected and the typed character, then three
// bytes (low byte first) of 24 bits: the expected key (bits 0-5), the typed key
// (6-11), right (12) and the milliseconds (13-23); milliseconds of 2047 or more
// are 2047 there and follow in two more bytes, low byte first.
std::string EncodeKeyStrokes(const std::vector<KeyStroke>& keys);
// The keys of EncodeKeyStrokes' bytes into `out` (emptied first); false, with
// `out` empty, when the bytes end inside a key or a pause's milliseconds are under
// 2047 (a damaged or foreign value).
bool DecodeKeyStrokes(std::string_view bytes, std::vector<KeyStroke>& out);
// The same as a new vector; none for bytes that are not such keys.
std::optional<std::vector<KeyStroke>> DecodeKeyStrokes(std::string_view bytes);

// Milliseconds as a KeyStroke holds them: negative to 0, above 65535 to 65535.
uint16_t ClampKeyMs(int64_t ms);

}  // namespace dk
