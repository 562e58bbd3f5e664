// The scripted test machine and the screen-to-text helpers.
#include "support/script_platform.hpp"

#include <fstream>
#include <sstream>

#include "console/cp862.hpp"

#ifndef DK_GOLDEN_DIR
#define DK_GOLDEN_DIR "tests/golden"
#endif

namespace dk::test {

void ScriptPlatform::Type(std::string_view bytes) {
  for (char c : bytes) keys_.push_back(static_cast<uint8_t>(c));
}

uint8_t ScriptPlatform::ReadKey() {
  if (keys_.empty() && on_wait) on_wait();
  if (record_screens) screens_at_read.push_back(ScreenText(con_));
  if (keys_.empty()) throw KeysExhausted{};
  uint8_t b = keys_.front();
  keys_.pop_front();
  return b;
}

bool ScriptPlatform::KeyPressed() {
  ++key_polls;
  return !keys_.empty();
}

void ScriptPlatform::Delay(int ms) {
  events.push_back({ToneEvent::kDelay, ms});
  delay_ms_total += ms;
  delay_rest_ms_ += ms;
  clock_cs += delay_rest_ms_ / 10;
  delay_rest_ms_ %= 10;
}

void ScriptPlatform::SetTime(int hour, int minute, int second, int hundredths) {
  clock_cs = ((hour * 60L + minute) * 60L + second) * 100L + hundredths;
}

TimeOfDay ScriptPlatform::GetTime() {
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

std::string ReadGolden(const std::string& name) {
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
