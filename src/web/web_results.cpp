#include "web/web_results.hpp"

#include <emscripten.h>

#include <string>
#include <string_view>

#include "machine/keystrokes.hpp"

namespace {

// clang-format off
// One result as a plain record, the fields of the terminal's database rows, and its
// judged keys as EncodeKeyStrokes' bytes (a copy; null when there are none).
// Whatever the page does with it, nothing is thrown back into the program.
EM_JS(void, dk_js_result, (const char* drill, int english, int level, int row, int side,
                            int number, int keys, int errors, double success_percent,
                            int seconds, int rate, double ended_at, const char* front_end,
                            const char* strokes, int strokes_size), {
  try {
    const hand = side === 82 ? 'R' : side === 76 ? 'L' : null;
    Module.dk.result({
      drill: UTF8ToString(drill), language: english ? 'English' : 'Hebrew', level: level,
      row: row > 0 ? row : null, side: hand, number: number, keys: keys, errors: errors,
      success_percent: success_percent, seconds: seconds >= 0 ? seconds : null,
      rate: rate >= 0 ? rate : null,
      ended_at: new Date(ended_at * 1000).toISOString().slice(0, 19) + 'Z',
      front_end: UTF8ToString(front_end),
      keystrokes: strokes_size > 0 ? HEAPU8.slice(strokes, strokes + strokes_size) : null});
  } catch (e) {
    // No page hook, or a page that failed: the result is not kept.
  }
});
// clang-format on

}  // namespace

namespace dk::web {

void BrowserResultStore::Record(const Result& r) {
  std::string_view drill = DrillName(r.drill);  // a literal: NUL-terminated
  const std::string strokes = EncodeKeyStrokes(r.keystrokes);
  dk_js_result(drill.data(), r.english ? 1 : 0, r.level, r.row, static_cast<unsigned char>(r.side),
               r.number, r.keys, r.errors, r.success_percent, r.seconds.value_or(-1),
               r.rate.value_or(-1), static_cast<double>(r.ended_at), r.front_end.c_str(),
               strokes.data(), static_cast<int>(strokes.size()));
}

}  // namespace dk::web
