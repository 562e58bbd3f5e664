// The floor of the start-up figure: a program that only writes the course's
// first-screen marks and waits for a key, so the benchmark can tell how much of a
// start is the pseudo-terminal, fork and exec of the machine at hand.
#include <unistd.h>

int main() {
  static const char kScreen[] = "\x1b[?1049h\x1b[H\x1b[2JDaktilorama \xe2\x95\x9d";
  if (::write(1, kScreen, sizeof kScreen - 1) < 0) return 1;
  char c;
  if (::read(0, &c, 1) < 0) return 1;
  static const char kBye[] = "\x1b[?1049l";
  return ::write(1, kBye, sizeof kBye - 1) < 0 ? 1 : 0;
}
