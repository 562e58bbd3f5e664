// The PC speaker: a square wave of a set frequency through the sound server
// (SDL2 audio). Without a sound device it stays silent and never fails.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace dk {

// Square-wave samples with a continuous phase across calls; frequency 0 is silence.
// The phase is kept as an integer count of 1/sample_rate cycles, so a frequency that
// divides the rate gives periods of exactly sample_rate/hz samples, and any other has
// the exact mean period. Frequencies at or above half the rate cannot be represented
// (they would alias to a wrong, audible pitch) and are silent, as are negative ones.
class SquareWave {
 public:
  explicit SquareWave(int sample_rate) : rate_(sample_rate > 0 ? sample_rate : 1) {}
  void SetFrequency(int hz) { hz_ = hz; }
  int Frequency() const { return hz_; }
  // Fills out[0..n) with signed 16-bit samples of amplitude `amplitude`: +amplitude
  // for the first half of each period, -amplitude for the second, 0 when silent.
  void Fill(int16_t* out, int n, int16_t amplitude = 6000);

 private:
  int rate_;
  int hz_ = 0;
  int64_t phase_ = 0;  // 0 <= phase_ < rate_, in 1/rate_ cycles
};

// One tone device for the whole program. Sound and NoSound only store the
// frequency that the audio callback reads, so they return at once; the tone starts
// and stops within one audio buffer (512 samples at 48 kHz, about 11 ms).
//
// The sound library (SDL2) is loaded with dlopen on the first Sound or Open, never
// before: a program that never sounds carries none of it. The device is opened on
// a helper thread, so no call but Open ever waits for it: the first Sound starts
// the opening when nothing has yet (and plays as soon as the device is there;
// Sound(0) starts it silently). Once the tone has been silent for
// kIdleCloseMs the helper closes the device and SDL's audio again, so that a
// program waiting at a menu has no audio thread waking it; the next Sound opens
// them again. A device that cannot be opened (or a missing library) leaves the
// tone silent until Close; nothing is written to the terminal on the way (ALSA
// and SDL messages are swallowed). Waits are bounded: a sound server that hangs
// holds Open for at most kOpenWaitMs (the device may still come later) and Close
// or the destructor for at most kCloseWaitMs, after which the stuck device is
// left behind and this Tone stays silent for good.
class Tone {
 public:
  static constexpr int kSampleRate = 48000;
  static constexpr int kBufferSamples = 512;
  static constexpr int kOpenWaitMs = 1000;
  static constexpr int kCloseWaitMs = 500;
  static constexpr int kIdleCloseMs = 2000;

  Tone();
  ~Tone();
  Tone(const Tone&) = delete;
  Tone& operator=(const Tone&) = delete;
  // Opens the audio device and waits for the outcome; false (and silence from then
  // on) when there is none, or when it is not there within kOpenWaitMs. Returns at
  // once when the outcome is known already.
  bool Open();
  // Starts a continuous tone of hz hertz (0 or less: silence).
  void Sound(int hz);
  void NoSound();
  // Stops the tone, waits for a pending open and releases the device and SDL's
  // audio. A later Sound or Open opens it again. Not for signal handlers.
  void Close();
  // True while the device is open and playing.
  bool Audible() const;
  // True once the sound library has been loaded into the process (it stays).
  static bool LibraryLoaded();
  // Samples the audio callback has handed to the device since this Tone was made:
  // all of them, and those of a sounding tone. For tests and checks.
  int64_t SamplesPlayed() const;
  int64_t SamplesSounded() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace dk
