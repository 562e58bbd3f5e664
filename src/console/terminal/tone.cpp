// The tone generator: a square wave written by an SDL2 audio callback, at the
// frequency the course last asked for. The device is opened on a helper thread that
// blocks every signal, so SDL's audio thread (which inherits the mask) never takes
// the signals meant for the terminal's handlers on the main thread.
#include "console/terminal/tone.hpp"

#include <SDL.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#ifdef DK_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace dk::term {

void SquareWave::Fill(int16_t* out, int n, int16_t amplitude) {
  if (n <= 0) return;
  if (hz_ <= 0 || 2 * static_cast<int64_t>(hz_) >= rate_) {
    for (int i = 0; i < n; ++i) out[i] = 0;
    return;
  }
  const auto high = amplitude;
  const auto low = static_cast<int16_t>(-amplitude);
  for (int i = 0; i < n; ++i) {
    out[i] = 2 * phase_ < rate_ ? high : low;
    phase_ += hz_;
    if (phase_ >= rate_) phase_ -= rate_;
  }
}

namespace {

#ifdef DK_HAVE_ALSA
// libasound reports a missing card on stderr, which is the terminal.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
#endif

void QuietSdlLog(void*, int, SDL_LogPriority, const char*) {}

// Keeps libraries from writing to the terminal; safe to repeat.
void SilenceLibraries() {
#ifdef DK_HAVE_ALSA
  snd_lib_error_set_handler(&QuietAlsa);
#endif
  SDL_LogSetOutputFunction(&QuietSdlLog, nullptr);
}

// Runs on the helper threads: every signal stays with the main thread.
void BlockAllSignals() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, nullptr);
}

}  // namespace

struct Tone::Impl {
  // kAbandoned: a Tone whose device got stuck inside the sound library at Close;
  // it stays silent for good and never touches SDL again.
  enum class State { kClosed, kOpening, kOpen, kFailed, kAbandoned };

  std::atomic<int> hz{0};
  std::atomic<int64_t> played{0};
  std::atomic<int64_t> sounded{0};
  SquareWave wave{kSampleRate};  // only the audio callback touches it once open

  mutable std::mutex mutex;
  std::condition_variable changed;
  State state = State::kClosed;  // guarded by mutex
  std::thread opener;
  SDL_AudioDeviceID device = 0;  // written by the opener, read after it is joined
  bool sdl_started = false;      // likewise

  static void Callback(void* user, Uint8* stream, int len) {
    auto* self = static_cast<Impl*>(user);
    int n = len / static_cast<int>(sizeof(int16_t));
    int f = self->hz.load(std::memory_order_relaxed);
    self->wave.SetFrequency(f);
    self->wave.Fill(reinterpret_cast<int16_t*>(stream), n);
    self->played.fetch_add(n, std::memory_order_relaxed);
    if (f > 0) self->sounded.fetch_add(n, std::memory_order_relaxed);
  }

  // Runs on the opener thread.
  void OpenDevice() {
    BlockAllSignals();  // SDL's audio thread, made here, inherits the mask
    SilenceLibraries();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    bool ok = false;
    if (SDL_Init(SDL_INIT_AUDIO) == 0) {
      sdl_started = true;
      SDL_AudioSpec want{};
      want.freq = kSampleRate;
      want.format = AUDIO_S16SYS;
      want.channels = 1;
      want.samples = kBufferSamples;
      want.callback = &Impl::Callback;
      want.userdata = this;
      SDL_AudioSpec have{};
      // No changes allowed: SDL converts to whatever the device takes, so the
      // callback always works at 48 kHz mono.
      device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
      if (device != 0) {
        SDL_PauseAudioDevice(device, 0);
        ok = true;
      }
    }
    SDL_TLSCleanup();  // SDL's per-thread data (its error text) of this thread, which ends here
    std::lock_guard lock(mutex);
    state = ok ? State::kOpen : State::kFailed;
    changed.notify_all();
  }

  void StartOpening() {
    std::lock_guard lock(mutex);
    if (state != State::kClosed) return;
    state = State::kOpening;
    opener = std::thread([this] { OpenDevice(); });
  }

  // Waits up to `limit` for the outcome of an open under way; true when open.
  bool AwaitOpen(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, limit, [this] { return state != State::kOpening; });
    return state == State::kOpen;
  }

  // Releases the device and SDL's audio, on a helper thread so that a sound
  // server that hangs (in the open still running, or in the close) cannot hold the
  // caller longer than `limit`. False when it did: the helper is left running
  // inside SDL with this object, which must then never be freed.
  bool Close(std::chrono::milliseconds limit) {
    hz.store(0);
    {
      std::lock_guard lock(mutex);
      if (state == State::kClosed || state == State::kAbandoned) return true;
    }
    std::thread closer([this] {
      BlockAllSignals();
      if (opener.joinable()) opener.join();
      if (device != 0) {
        SDL_CloseAudioDevice(device);  // waits for a running callback to finish
        device = 0;
      }
      if (sdl_started) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdl_started = false;
      }
      SDL_TLSCleanup();
      std::lock_guard lock(mutex);
      state = State::kClosed;
      changed.notify_all();
    });
    std::unique_lock lock(mutex);
    bool done = changed.wait_for(lock, limit, [this] { return state == State::kClosed; });
    lock.unlock();
    if (done) {
      closer.join();
    } else {
      closer.detach();
    }
    return done;
  }
};

namespace {
constexpr std::chrono::milliseconds kOpenWait{Tone::kOpenWaitMs};
constexpr std::chrono::milliseconds kCloseWait{Tone::kCloseWaitMs};
}  // namespace

Tone::Tone() : impl_(std::make_unique<Impl>()) {}

Tone::~Tone() {
  // Stuck in the sound library: leave the object to the thread still using it.
  if (!impl_->Close(kCloseWait)) (void)impl_.release();
}

bool Tone::Open() {
  impl_->StartOpening();
  return impl_->AwaitOpen(kOpenWait);
}

void Tone::OpenAsync() { impl_->StartOpening(); }

void Tone::Sound(int hz) {
  impl_->hz.store(hz > 0 ? hz : 0, std::memory_order_relaxed);
  impl_->StartOpening();
}

void Tone::NoSound() { impl_->hz.store(0, std::memory_order_relaxed); }

void Tone::Close() {
  if (impl_->Close(kCloseWait)) return;
  (void)impl_.release();  // still in use by a thread stuck inside SDL: never freed
  impl_ = std::make_unique<Impl>();
  impl_->state = Impl::State::kAbandoned;
}

bool Tone::Audible() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->state == Impl::State::kOpen;
}

int64_t Tone::SamplesPlayed() const { return impl_->played.load(std::memory_order_relaxed); }

int64_t Tone::SamplesSounded() const { return impl_->sounded.load(std::memory_order_relaxed); }

}  // namespace dk::term
