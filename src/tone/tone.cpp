// The tone generator: a square wave written by an SDL2 audio callback, at the
// frequency the course last asked for. SDL is loaded with dlopen when the first
// tone is asked for. The device is opened on a helper thread that blocks every
// signal, so SDL's audio thread (which inherits the mask) never takes the signals
// meant for the terminal's handlers on the main thread.
#include "tone/tone.hpp"

#include "sdl/sdl_api.hpp"

#include <SDL.h>
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace dk {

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

using Clock = std::chrono::steady_clock;

using sdl::SdlApi;

// The shared SDL loader's functions; nullptr when the library is not installed.
const SdlApi* Sdl() { return sdl::LoadSdl(); }

// libasound reports a missing card on stderr, which is the terminal. It comes with
// SDL (or with SDL's ALSA driver); a process without it has nothing to silence.
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
void QuietAlsaHandler(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
  void* lib = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
  if (lib == nullptr) return;
  auto set = reinterpret_cast<int (*)(AlsaErrorHandler)>(::dlsym(lib, "snd_lib_error_set_handler"));
  if (set != nullptr) set(&QuietAlsaHandler);
  ::dlclose(lib);  // only the reference NOLOAD took; the library stays
}

void QuietSdlLog(void*, int, SDL_LogPriority, const char*) {}

// Runs on the helper threads: every signal stays with the main thread.
void BlockAllSignals() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, nullptr);
}

}  // namespace

struct Tone::Impl {
  // kClosing: the helper is giving the device back after a silence; a tone asked
  // for meanwhile makes it open again. kAbandoned: a Tone whose device got stuck
  // inside the sound library at Close; it stays silent for good and never touches
  // SDL again.
  enum class State { kClosed, kOpening, kOpen, kClosing, kFailed, kAbandoned };

  std::atomic<int> hz{0};
  std::atomic<int64_t> played{0};
  std::atomic<int64_t> sounded{0};
  SquareWave wave{kSampleRate};  // only the audio callback touches it once open

  mutable std::mutex mutex;
  std::condition_variable changed;
  State state = State::kClosed;  // guarded by mutex, as are the next three
  bool stop = false;             // Close asks the helper to give the device back
  bool reopen = false;           // an Open came while the helper was closing
  Clock::time_point silent_since;
  std::thread helper;

  static void Callback(void* user, Uint8* stream, int len) {
    auto* self = static_cast<Impl*>(user);
    int n = len / static_cast<int>(sizeof(int16_t));
    int f = self->hz.load(std::memory_order_relaxed);
    self->wave.SetFrequency(f);
    self->wave.Fill(reinterpret_cast<int16_t*>(stream), n);
    self->played.fetch_add(n, std::memory_order_relaxed);
    if (f > 0) self->sounded.fetch_add(n, std::memory_order_relaxed);
  }

  // Starts SDL's audio and opens the device; 0 when there is none.
  SDL_AudioDeviceID OpenDevice(const SdlApi* sdl) {
    if (sdl == nullptr) return 0;
    sdl->LogSetOutputFunction(&QuietSdlLog, nullptr);
    sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (sdl->InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    QuietAlsa();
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
    SDL_AudioDeviceID device = sdl->OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
      // Without a device SDL's audio is given back at once: some of its drivers
      // keep a thread that looks for new devices ten times a second.
      sdl->QuitSubSystem(SDL_INIT_AUDIO);
      return 0;
    }
    sdl->PauseAudioDevice(device, 0);
    return device;
  }

  // The helper thread: loads the library, opens the device and keeps it while
  // tones come; gives it back after kIdleCloseMs of silence, or when Close asks.
  void Run() {
    BlockAllSignals();  // SDL's audio thread, made here, inherits the mask
    const SdlApi* sdl = Sdl();
    for (;;) {
      SDL_AudioDeviceID device = OpenDevice(sdl);
      // SDL's data of this thread (its error text), freed while SDL's audio is up:
      // once the last subsystem is quit SDL no longer finds it, and it would leak.
      if (sdl != nullptr) sdl->TLSCleanup();
      std::unique_lock lock(mutex);
      if (device == 0) {
        state = stop ? State::kClosed : State::kFailed;
        changed.notify_all();
        return;
      }
      state = State::kOpen;
      silent_since = Clock::now();
      changed.notify_all();
      const auto idle = std::chrono::milliseconds(kIdleCloseMs);
      while (!stop) {
        if (hz.load() != 0) {
          changed.wait_for(lock, idle);  // NoSound wakes it
          continue;
        }
        auto until = silent_since + idle;
        if (Clock::now() >= until) break;
        changed.wait_until(lock, until);
      }
      state = State::kClosing;
      reopen = false;
      lock.unlock();
      sdl->CloseAudioDevice(device);  // waits for a running callback to finish
      sdl->QuitSubSystem(SDL_INIT_AUDIO);
      sdl->TLSCleanup();
      lock.lock();
      if (!stop && (reopen || hz.load() != 0)) {
        state = State::kOpening;  // a tone came while the device was closing
        continue;
      }
      state = State::kClosed;
      changed.notify_all();
      return;
    }
  }

  // Called with mutex held.
  void StartLocked() {
    if (state == State::kClosing) {
      reopen = true;
      return;
    }
    if (state == State::kOpen) {
      silent_since = Clock::now();  // asked for again: the silence starts anew
      return;
    }
    if (state != State::kClosed) return;
    if (helper.joinable()) helper.join();  // one that closed after a silence, done
    state = State::kOpening;
    stop = false;
    helper = std::thread([this] { Run(); });
  }

  void StartOpening() {
    std::lock_guard lock(mutex);
    StartLocked();
  }

  void Silence() {
    if (hz.exchange(0) == 0) return;
    std::lock_guard lock(mutex);
    silent_since = Clock::now();
    changed.notify_all();
  }

  // Waits up to `limit` for the outcome of an open under way; true when open.
  bool AwaitOpen(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, limit,
                     [this] { return state != State::kOpening && state != State::kClosing; });
    return state == State::kOpen;
  }

  // Gives the device and SDL's audio back, waiting at most `limit` for the helper,
  // so that a sound server that hangs (in the open still running, or in the close)
  // cannot hold the caller longer. False when it did: the helper is left running
  // inside SDL with this object, which must then never be freed.
  bool Close(std::chrono::milliseconds limit) {
    hz.store(0);
    std::unique_lock lock(mutex);
    if (state == State::kAbandoned) return true;
    if (state != State::kClosed && state != State::kFailed) {
      stop = true;
      changed.notify_all();
      if (!changed.wait_for(
              lock, limit, [this] { return state == State::kClosed || state == State::kFailed; })) {
        lock.unlock();
        helper.detach();
        return false;
      }
    }
    state = State::kClosed;
    stop = false;
    lock.unlock();
    if (helper.joinable()) helper.join();
    return true;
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

void Tone::Sound(int hz) {
  if (hz <= 0) {
    impl_->Silence();
    impl_->StartOpening();
    return;
  }
  impl_->hz.store(hz, std::memory_order_relaxed);
  impl_->StartOpening();
}

void Tone::NoSound() { impl_->Silence(); }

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

bool Tone::LibraryLoaded() { return sdl::SdlLoaded(); }

int64_t Tone::SamplesPlayed() const { return impl_->played.load(std::memory_order_relaxed); }

int64_t Tone::SamplesSounded() const { return impl_->sounded.load(std::memory_order_relaxed); }

}  // namespace dk
