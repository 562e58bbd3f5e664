// Daktilorama in the browser: the course on the page's canvas. When the course ends
// (choice 9) or stops with a run-time error, a last screen says so in Hebrew and
// English, and any key starts the course again: the page makes a fresh instance of
// the program, so every variable starts as at a first start.
#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "console/bidi.hpp"
#include "console/cp862.hpp"
#include "keymap/keymap.hpp"
#include "machine/crt.hpp"
#include "machine/files.hpp"
#include "machine/results.hpp"
#include "shell/menus.hpp"
#include "web/web_platform.hpp"
#include "web/web_results.hpp"

namespace {

// The folder the course runs in, where the page writes a learner's own practice
// files; the built-in data files are found in /data when no file of the name is here.
constexpr const char* kWorkDir = "/course";
constexpr const char* kDataDir = "/data";

char g_code[32];
std::string g_screen_text;

// clang-format off
EM_JS(void, dk_js_course_over, (), { Module.dk.courseOver(); });
// clang-format on

void WriteCentred(int row, std::string_view cp862) {
  int col = (dk::Console::kCols - static_cast<int>(cp862.size())) / 2 + 1;
  dk::GotoXY(col < 1 ? 1 : col, row);
  dk::Write(cp862);
}

void DrawEndScreen(const std::string& stop_message) {
  dk::Console& con = dk::CON();
  con.ClearIOError();
  dk::Window(1, 1, dk::Console::kCols, dk::Console::kRows);
  dk::TextBackground(0);
  dk::TextColor(7);
  dk::ClrScr();
  int row = 10;
  if (!stop_message.empty()) {
    dk::TextColor(12);
    WriteCentred(row - 2, stop_message);
    dk::TextColor(7);
  }
  constexpr dk::ParagraphDirection kRtl = dk::ParagraphDirection::kRightToLeft;
  WriteCentred(row, dk::LogicalUtf8ToVisualCp862("הקורס הסתיים.", kRtl));
  WriteCentred(row + 1, dk::LogicalUtf8ToVisualCp862("הקשה על מקש כלשהו תתחיל אותו מחדש.", kRtl));
  WriteCentred(row + 3, "The course has ended.");
  // The cursor waits after the last line.
  WriteCentred(row + 4, "Press any key to start it again. ");
}

}  // namespace

extern "C" {

// Where the page writes a key event's code (KeyboardEvent.code, NUL-terminated).
EMSCRIPTEN_KEEPALIVE char* dk_web_key_code_buffer() { return g_code; }

// One key press from the page: the code in the code buffer, the modifiers as
// keymap::Mod bits. Returns 1 when the course takes the key (the page then keeps it
// from the browser), 0 when the PC gives nothing for it.
EMSCRIPTEN_KEEPALIVE int dk_web_key(int mods) {
  g_code[sizeof g_code - 1] = '\0';
  dk::keymap::PcKey key =
      dk::keymap::Translate(dk::keymap::UsageFromCode(g_code), static_cast<uint8_t>(mods));
  if (key.None()) return 0;
  if (dk::web::WebPlatform* p = dk::web::CurrentWebPlatform()) p->PushKey(key.Bytes());
  return 1;
}

// The console as text, 25 lines of 80 characters in screen order (UTF-8).
EMSCRIPTEN_KEEPALIVE const char* dk_web_screen_text() {
  const dk::Console& con = dk::CON();
  g_screen_text.clear();
  for (int row = 1; row <= dk::Console::kRows; ++row) {
    std::string bytes;
    for (int col = 1; col <= dk::Console::kCols; ++col)
      bytes += static_cast<char>(con.At(col, row).ch);
    g_screen_text += dk::Cp862ToUtf8(bytes);
    g_screen_text += '\n';
  }
  return g_screen_text.c_str();
}

}  // extern "C"

int main() {
  ::mkdir(kWorkDir, 0755);
  if (::chdir(kWorkDir) != 0) return 1;
  dk::DataDirs() = {kDataDir};

  dk::web::WebPlatform platform(dk::CON());
  dk::InstallPlatform(&platform);
  dk::web::BrowserResultStore results;
  dk::InstallResultStore(&results, "browser");
  std::string stop_message;
  try {
    dk::RunProgram();
  } catch (const dk::ProgramStop& stop) {
    stop_message = stop.message;
  }
  platform.NoSound();
  DrawEndScreen(stop_message);
  // A key pressed from now on; an extended key's second byte goes with it.
  platform.DropKeys();
  if (platform.ReadKey() == 0 && platform.HasKey()) platform.ReadKey();
  platform.Present(false);
  dk::InstallResultStore(nullptr, "");
  dk_js_course_over();
  return 0;
}
