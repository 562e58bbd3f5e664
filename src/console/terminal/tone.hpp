// The PC speaker: a square wave of a set frequency through the sound server
// (SDL2 audio). Without a sound device it stays silent and never fails.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace dk::term {

// Square-wave samples with a continuous phase across calls; frequency 0 is silence.
class SquareWave {
 public:
  explicit SquareWave(int sample_rate) : rate_(sample_rate) {}
  void SetFrequency(int hz) { hz_ = hz; }
  // Fills out[0..n) with signed 16-bit samples of amplitude `amplitude`.
  void Fill(int16_t* out, int n, int16_t amplitude = 6000);

 private:
  int rate_;
  int hz_ = 0;
  double phase_ = 0;  // in cycles, 0 <= phase_ < 1
};

class Tone {
 public:
  Tone();
  ~Tone();
  Tone(const Tone&) = delete;
  Tone& operator=(const Tone&) = delete;
  // Opens the audio device; false (and silence from then on) when there is none.
  bool Open();
  void Sound(int hz);
  void NoSound();
  void Close();
  bool Audible() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace dk::term
