// The scripted test machine and the screen-to-text helpers.
#include "support/script_platform.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "console/cp862.hpp"

#ifndef DK_GOLDEN_DIR
#define DK_GOLDEN_DIR "tests/golden"
#endif

namespace dk::test {

void ScriptPlatform::Type(std::string_view bytes) { TypeAfter(wait_before_stroke_ns, bytes); }

void ScriptPlatform::TypeAfter(int64_t wait_ns, std::string_view bytes) {
  // An empty stroke is dropped, because ReadKey takes the front byte of whatever NextStroke
  // delivers and needs at least one there.
  if (bytes.empty()) return;
  Stroke stroke;
  for (char c : bytes) stroke.bytes.push_back(static_cast<uint8_t>(c));
  stroke.wait_ns = std::max<int64_t>(wait_ns, 0);
  strokes_.push_back(std::move(stroke));
}

void ScriptPlatform::Clear() {
  strokes_.clear();
  current_.clear();
  clock_cs = 0;
  monotonic_ms = 0;
  monotonic_rest_ns_ = 0;
  delay_ms_total = 0;
  delay_rest_ms_ = 0;
  on_wait = nullptr;
  screens_at_read.clear();
  record_screens = false;
  events.clear();
  key_polls = 0;
  key_waits = 0;
  waited_ns = 0;
  wait_before_stroke_ns = kDefaultStrokeWaitNs;
}

void ScriptPlatform::Press(std::string_view keys) {
  for (char c : keys) Type(std::string_view(&c, 1));
}

std::size_t ScriptPlatform::KeysLeft() const {
  std::size_t n = current_.size();
  for (const auto& s : strokes_) n += s.bytes.size();
  return n;
}

// The hook runs before the queue is checked, so a hook that types keeps the run going even when no
// stroke was left. The snapshot follows the hook and shows whatever it drew.
int64_t ScriptPlatform::NextStroke() {
  if (on_wait) on_wait();
  if (record_screens) screens_at_read.push_back(ScreenText(con_));
  if (strokes_.empty()) throw KeysExhausted{};
  const int64_t wait_ns = strokes_.front().wait_ns;
  current_ = std::move(strokes_.front().bytes);
  strokes_.pop_front();
  return wait_ns;
}

uint8_t ScriptPlatform::ReadKey() {
  // The stroke's wait is ignored here, so neither monotonic_ms nor waited_ns moves; WaitKey is
  // what charges it.
  if (current_.empty()) NextStroke();
  uint8_t b = current_.front();
  current_.pop_front();
  return b;
}

bool ScriptPlatform::KeyPressed() {
  ++key_polls;
  return !current_.empty();
}

int64_t ScriptPlatform::WaitKey(int64_t timeout_ns) {
  ++key_waits;
  if (!current_.empty()) return 0;
  // A negative timeout waits without limit, and a stroke due exactly at the timeout counts as
  // arrived. On a timeout the stroke keeps its remaining wait and on_wait is not called: with 20 s
  // to go and calls of 20 ms, 999 calls time out and the 1000th delivers it. With no stroke
  // queued, even a finite timeout goes on to NextStroke.
  if (timeout_ns >= 0 && !strokes_.empty() && strokes_.front().wait_ns > timeout_ns) {
    strokes_.front().wait_ns -= timeout_ns;
    waited_ns += timeout_ns;
    AdvanceMonotonic(timeout_ns);
    return timeout_ns;
  }
  const int64_t waited = NextStroke();
  waited_ns += waited;
  AdvanceMonotonic(waited);
  return waited;
}

void ScriptPlatform::AdvanceMonotonic(int64_t ns) {
  // Whole milliseconds go to the clock and the rest is carried, so short waits are not lost: two
  // of 600000 ns add 1 ms and leave 200000 ns.
  monotonic_rest_ns_ += ns;
  monotonic_ms += monotonic_rest_ns_ / 1000000;
  monotonic_rest_ns_ %= 1000000;
}

void ScriptPlatform::Delay(int ms) {
  events.push_back({ToneEvent::kDelay, ms});
  delay_ms_total += ms;
  monotonic_ms += ms;
  // The time of day moves in steps of 10 ms, so the remainder is carried: Delay(15) called twice
  // adds 1, then 2 hundredths.
  delay_rest_ms_ += ms;
  clock_cs += delay_rest_ms_ / 10;
  delay_rest_ms_ %= 10;
}

void ScriptPlatform::SetTime(int hour, int minute, int second, int hundredths) {
  clock_cs = ((hour * 60L + minute) * 60L + second) * 100L + hundredths;
}

TimeOfDay ScriptPlatform::GetTime() {
  // clock_cs may run past midnight; the remainder brings it back into one day, so 8640150 reads as
  // 0:00:01.50.
  long cs = clock_cs % (24L * 3600 * 100);
  TimeOfDay t;
  t.hundredths = static_cast<uint16_t>(cs % 100);
  t.second = static_cast<uint16_t>((cs / 100) % 60);
  t.minute = static_cast<uint16_t>((cs / 6000) % 60);
  t.hour = static_cast<uint16_t>(cs / 360000);
  return t;
}

std::string CellsText(const Console& con, int col, int row, int len) {
  std::string out;
  // Cells beyond the right edge are left out: column 78 with len 5 gives three glyphs.
  for (int c = col; c < col + len && c <= Console::kCols; ++c)
    AppendUtf8(out, kCp862Glyph[con.At(c, row).ch]);
  return out;
}

std::string RowText(const Console& con, int row) { return CellsText(con, 1, row, Console::kCols); }

std::string ScreenText(const Console& con) {
  std::string out;
  for (int r = 1; r <= Console::kRows; ++r) out += RowText(con, r) + "\n";
  return out;
}

std::string ScreenAttrs(const Console& con) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (int r = 1; r <= Console::kRows; ++r) {
    for (int c = 1; c <= Console::kCols; ++c) {
      uint8_t a = con.At(c, r).attr;
      out += hex[a >> 4];
      out += hex[a & 15];
    }
    out += '\n';
  }
  return out;
}

void WriteActual(const std::string& name, const std::string& actual) {
  std::ofstream(std::string(DK_GOLDEN_DIR) + "/" + name + ".actual", std::ios::binary) << actual;
}

std::string ReadGolden(const std::string& name) {
  // A file that cannot be opened reads as an empty string, with no error raised.
  std::ifstream in(std::string(DK_GOLDEN_DIR) + "/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

static std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> v;
  std::stringstream ss(s);
  std::string l;
  while (std::getline(ss, l)) v.push_back(l);
  return v;
}

std::string SideBySide(const std::string& expected, const std::string& actual) {
  auto e = Lines(expected), a = Lines(actual);
  std::string out = "expected | actual (rows that differ are marked *)\n";
  for (std::size_t i = 0; i < std::max(e.size(), a.size()); ++i) {
    std::string el = i < e.size() ? e[i] : "", al = i < a.size() ? a[i] : "";
    out += (el == al ? "  " : "* ") + el + " | " + al + "\n";
  }
  return out;
}

}  // namespace dk::test
