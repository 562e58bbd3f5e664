// Daktilorama in the browser: the course on the page's canvas. When the course ends
// (choice 9) or stops with a run-time error, a last screen says so in Hebrew and
// English, and any key starts the course again: the page makes a fresh instance of
// the program, so every variable starts as at a first start. Started with the
// argument --weak-keys (and --hebrew or --english) it runs the weak-key drill on
// the keys the page wrote into dk_web_key_records_buffer before main.
#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/bidi.hpp"
#include "console/cp862.hpp"
#include "drills/weak_keys.hpp"
#include "keymap/keymap.hpp"
#include "keystats/keystats.hpp"
#include "machine/crt.hpp"
#include "machine/files.hpp"
#include "machine/results.hpp"
#include "shell/menus.hpp"
#include "web/key_records.hpp"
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

// The weak-key drill of the page's keys, in the language asked for or else that of
// the last record (the latest practised); the screen's message when there are too
// few keys, else empty after the drill.
std::string RunWeakKeys(int argc, char** argv) {
  const std::string_view records = dk::web::PageKeyRecords();
  // The language byte of the last record: the records are walked to it.
  bool english = false;
  for (std::size_t at = 0; at + 5 <= records.size();) {
    english = records[at] == 1;
    const auto b = [&](std::size_t i) {
      return static_cast<std::size_t>(static_cast<uint8_t>(records[at + i]));
    };
    at += 5 + (b(1) | b(2) << 8 | b(3) << 16 | b(4) << 24);
  }
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--english") english = true;
    if (std::string_view(argv[i]) == "--hebrew") english = false;
  }
  dk::keystats::KeyModel model;
  dk::keystats::AddKeyRecords(model, records);  // damaged records: no keys
  const std::vector<dk::WeakKey> weak = dk::WeakKeysOf(model, english);
  if (weak.empty())
    return english ? "Too few English keys recorded: do the key-location and sequence drills first."
                   : "Too few Hebrew keys recorded: do the key-location and sequence drills first.";
  dk::RunWeakKeyProgram(weak, english);
  return {};
}

void DrawEndScreen(const std::string& stop_message) {
  dk::Console& con = dk::CON();
  con.io_result = 0;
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

int main(int argc, char** argv) {
  ::mkdir(kWorkDir, 0755);
  if (::chdir(kWorkDir) != 0) return 1;
  dk::DataDirs() = {kDataDir};

  dk::web::WebPlatform platform(dk::CON());
  dk::InstallPlatform(&platform);
  dk::web::BrowserResultStore results;
  dk::InstallResultStore(&results, "browser");
  std::string stop_message;
  bool weak_keys = false;
  for (int i = 1; i < argc; ++i) weak_keys |= std::string_view(argv[i]) == "--weak-keys";
  try {
    if (weak_keys)
      stop_message = RunWeakKeys(argc, argv);
    else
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
