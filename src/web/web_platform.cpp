// The browser platform: the JavaScript side of each operation is a small EM_JS
// function calling the page's hooks (Module.dk, set by page.js).
#include "web/web_platform.hpp"

#include <emscripten.h>

namespace {

dk::web::WebPlatform* g_platform = nullptr;

// clang-format off
// Resolves after ms milliseconds (never when ms < 0) or at the next key the page
// queues, whichever comes first: one promise, one timer.
EM_ASYNC_JS(void, dk_js_wait, (double ms), {
  await new Promise((resolve) => {
    let timer = 0;
    const done = () => {
      if (timer) clearTimeout(timer);
      Module.dkWake = null;
      resolve();
    };
    if (ms >= 0) timer = setTimeout(done, ms);
    Module.dkWake = done;
  });
});

EM_JS(void, dk_js_wake, (), {
  if (Module.dkWake) Module.dkWake();
});

EM_JS(void, dk_js_draw, (const uint8_t* rgba, int x, int y, int w, int h), {
  Module.dk.draw(new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4), x, y, w, h);
});

EM_JS(void, dk_js_sound, (int hz), { Module.dk.sound(hz); });
EM_JS(void, dk_js_no_sound, (), { Module.dk.noSound(); });
EM_JS(void, dk_js_bell, (), { Module.dk.bell(); });

// The local time of day in hundredths of a second since midnight.
EM_JS(int, dk_js_time_of_day, (), {
  const d = new Date();
  return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 100 +
         Math.floor(d.getMilliseconds() / 10);
});
// clang-format on

// A browser timer may fire a little before its time as performance.now() reads it
// (that clock is coarsened): a wait woken within this much of its end has ended, the
// blink phase is read this much ahead, and a blink timer is set for half of it
// before the phase changes. Otherwise a second timer would follow, clamped to 4 ms
// when nested, and make the wait or the phase late.
constexpr double kTimerSlackMs = 2.0;

bool BlinkVisible(double now_ms) {
  return (static_cast<int64_t>(now_ms) / dk::web::kBlinkHalfPeriodMs) % 2 == 0;
}

double NextBlinkChange(double now_ms) {
  int64_t k = static_cast<int64_t>(now_ms) / dk::web::kBlinkHalfPeriodMs + 1;
  return static_cast<double>(k * dk::web::kBlinkHalfPeriodMs);
}

}  // namespace

namespace dk::web {

WebPlatform* CurrentWebPlatform() { return g_platform; }

WebPlatform::WebPlatform(Console& con) : con_(con) { g_platform = this; }

void WebPlatform::PushKey(std::string_view bytes) {
  if (bytes.empty()) return;
  double now = emscripten_get_now();
  keys_.Add(bytes, static_cast<int64_t>(now));
  UpdateTone(now);
  dk_js_wake();
}

void WebPlatform::UpdateTone(double now_ms) {
  int hz = keys_.ToneHz(static_cast<int64_t>(now_ms), course_hz_);
  if (hz == sounding_hz_) return;
  sounding_hz_ = hz;
  if (hz > 0)
    dk_js_sound(hz);
  else
    dk_js_no_sound();
}

bool WebPlatform::ScreenBlinks() const {
  for (int row = 1; row <= Console::kRows; ++row)
    for (int col = 1; col <= Console::kCols; ++col)
      if (Attr::Blink(con_.At(col, row).attr)) return true;
  return false;
}

void WebPlatform::Present(bool cursor_shown) {
  bool visible = BlinkVisible(emscripten_get_now() + kTimerSlackMs);
  raster::Damage d = raster_.Update(con_, visible, raster::Cursor{cursor_shown, visible});
  if (!d.Any()) return;
  // One band of the damaged columns for each run of damaged rows: the results row
  // and a prompt far below it are two small bands, not the box around both.
  for (int row = 0; row < raster::kRows;) {
    if ((d.rows & (1u << row)) == 0) {
      ++row;
      continue;
    }
    int end = row;
    while (end < raster::kRows && (d.rows & (1u << end)) != 0) ++end;
    raster::Rect r{d.rect.x, row * raster::kGlyphHeight, d.rect.w,
                   (end - row) * raster::kGlyphHeight};
    rgba_.resize(static_cast<std::size_t>(r.w) * r.h * 4);
    raster::ToRgba(raster_.Indices(), r, rgba_.data(), r.w * 4);
    dk_js_draw(rgba_.data(), r.x, r.y, r.w, r.h);
    row = end;
  }
}

void WebPlatform::Wait(double deadline_ms, bool wake_on_key, bool cursor_shown) {
  for (double slack = 0;; slack = kTimerSlackMs) {
    Present(cursor_shown);
    double now = emscripten_get_now();
    UpdateTone(now + slack);
    if (wake_on_key && !keys_.Empty()) return;
    if (deadline_ms >= 0 && now + slack >= deadline_ms) return;
    double until = deadline_ms;
    auto earlier = [&until](double t) {
      if (until < 0 || t < until) until = t;
    };
    if (cursor_shown || ScreenBlinks())
      earlier(NextBlinkChange(now + kTimerSlackMs) - kTimerSlackMs / 2);
    if (sounding_hz_ != course_hz_) earlier(static_cast<double>(keys_.BeepUntilMs()));
    dk_js_wait(until < 0 ? -1.0 : until - now);
  }
}

uint8_t WebPlatform::ReadKey() {
  if (keys_.Empty()) Wait(-1, true, true);
  return keys_.Take();
}

bool WebPlatform::KeyPressed() { return !keys_.Empty(); }

int64_t WebPlatform::WaitKey(int64_t timeout_ns) {
  if (!keys_.Empty()) return 0;
  double start = emscripten_get_now();
  Wait(timeout_ns < 0 ? -1.0 : start + static_cast<double>(timeout_ns) / 1e6, true, true);
  return static_cast<int64_t>((emscripten_get_now() - start) * 1e6);
}

void WebPlatform::Sound(int hz) {
  course_hz_ = hz > 0 ? hz : 0;
  UpdateTone(emscripten_get_now());
}

void WebPlatform::NoSound() {
  course_hz_ = 0;
  UpdateTone(emscripten_get_now());
}

void WebPlatform::Delay(int ms) { Wait(emscripten_get_now() + ms, false, false); }

TimeOfDay WebPlatform::GetTime() {
  int t = dk_js_time_of_day();
  TimeOfDay tod;
  tod.hundredths = static_cast<uint16_t>(t % 100);
  tod.second = static_cast<uint16_t>(t / 100 % 60);
  tod.minute = static_cast<uint16_t>(t / 6000 % 60);
  tod.hour = static_cast<uint16_t>(t / 360000);
  return tod;
}

int64_t WebPlatform::MonotonicMs() { return static_cast<int64_t>(emscripten_get_now()); }

void WebPlatform::Bell() { dk_js_bell(); }

}  // namespace dk::web
