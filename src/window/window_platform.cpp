// The window front end. The console is drawn by the shared raster step into a
// 640x400 image of palette indices, which is written at an integer scale, centred
// on black, into the window's own surface; only the rectangle of the cells that
// changed is written and handed to the display. (SDL's renderer would present the
// whole window at every key: about 2 ms of CPU a frame with its software renderer,
// and some 100 MB of memory with the OpenGL one on a machine without a GPU; the
// window surface updates just the changed rectangle.)
//
// A window smaller than the screen (no window manager to keep it at 640x400, a small
// desktop, a tiling manager) shows the whole screen scaled down to fit, each window
// pixel the mean colour of the screen pixels whose centres fall in it, so no line of
// a glyph is lost. While a wrong key's tone sounds the margin around the screen is
// red.
//
// Waiting is done in one place (Pump): SDL_WaitEventTimeout until an event comes,
// the caller's time is up or the next blink phase begins, so an idle course wakes
// only at blink phase changes. Signals are taken by a helper thread with sigwait,
// which wakes the wait with an SDL event.
#include "window/window_platform.hpp"

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "machine/blink.hpp"
#include "machine/crt.hpp"
#include "machine/key_buffer.hpp"
#include "machine/shown.hpp"
#include "raster/error_sign.hpp"
#include "raster/palette.hpp"
#include "raster/raster.hpp"
#include "sdl/sdl_api.hpp"
#include "tone/tone.hpp"
#include "window/window_keys.hpp"
#include "window/x11_errors.hpp"

namespace dk::window {

using sdl::LoadSdl;
using sdl::SdlApi;

namespace {

constexpr int kWidth = raster::kWidth, kHeight = raster::kHeight;

constexpr const char* kNoDisplay =
    "daktilorama: no graphical display to open a window on; run it in a terminal with "
    "--terminal";

std::atomic<int> g_stop_signal{0};

void SleepUntil(int64_t ns) {
  struct timespec ts {};
  ts.tv_sec = ns / 1000000000;
  ts.tv_nsec = ns % 1000000000;
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

// Whether blinking cells (and the cursor) show in the blink phase at `ms`.
int64_t NextBlinkChangeNs(int64_t ns) { return NextBlinkChange(ns / 1000000) * 1000000; }

void QuietSdlLog(void*, int, SDL_LogPriority, const char*) {}

// The red sign's line along the window's edges, where the screen leaves no margin
// this wide on any side.
constexpr int kSignLinePx = 4;

// For a screen of `from` pixels shown in `to` (to <= from) pixels: where each shown
// pixel's screen pixels begin (to + 1 entries, the last one `from`). Screen pixel s
// goes to the shown pixel that holds its centre, so each shown pixel gets one or more
// of them and every one is used.
std::vector<int> ReductionStarts(int from, int to) {
  std::vector<int> starts(static_cast<std::size_t>(to) + 1, from);
  for (int s = from - 1; s >= 0; --s)
    starts[static_cast<std::size_t>((2 * int64_t{s} + 1) * to / (2 * int64_t{from}))] = s;
  return starts;
}

}  // namespace

struct WindowPlatform::Impl : EventPump {
  Console& con;
  const SdlApi* sdl = nullptr;
  bool video = false, restored = false;
  SDL_Window* window = nullptr;
  Uint32 window_id = 0;

  Tone tone;

  // Drawing: the raster image, where it stands in the window and at which scale
  // (scale 0: reduced to shown_w x shown_h, the window being smaller than it).
  raster::Raster raster;
  bool relayout = true;
  SDL_Surface* surface = nullptr;
  int scale = 1, origin_x = 0, origin_y = 0, shown_w = kWidth, shown_h = kHeight;
  std::vector<int> col_starts, row_starts;  // ReductionStarts of a reduced screen
  Uint32 palette[16] = {};
  std::vector<Uint32> line;          // one scaled image row, in the surface's format
  SDL_Surface* staging = nullptr;    // ARGB8888, for a surface not of 32-bit pixels
  bool drawn_visible = true;         // the blink phase the image shows
  int drawn_col = 0, drawn_row = 0;  // the cursor cell it shows

  // The red sign of a wrong key's tone: whether the tone asks for it, and whether
  // the window shows it.
  bool sign_wanted = false, sign_shown = false;

