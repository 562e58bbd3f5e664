// The window front end. The console is drawn by the shared raster step into a
// 640x400 image of palette indices, which is written at an integer scale, centred
// on black, into the window's own surface; only the rectangle of the cells that
// changed is written and handed to the display. (SDL's renderer would present the
// whole window at every key: about 2 ms of CPU a frame with its software renderer,
// and some 100 MB of memory with the OpenGL one on a machine without a GPU; the
// window surface updates just the changed rectangle.)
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

#include "machine/crt.hpp"
#include "machine/key_buffer.hpp"
#include "machine/shown.hpp"
#include "raster/palette.hpp"
#include "raster/raster.hpp"
#include "tone/tone.hpp"
#include "window/sdl_api.hpp"
#include "window/window_keys.hpp"
#include "window/x11_errors.hpp"

namespace dk::window {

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
bool BlinkVisible(int64_t ms) { return (ms / WindowPlatform::kBlinkPhaseMs) % 2 == 0; }

int64_t NextBlinkChangeNs(int64_t ns) {
  constexpr int64_t phase = int64_t{WindowPlatform::kBlinkPhaseMs} * 1000000;
  return (ns / phase + 1) * phase;
}

void QuietSdlLog(void*, int, SDL_LogPriority, const char*) {}

}  // namespace

struct WindowPlatform::Impl : EventPump {
  Console& con;
  const SdlApi* sdl = nullptr;
  bool video = false, restored = false;
  SDL_Window* window = nullptr;
  Uint32 window_id = 0;

  Tone tone;

  // Drawing: the raster image, where it stands in the window and at which scale.
  raster::Raster raster;
  bool relayout = true;
  SDL_Surface* surface = nullptr;
  int scale = 1, origin_x = 0, origin_y = 0;
  Uint32 palette[16] = {};
  std::vector<Uint32> line;          // one scaled image row, in the surface's format
  SDL_Surface* staging = nullptr;    // ARGB8888, for a surface not of 32-bit pixels
  bool drawn_visible = true;         // the blink phase the image shows
  int drawn_col = 0, drawn_row = 0;  // the cursor cell it shows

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
    scale = std::max(1, std::min(surface->w / kWidth, surface->h / kHeight));
    origin_x = (surface->w - kWidth * scale) / 2;
    origin_y = (surface->h - kHeight * scale) / 2;
    for (int i = 0; i < 16; ++i) {
      uint32_t rgb = raster::kCgaRgb[i];
      palette[i] = sdl->MapRGB(surface->format, static_cast<Uint8>(rgb >> 16),
                               static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb));
    }
    sdl->FillRect(surface, nullptr, sdl->MapRGB(surface->format, 0, 0, 0));
    Draw(raster::kFullScreen);
    sdl->UpdateWindowSurface(window);
  }

  // Writes rectangle r of the image into the surface at the scale; returns the
  // surface rectangle written (clipped to the surface).
  SDL_Rect Draw(raster::Rect r) {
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
    if (!con.Dirty() && visible == drawn_visible && con.CursorCol() == drawn_col &&
        con.CursorRow() == drawn_row)
      return;
    con.TakeDirtyRows();
    drawn_visible = visible;
    raster::Damage d = raster.Update(con, visible, Cursor(visible));
    Remember();
    if (!d.Any()) return;
    SDL_Rect written = Draw(d.rect);
    if (written.w > 0) sdl->UpdateWindowSurfaceRects(window, &written, 1);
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
