// A scripted machine for tests: keys queued by the test, tones and delays
// recorded, a clock the test sets (Delay advances it), and a snapshot of the
// screen at every key wait. Running out of keys ends the run with KeysExhausted.
//
// Keys come in strokes. The bytes of one stroke arrive together (typed ahead, or
// an extended key's 0 and scan code); the next stroke arrives only when the
// program waits for a key with nothing left of the current one: at once at a
// ReadKey that waits, and after the stroke's wait time at a WaitKey (the counted
// key waits), which reports that time. KeyPressed only tells whether bytes of the
// current stroke are left, so a check after a read (FUNKEY's second read) never
// sees the next stroke early.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "machine/pc_keys.hpp"
#include "machine/platform.hpp"

namespace dk::test {

struct KeysExhausted {};

struct ToneEvent {
  enum Kind { kSound, kNoSound, kDelay, kBell } kind;
  int value = 0;  // hz for kSound, ms for kDelay
  bool operator==(const ToneEvent&) const = default;
};

class ScriptPlatform : public Platform {
 public:
  explicit ScriptPlatform(Console& con) : con_(con) {}

  // Forgets all keys, events, screens and hooks; the clock back to midnight.
  void Clear();
  // One stroke: bytes that arrive together (typed ahead), wait_before_stroke_ns
  // after a WaitKey begins to wait for them.
  void Type(std::string_view bytes);
  // One stroke that arrives wait_ns nanoseconds after a WaitKey begins to wait.
  void TypeAfter(int64_t wait_ns, std::string_view bytes);
  // One stroke per byte: keys typed one at a time, each after the program waits.
  void Press(std::string_view keys);
  // Extended keys: 0 and the scan code, as one stroke.
  void Extended(uint8_t scan_code) { Type(std::string{'\0', static_cast<char>(scan_code)}); }
  void PgDn() { Extended(scan::kPgDn); }
  void PgUp() { Extended(scan::kPgUp); }
  void End() { Extended(scan::kEnd); }
  // Key bytes not read yet, in all strokes.
  std::size_t KeysLeft() const;

  uint8_t ReadKey() override;
  bool KeyPressed() override;
  int64_t WaitKey(int64_t timeout_ns) override;
  void Sound(int hz) override { events.push_back({ToneEvent::kSound, hz}); }
  void NoSound() override { events.push_back({ToneEvent::kNoSound, 0}); }
  void Delay(int ms) override;
  TimeOfDay GetTime() override;
  int64_t MonotonicMs() override { return monotonic_ms; }
  void Bell() override { events.push_back({ToneEvent::kBell, 0}); }

  // The clock, in hundredths of a second since midnight.
  void SetTime(int hour, int minute, int second, int hundredths = 0);
  long clock_cs = 0;
  // The monotonic clock: Delay and the time a WaitKey waited advance it; a test
  // (an on_wait hook) may set it too.
  int64_t monotonic_ms = 0;
  long delay_ms_total = 0;
  // Called whenever the program waits for a key with nothing left of the current
  // stroke (at a ReadKey or a WaitKey), before the next stroke is taken.
  std::function<void()> on_wait;
  // Screens seen at every ReadKey that waits, as text (see ScreenText).
  std::vector<std::string> screens_at_read;
  bool record_screens = false;
  std::vector<ToneEvent> events;
  long key_polls = 0;
  // WaitKey calls, and the monotonic time that all waits have lasted.
  long key_waits = 0;
  int64_t waited_ns = 0;
  // The wait of a stroke typed with Type or Press. Clear() sets 20 s: a thousand
  // passes of the sequence drill's counted key wait.
  int64_t wait_before_stroke_ns = kDefaultStrokeWaitNs;
  static constexpr int64_t kDefaultStrokeWaitNs = 20'000'000'000;

 private:
  Console& con_;
  struct Stroke {
    std::deque<uint8_t> bytes;
    int64_t wait_ns = 0;  // still to go before it arrives at a WaitKey
  };
  std::deque<Stroke> strokes_;
  std::deque<uint8_t> current_;
  long delay_rest_ms_ = 0;
  int64_t monotonic_rest_ns_ = 0;
  void AdvanceMonotonic(int64_t ns);
  // Takes the next stroke as the current one, recording the screen first (a hook
  // may type it then); returns the stroke's wait.
  int64_t NextStroke();
};

// The screen as 25 lines of 80 glyphs (UTF-8), each line ending in '\n'.
std::string ScreenText(const Console& con);
// One line (1-based row) of the screen as UTF-8, without the newline.
std::string RowText(const Console& con, int row);
// Glyphs of `len` cells from (col, row) as UTF-8.
std::string CellsText(const Console& con, int col, int row, int len);
// The attributes as 25 lines of 80 two-hex-digit values separated by nothing:
// a compact colour layer for golden screens ("4F" = white on red).
std::string ScreenAttrs(const Console& con);
// Reads a golden file from tests/golden (UTF-8, 25 lines).
std::string ReadGolden(const std::string& name);
// Writes tests/golden/<name>.actual, to review and rename when a screen changes on purpose.
void WriteActual(const std::string& name, const std::string& actual);
// Side-by-side diff of two screens, for failure messages.
std::string SideBySide(const std::string& expected, const std::string& actual);

}  // namespace dk::test