  // Signals: blocked on every thread but the one that waits for them.
  sigset_t stop_set{}, old_mask{};
  bool mask_set = false;
  std::thread signal_thread;
  std::atomic<bool> signal_thread_done{false};

  explicit Impl(Console& c) : con(c) {}

  // -- starting -----------------------------------------------------------

  bool Open(std::string& error) {
    // Only the drivers of a real screen, and only those the environment names a
    // display for: SDL would otherwise fall back to its offscreen driver, whose
    // window nobody sees.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    // The learner's own choice of driver, named when SDL cannot use it.
    const std::string chosen = asked != nullptr ? asked : "";
    if (chosen.empty()) {
      std::string drivers;
      auto has = [](const char* var) {
        const char* v = std::getenv(var);
        return v != nullptr && *v != 0;
      };
      if (has("DISPLAY")) drivers = "x11";
      if (has("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
      if (drivers.empty()) {
        error = kNoDisplay;
        return false;
      }
      ::setenv("SDL_VIDEODRIVER", drivers.c_str(), 1);
    }
    const char* why = nullptr;
    sdl = LoadSdl(&why);
    if (sdl == nullptr) {
      error = std::string("daktilorama: cannot open a window: ") + why +
              "; run it in a terminal with --terminal";
      return false;
    }
    sdl->LogSetOutputFunction(&QuietSdlLog, nullptr);
    sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl->SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A course waiting at a menu is no reason to keep the screen awake, nor to
    // turn off the desktop's compositing.
    sdl->SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    sdl->SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");

    // Every thread made from here on (SDL's, the tone's) inherits the blocked stop
    // signals; only the signal thread takes them.
    sigemptyset(&stop_set);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stop_set, s);
    ::pthread_sigmask(SIG_BLOCK, &stop_set, &old_mask);
    mask_set = true;

    // Before SDL's video starts, so that SDL keeps this handler as the one to
    // give back when its video ends.
    ForgiveLateWakeUps();
    if (sdl->InitSubSystem(SDL_INIT_VIDEO) != 0) {
      if (!chosen.empty())
        error = "daktilorama: SDL cannot use the video driver SDL_VIDEODRIVER names, '" +
                Shown(chosen) + "' (" + Shown(sdl->GetError()) +
                "); run it in a terminal with --terminal";
      else
        error = kNoDisplay;
      RestoreMask();
      return false;
    }
    video = true;
    const char* driver = sdl->GetCurrentVideoDriver();
    std::string_view d = driver != nullptr ? driver : "";
    if (d != "x11" && d != "wayland" && d != "kmsdrm") {
      Restore();
      error = kNoDisplay;
      return false;
    }
    // The tone's threads open and close SDL's audio; its device events would be
    // pushed from them, and a push from another thread wakes the wait by sending
    // an X event to the window, which may be going away just then (Xlib ends the
    // program on the error). The course needs none of them.
    sdl->EventState(SDL_AUDIODEVICEADDED, SDL_IGNORE);
    sdl->EventState(SDL_AUDIODEVICEREMOVED, SDL_IGNORE);
    g_stop_signal = 0;
    signal_thread = std::thread([this] { WaitForSignals(); });
    return true;
  }

  void WaitForSignals() {
    for (;;) {
      int sig = 0;
      if (::sigwait(&stop_set, &sig) != 0) continue;
      if (signal_thread_done) return;
      int none = 0;
      g_stop_signal.compare_exchange_strong(none, sig);
      SDL_Event e{};
      e.type = SDL_USEREVENT;
      sdl->PushEvent(&e);  // wakes the wait
    }
  }

  // The window, at the first key read, delay or tone.
  void Start() override {
    if (window != nullptr) return;
    if (restored || !video) throw ProgramStop{1, "daktilorama: the window was already closed", 0};
    // The largest integer scale that fits the desktop.
    SDL_Rect usable{};
    int s = 2;
    if (sdl->GetDisplayUsableBounds(0, &usable) == 0)
      s = std::max(1, std::min(usable.w / kWidth, usable.h / kHeight));
    window = sdl->CreateWindow("Daktilorama", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kWidth * s, kHeight * s, SDL_WINDOW_RESIZABLE);
    if (window == nullptr)
      throw ProgramStop{1, std::string("daktilorama: cannot open a window: ") + sdl->GetError(), 0};
    window_id = sdl->GetWindowID(window);
    sdl->SetWindowMinimumSize(window, kWidth, kHeight);
    // Keys are read as physical keys only: no text input, no input method.
    sdl->StopTextInput();
    for (Uint32 type : {SDL_TEXTINPUT, SDL_TEXTEDITING, SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN,
                        SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL, SDL_KEYUP})
      sdl->EventState(type, SDL_IGNORE);
    relayout = true;
  }

  // -- ending ---------------------------------------------------------------

  void RestoreMask() {
    if (!mask_set) return;
    mask_set = false;
    ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  }

  void Restore() {
    if (restored) return;
    restored = true;
    // The signal thread first: its wake-up event would go to a window that is
    // being destroyed. A stop signal from here on stays blocked until the mask
    // is put back, at the very end.
    if (signal_thread.joinable()) {
      signal_thread_done = true;
      ::pthread_kill(signal_thread.native_handle(), SIGHUP);
      signal_thread.join();
    }
    tone.NoSound();
    tone.Close();
    if (staging != nullptr) sdl->FreeSurface(staging);
    staging = nullptr;
    if (window != nullptr) sdl->DestroyWindow(window);
    window = nullptr;
    surface = nullptr;
    if (video) {
      sdl->QuitSubSystem(SDL_INIT_VIDEO);
      sdl->TLSCleanup();
    }
    video = false;
    RestoreMask();
  }

  // -- drawing --------------------------------------------------------------

  // Takes in the window's size: the surface, the scale and where the image stands;
  // the whole window is drawn again.
  void Layout() {
    relayout = false;
    surface = sdl->GetWindowSurface(window);
    if (surface == nullptr) {
      // A video driver without a framebuffer of its own (Wayland) gets SDL's
      // texture-backed one.
      sdl->SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
      surface = sdl->GetWindowSurface(window);
      if (surface == nullptr)
        throw ProgramStop{1, std::string("daktilorama: cannot draw the window: ") + sdl->GetError(),
                          0};
    }
    const int w = std::max(surface->w, 1), h = std::max(surface->h, 1);
    scale = std::min(w / kWidth, h / kHeight);
    if (scale >= 1) {
      shown_w = kWidth * scale;
      shown_h = kHeight * scale;
    } else if (int64_t{w} * kHeight <= int64_t{h} * kWidth) {
      // Smaller than the screen: as large as fits, in the screen's proportions.
      shown_w = w;
      shown_h = std::max(1, w * kHeight / kWidth);
    } else {
      shown_h = h;
      shown_w = std::max(1, h * kWidth / kHeight);
    }
    if (scale == 0) {
      col_starts = ReductionStarts(kWidth, shown_w);
      row_starts = ReductionStarts(kHeight, shown_h);
    }
    origin_x = (surface->w - shown_w) / 2;
    origin_y = (surface->h - shown_h) / 2;
    for (int i = 0; i < 16; ++i) palette[i] = Map(raster::kCgaRgb[i]);
    sdl->FillRect(surface, nullptr, Map(0));
    Draw(raster::kFullScreen);
    sign_shown = sign_wanted;
    if (sign_shown) PaintSign();
    sdl->UpdateWindowSurface(window);
  }

  Uint32 Map(uint32_t rgb) const {
    return sdl->MapRGB(surface->format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                       static_cast<Uint8>(rgb));
  }

  // -- the red sign -----------------------------------------------------------

  // The margins around the screen: above, below, left and right of it.
  void Margins(SDL_Rect out[4]) const {
    const int below = surface->h - origin_y - shown_h, right = surface->w - origin_x - shown_w;
    out[0] = SDL_Rect{0, 0, surface->w, origin_y};
    out[1] = SDL_Rect{0, origin_y + shown_h, surface->w, below};
    out[2] = SDL_Rect{0, origin_y, origin_x, shown_h};
    out[3] = SDL_Rect{origin_x + shown_w, origin_y, right, shown_h};
  }

  // True when no margin is as wide as the sign's line (full screen, or a window of
  // just the screen's size at its scale): the sign is then that line along the
  // window's edges, over the screen's outermost pixels.
  bool SignOverScreen() const {
    const int below = surface->h - origin_y - shown_h, right = surface->w - origin_x - shown_w;
    return std::max({origin_x, origin_y, below, right}) < kSignLinePx;
  }

  void EdgeLines(SDL_Rect out[4]) const {
    const int w = surface->w, h = surface->h, t = std::min({kSignLinePx, w, h});
    out[0] = SDL_Rect{0, 0, w, t};
    out[1] = SDL_Rect{0, h - t, w, t};
    out[2] = SDL_Rect{0, 0, t, h};
    out[3] = SDL_Rect{w - t, 0, t, h};
  }

  // Paints the sign as it is to be shown: the margins red or black, and over the
  // screen the red line (or the screen again where the line was).
  void PaintSign() {
    SDL_Rect r[4];
    Margins(r);
    const Uint32 colour = Map(sign_shown ? raster::kErrorSignRgb : 0);
    for (const SDL_Rect& m : r)
      if (m.w > 0 && m.h > 0) sdl->FillRect(surface, &m, colour);
    if (!SignOverScreen()) return;
    if (sign_shown) {
      EdgeLines(r);
      for (const SDL_Rect& m : r) sdl->FillRect(surface, &m, colour);
    } else {
      Draw(raster::kFullScreen);
    }
  }

  // Writes rectangle r of the image into the surface at the scale; returns the
  // surface rectangle written (clipped to the surface).
  SDL_Rect Draw(raster::Rect r) {
    if (scale == 0) return DrawReduced(r);
    SDL_Rect dst{origin_x + r.x * scale, origin_y + r.y * scale, r.w * scale, r.h * scale};
    SDL_Rect clip{std::max(dst.x, 0), std::max(dst.y, 0), 0, 0};
    clip.w = std::min(dst.x + dst.w, surface->w) - clip.x;
    clip.h = std::min(dst.y + dst.h, surface->h) - clip.y;
    if (clip.w <= 0 || clip.h <= 0) return SDL_Rect{0, 0, 0, 0};
    if (surface->format->BytesPerPixel != 4) {
      DrawConverted(r, dst);
      return clip;
    }
    if (SDL_MUSTLOCK(surface) && sdl->LockSurface(surface) != 0) return SDL_Rect{0, 0, 0, 0};
    line.resize(static_cast<std::size_t>(dst.w));
    const uint8_t* image = raster.Indices();
    for (int y = r.y; y < r.y + r.h; ++y) {
      const uint8_t* src = image + y * kWidth + r.x;
      Uint32* out = line.data();
      for (int x = 0; x < r.w; ++x) {
        const Uint32 v = palette[src[x]];
        for (int k = 0; k < scale; ++k) *out++ = v;
      }
      for (int k = 0; k < scale; ++k) {
        int dy = dst.y + (y - r.y) * scale + k;
        if (dy < clip.y || dy >= clip.y + clip.h) continue;
        auto* row = reinterpret_cast<Uint32*>(static_cast<uint8_t*>(surface->pixels) +
                                              static_cast<std::ptrdiff_t>(dy) * surface->pitch);
        std::memcpy(row + clip.x, line.data() + (clip.x - dst.x),
                    static_cast<std::size_t>(clip.w) * sizeof(Uint32));
      }
    }
    if (SDL_MUSTLOCK(surface)) sdl->UnlockSurface(surface);
    return clip;
  }

  // The screen reduced: the window pixels that rectangle r of the image reaches,
  // each the mean colour of its screen pixels.
  SDL_Rect DrawReduced(raster::Rect r) {
    auto shown_of = [](const std::vector<int>& starts, int s) {
      return static_cast<int>(std::upper_bound(starts.begin(), starts.end(), s) - starts.begin()) -
             1;
    };
    const int x0 = shown_of(col_starts, r.x), x1 = shown_of(col_starts, r.x + r.w - 1) + 1;
    const int y0 = shown_of(row_starts, r.y), y1 = shown_of(row_starts, r.y + r.h - 1) + 1;
    SDL_Rect dst{origin_x + x0, origin_y + y0, x1 - x0, y1 - y0};
    if (surface->format->BytesPerPixel != 4) {
      // Rare displays: SDL's own scaling of the whole screen (nearest pixel).
      DrawConverted(r, SDL_Rect{origin_x, origin_y, shown_w, shown_h});
      return SDL_Rect{origin_x, origin_y, shown_w, shown_h};
    }
    if (SDL_MUSTLOCK(surface) && sdl->LockSurface(surface) != 0) return SDL_Rect{0, 0, 0, 0};
    const SDL_PixelFormat& f = *surface->format;
    const uint8_t* image = raster.Indices();
    for (int y = y0; y < y1; ++y) {
      auto* row =
          reinterpret_cast<Uint32*>(static_cast<uint8_t*>(surface->pixels) +
                                    static_cast<std::ptrdiff_t>(origin_y + y) * surface->pitch) +
          origin_x;
      const int sy0 = row_starts[static_cast<std::size_t>(y)];
      const int sy1 = row_starts[static_cast<std::size_t>(y) + 1];
      for (int x = x0; x < x1; ++x) {
        const int sx0 = col_starts[static_cast<std::size_t>(x)];
        const int sx1 = col_starts[static_cast<std::size_t>(x) + 1];
        uint32_t red = 0, green = 0, blue = 0;
        for (int sy = sy0; sy < sy1; ++sy)
          for (int sx = sx0; sx < sx1; ++sx) {
            const uint32_t rgb = raster::kCgaRgb[image[sy * kWidth + sx] & 15];
            red += rgb >> 16;
            green += (rgb >> 8) & 0xFF;
            blue += rgb & 0xFF;
          }
        const uint32_t n = static_cast<uint32_t>((sy1 - sy0) * (sx1 - sx0));
        red = (red + n / 2) / n;
        green = (green + n / 2) / n;
        blue = (blue + n / 2) / n;
        row[x] = ((red >> f.Rloss) << f.Rshift) | ((green >> f.Gloss) << f.Gshift) |
                 ((blue >> f.Bloss) << f.Bshift) | f.Amask;
      }
    }
    if (SDL_MUSTLOCK(surface)) sdl->UnlockSurface(surface);
    return dst;
  }

  // Pixels of another size: converted to ARGB8888 and blitted by SDL (nearest
  // neighbour, exact at an integer scale).
  void DrawConverted(raster::Rect r, SDL_Rect dst) {
    if (staging == nullptr)
      staging = sdl->CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    if (staging == nullptr) return;
    auto* at = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(staging->pixels) +
                                           static_cast<std::ptrdiff_t>(r.y) * staging->pitch) +
               r.x;
    raster::ToArgb8888(raster.Indices(), r, at, staging->pitch);
    SDL_Rect src{r.x, r.y, r.w, r.h};
    if (scale == 0) src = SDL_Rect{0, 0, kWidth, kHeight};  // dst is the whole screen
    sdl->UpperBlitScaled(staging, &src, surface, &dst);
  }

