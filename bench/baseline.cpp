// The benchmark's baseline: an 80x25 screen of coloured text drawn with ncursesw
// in the plainest way, to measure the course against. Every key redraws all 25
// rows; "1" and "x" switch between two different screens (so the terminal gets a
// whole new screen), "9" ends, any other key redraws the screen it is on (the
// terminal gets next to nothing). A prompt on row 23 blinks in software with a
// half period of 250 ms on the clock, as the course's front end does, so idle
// costs compare too.
#include <curses.h>

#include <time.h>

#include <clocale>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 25;
constexpr int kCols = 80;

struct Row {
  std::wstring text;  // exactly kCols characters
  short pair;
};

std::wstring Fit(std::wstring s) {
  s.resize(kCols, L' ');
  return s;
}

std::wstring Repeat(wchar_t c, int n) { return std::wstring(static_cast<size_t>(n), c); }

// A menu-like screen: double lines, a boxed list of choices with Hebrew text.
std::vector<Row> MenuScreen() {
  std::vector<Row> rows;
  rows.push_back({Fit(Repeat(L' ', 29) + L"Velmorathics baseline"), 1});
  rows.push_back({Fit(Repeat(L'\u2550', 73) + L'\u2551' + Repeat(L'\u2550', 6)), 2});
  rows.push_back(
      {Fit(Repeat(L'\u2550', 29) + L" Daktilorama baseline " + Repeat(L'\u2550', 29)), 3});
  rows.push_back({Fit(Repeat(L'\u2550', 80)), 2});
  for (int r = 5; r <= 9; ++r) rows.push_back({Fit(Repeat(L' ', 73) + L'\u2551'), 2});
  rows.push_back({Fit(Repeat(L' ', 16) + L"   \u2554" + Repeat(L'\u2550', 33) + L"\u2557"), 4});
  const wchar_t* items[] = {L"\u05d9\u05e9\u05d0\u05e8 \u05d8\u05d9\u05e8\u05e4\u05ea",
                            L"\u05ea\u05e8\u05d5\u05d5\u05d9\u05e2 .1",
                            L"\u05ea\u05d9\u05e8\u05d1\u05e2 .2",
                            L"\u05ea\u05d9\u05dc\u05d2\u05e0\u05d0 .3",
                            L"\u05df\u05de\u05d6 .4",
                            L"\u05d4\u05d0\u05d9\u05e6\u05d9 .9"};
  for (int r = 11; r <= 23; ++r) {
    std::wstring item = (r % 2 == 0 && (r - 12) / 2 < 6) ? items[(r - 12) / 2] : L"";
    if (r == 23) item = L"_ :\u05da\u05ea\u05e8\u05d9\u05d7\u05d1  \u05e9\u05e7\u05d4";
    std::wstring inner = Repeat(L' ', 33 - static_cast<int>(item.size())) + item;
    rows.push_back({Fit(Repeat(L' ', 16) + L"   \u2551" + inner + L"\u2551"), 4});
  }
  rows.push_back(
      {Fit(Repeat(L' ', 16) + L"   \u255a" + Repeat(L'\u2550', 33) + L"\u255d BASELINE-END"), 4});
  rows.push_back({Fit(L""), 2});
  return rows;
}

// A text-page-like screen: a frame and rows of Latin and Hebrew text.
std::vector<Row> PageScreen() {
  std::vector<Row> rows;
  rows.push_back(
      {Fit(L"\u2593" + Repeat(L' ', 17) + L"\u05ea\u05e8\u05d5\u05d5\u05d9\u05e2 baseline page"),
       5});
  for (int r = 2; r <= 23; ++r) {
    std::wstring line = L"\u2591 ";
    for (int k = 0; line.size() < 76; ++k)
      line += (k + r) % 3 == 0 ? L"\u05d4\u05d3\u05dc\u05e7\u05d4 " : L"typing ";
    rows.push_back({Fit(line.substr(0, 78) + L"\u2591"), static_cast<short>(r % 2 ? 6 : 7)});
  }
  rows.push_back(
      {Fit(L"\u2551 PgDn \u05d0\u05d1\u05d4 \u2551 PgUp \u2551 End \u2551 BASELINE-END"), 5});
  rows.push_back({Fit(Repeat(L'\u2592', 79)), 5});
  return rows;
}

constexpr long kBlinkHalfMs = 250;

long NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

// The blink phase follows the clock, not the keys: hidden in every second half period.
bool Hidden(long ms) { return (ms / kBlinkHalfMs) % 2 == 1; }

void Draw(const std::vector<Row>& rows, bool prompt_hidden) {
  for (int r = 0; r < kRows; ++r) {
    attrset(COLOR_PAIR(rows[r].pair));
    // The last cell of the screen gives ERR yet shows the glyph.
    mvaddnwstr(r, 0, rows[r].text.c_str(), kCols);
  }
  // The blinking prompt: hidden by drawing it in its background colour.
  attrset(COLOR_PAIR(prompt_hidden ? 8 : 9));
  mvaddnwstr(22, 22, rows[22].text.c_str() + 22, 14);
  move(22, 22);
  refresh();
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  set_escdelay(25);
  start_color();
  init_pair(1, COLOR_CYAN, COLOR_RED);
  init_pair(2, COLOR_WHITE, COLOR_BLACK);
  init_pair(3, COLOR_YELLOW, COLOR_RED);
  init_pair(4, COLOR_BLACK, COLOR_WHITE);
  init_pair(5, COLOR_WHITE, COLOR_RED);
  init_pair(6, COLOR_YELLOW, COLOR_BLACK);
  init_pair(7, COLOR_WHITE, COLOR_BLACK);
  init_pair(8, COLOR_WHITE, COLOR_WHITE);
  init_pair(9, COLOR_BLACK, COLOR_WHITE);

  const std::vector<Row> screens[2] = {MenuScreen(), PageScreen()};
  int current = 0;
  bool hidden = Hidden(NowMs());
  Draw(screens[current], hidden);
  for (;;) {
    long now = NowMs();
    timeout(static_cast<int>(kBlinkHalfMs - now % kBlinkHalfMs));
    wint_t ch = 0;
    int r = get_wch(&ch);
    hidden = Hidden(NowMs());
    if (r == ERR) {  // the blink phase changed without a key
      Draw(screens[current], hidden);
      continue;
    }
    if (r == OK && ch == L'9') break;
    if (r == OK && (ch == L'1' || ch == L'x')) current = 1 - current;
    Draw(screens[current], hidden);
  }
  endwin();
  return 0;
}
