// PLACEHOLDER: replaced by the SDL2 tone generator.
#include "console/terminal/tone.hpp"

namespace dk::term {

void SquareWave::Fill(int16_t* out, int n, int16_t) {
  for (int i = 0; i < n; ++i) out[i] = 0;
}
struct Tone::Impl {};
Tone::Tone() = default;
Tone::~Tone() = default;
bool Tone::Open() { return false; }
void Tone::Sound(int) {}
void Tone::NoSound() {}
void Tone::Close() {}
bool Tone::Audible() const { return false; }

}  // namespace dk::term