  // Brings the window up to date with the console: the cells that changed, the
  // blinking cells and the cursor at a blink phase change. Costs nothing when
  // nothing changed.
  void Render() override {
    if (window == nullptr) return;
    if (relayout) {
      const bool visible = BlinkVisible(MonotonicNs() / 1000000);
      raster.Update(con, visible, Cursor(visible));
      Layout();
      Remember();
      return;
    }
    const bool visible = BlinkVisible(MonotonicNs() / 1000000);
    raster::Damage d;
    if (con.Dirty() || visible != drawn_visible || con.CursorCol() != drawn_col ||
        con.CursorRow() != drawn_row) {
      con.TakeDirtyRows();
      drawn_visible = visible;
      d = raster.Update(con, visible, Cursor(visible));
      Remember();
    }
    if (sign_wanted != sign_shown) {
      // The sign comes or goes: it and what changed on the screen, shown at once.
      sign_shown = sign_wanted;
      if (d.Any()) Draw(d.rect);
      PaintSign();
      sdl->UpdateWindowSurface(window);
      return;
    }
    if (!d.Any()) return;
    SDL_Rect written[5];
    int n = 0;
    written[n] = Draw(d.rect);
    if (written[n].w > 0) ++n;
    if (sign_shown && SignOverScreen()) {
      // The cells drawn may reach the window's edge, under the sign's line.
      SDL_Rect lines[4];
      EdgeLines(lines);
      const Uint32 red = Map(raster::kErrorSignRgb);
      for (const SDL_Rect& l : lines) {
        sdl->FillRect(surface, &l, red);
        written[n++] = l;
      }
    }
    if (n > 0) sdl->UpdateWindowSurfaceRects(window, written, n);
  }

