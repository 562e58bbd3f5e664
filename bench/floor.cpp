// The floor of the benchmark's figures: a program that only writes the course's
// first-screen marks, then answers every key with an update of the size the
// course sends for a typed key (a cursor move, the done mark, the pointer and the
// cursor back), until 9. It tells how much of a start and of a key is the
// pseudo-terminal, fork, exec and the wake-up on the machine at hand.
#include <termios.h>
#include <unistd.h>

int main() {
  static const char kScreen[] = "\x1b[?1049h\x1b[H\x1b[2JDaktilorama \xe2\x95\x9d";
  if (::write(1, kScreen, sizeof kScreen - 1) < 0) return 1;
  struct termios t {};
  if (::tcgetattr(0, &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(0, TCSANOW, &t);
  }
  static const char kUpdate[] = "\x1b[8;37H\xe2\x96\x93\n\b \xe2\x96\xb2\x1b[5;2H";
  char c;
  while (::read(0, &c, 1) == 1 && c != '9')
    if (::write(1, kUpdate, sizeof kUpdate - 1) < 0) return 1;
  static const char kBye[] = "\x1b[?1049l";
  return ::write(1, kBye, sizeof kBye - 1) < 0 ? 1 : 0;
}