  // The PC's cursor is always shown where the console's cursor stands; it blinks
  // in the blink phases of the cells (one timer wakes the course for both).
  static raster::Cursor Cursor(bool visible) { return raster::Cursor{true, visible}; }

  void Remember() {
    con.TakeDirtyRows();
    drawn_visible = BlinkVisible(MonotonicNs() / 1000000);
    drawn_col = con.CursorCol();
    drawn_row = con.CursorRow();
  }

  // -- waiting and reading ------------------------------------------------

  void CheckStop() override {
    int sig = g_stop_signal;
    if (sig != 0) throw ProgramStop{128 + sig, "", sig};
  }

  void Enqueue(const std::string& bytes) {
    const int64_t now_ms = MonotonicNs() / 1000000;
    AddKeys(bytes, now_ms);
  }

  void DeviceTone(int hz) override {
    if (hz > 0)
      tone.Sound(hz);
    else
      tone.NoSound();
    // The key buffer's short beep over the course's tone leaves the sign as it is;
    // the sign itself changes at the next Render (the error tone's stop and start
    // again between its two halves shows as one sign).
    sign_wanted = ErrorToneWanted();
  }

  void ToggleFullScreen() {
    const Uint32 full = SDL_WINDOW_FULLSCREEN_DESKTOP;
    sdl->SetWindowFullscreen(window, (sdl->GetWindowFlags(window) & full) != 0 ? 0 : full);
    relayout = true;
  }

  void Handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        throw ProgramStop{0, "", 0};
      case SDL_WINDOWEVENT:
        if (e.window.windowID != window_id) break;
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) throw ProgramStop{0, "", 0};
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_EXPOSED)
          relayout = true;
        break;
      case SDL_KEYDOWN: {
        WindowKey k = TranslateKeyDown(e.key.keysym.scancode, e.key.keysym.mod);
        switch (k.kind) {
          case WindowKey::Kind::kBytes:
            Enqueue(k.bytes);
            break;
          case WindowKey::Kind::kInterrupt:
            throw ProgramStop{128 + SIGINT, "", SIGINT};
          case WindowKey::Kind::kToggleFullScreen:
            if (e.key.repeat == 0) ToggleFullScreen();
            break;
          case WindowKey::Kind::kNone:
            break;
        }
        break;
      }
      case SDL_USEREVENT:
        CheckStop();
        break;
      default:
        break;
    }
  }

  // Waits for a window event, a signal or the time until_ns (steady clock; -1: no
  // limit), handling what comes; the events are looked at at least once, even
  // when the time is already up. With until_key it returns as soon as a key is
  // queued (at once when one already is).
  void Pump(int64_t until_ns, bool until_key) override {
    for (bool looked = false;; looked = true) {
      CheckStop();
      const int64_t now = MonotonicNs();
      UpdateTone(now / 1000000);
      if (until_key && !keys.Empty()) return;
      if (until_ns >= 0 && now >= until_ns && looked) return;
      int64_t wake = until_ns;
      auto earlier = [&wake](int64_t t) {
        if (t >= 0 && (wake < 0 || t < wake)) wake = t;
      };
      if (window != nullptr) earlier(NextBlinkChangeNs(now));
      if (Beeping()) earlier(keys.BeepUntilMs() * 1000000);
      SDL_Event e;
      int got;
      if (wake < 0) {
        got = sdl->WaitEventTimeout(&e, -1);
      } else if (wake != until_ns) {
        // A blink phase or the end of a beep: a millisecond late is soon enough.
        const int64_t left = std::max<int64_t>(wake - now, 0);
        got = sdl->WaitEventTimeout(&e, static_cast<int>((left + 999999) / 1000000));
      } else {
        // SDL waits in whole milliseconds: the rest of the caller's wait is slept
        // here, so a timed wait (a delay, a tone) keeps its exact length.
        const int64_t left = std::max<int64_t>(wake - now, 0);
        got = sdl->WaitEventTimeout(&e, static_cast<int>(left / 1000000));
        if (got == 0 && MonotonicNs() < wake) {
          SleepUntil(wake);
          got = sdl->PollEvent(&e);
        }
      }
      if (got != 0) {
        // The wait has read the display's events into SDL's queue: the rest are
        // taken from there without asking the display again for each.
        Handle(e);
        while (sdl->PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) Handle(e);
      }
      looked_ns = MonotonicNs();
      Render();
    }
  }
};

WindowPlatform::WindowPlatform(Console& con) : impl_(std::make_unique<Impl>(con)) {
  SetPump(impl_.get());
}

WindowPlatform::~WindowPlatform() { impl_->Restore(); }

bool WindowPlatform::Open(std::string& error) { return impl_->Open(error); }

void WindowPlatform::Restore() { impl_->Restore(); }

}  // namespace dk::window
