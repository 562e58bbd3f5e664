// The floor of the benchmark's figures: a program that only writes the course's
// first-screen marks, then answers every key with an update of the size the
// course sends for a typed key (a cursor move, the done mark, the pointer and the
// cursor back), until 9. It tells how much of a start and of a key is the
// pseudo-terminal, fork, exec and the wake-up on the machine at hand.
//
// With --blink it also waits as the course does at its main menu (ppoll on the
// terminal and a pipe, up to a blink phase of 267 ms) and at each phase writes
// the bytes the course writes for it: the floor of idling at a menu that blinks.
//
// With --ppoll it waits for each key as the course does inside an exercise (ppoll
// on the terminal and a pipe, no time limit). With --touch N, waiting so too, it
// also reads a byte of each of N pages far apart at every key: what touching
// that much memory after other programs have run costs on the machine at hand.
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// The pages lie 1409 pages apart (a prime: no two share a page table or a cache
// set by accident) in a span of 64 MB, made resident at the start.
constexpr std::size_t kPage = 4096, kSpan = std::size_t{64} << 20, kStride = 1409;

std::size_t PageOffset(int k) { return static_cast<std::size_t>(k) * kStride * kPage % kSpan; }

}  // namespace

int main(int argc, char** argv) {
  const bool blink = argc > 1 && std::strcmp(argv[1], "--blink") == 0;
  const int touch = argc > 2 && std::strcmp(argv[1], "--touch") == 0 ? std::atoi(argv[2]) : 0;
  const bool poll_keys = blink || touch > 0 || (argc > 1 && std::strcmp(argv[1], "--ppoll") == 0);
  volatile unsigned char* pages = nullptr;
  if (touch > 0) {
    void* span = ::mmap(nullptr, kSpan, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (span == MAP_FAILED) return 1;
    ::madvise(span, kSpan, MADV_NOHUGEPAGE);
    pages = static_cast<volatile unsigned char*>(span);
    for (int k = 0; k < touch; ++k) pages[PageOffset(k)] = 1;
  }

  static const char kScreen[] = "\x1b[?1049h\x1b[H\x1b[2JDaktilorama \xe2\x95\x9d";
  if (::write(1, kScreen, sizeof kScreen - 1) < 0) return 1;
  struct termios t {};
  if (::tcgetattr(0, &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(0, TCSANOW, &t);
  }
  int wake[2] = {-1, -1};
  if (poll_keys && ::pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) return 1;
  // The main menu's blinking prompt in one phase: colour, its cells, the cursor back.
  static const char kPhase[] =
      "\x1b[30m_ :\xd7\x9a\xd7\xaa\xd7\xa8\xd7\x99\xd7\x97\xd7\x91  \xd7\xa9\xd7\xa7\xd7\x94"
      "\x1b[14;40H";
  static const char kUpdate[] = "\x1b[8;37H\xe2\x96\x93\n\b \xe2\x96\xb2\x1b[5;2H";
  char c;
  for (;;) {
    if (poll_keys) {
      struct pollfd fds[2] = {{0, POLLIN, 0}, {wake[0], POLLIN, 0}};
      struct timespec phase = {0, 266'666'667};
      int r = ::ppoll(fds, 2, blink ? &phase : nullptr, nullptr);
      if (r < 0) return 1;
      if (r == 0) {
        if (::write(1, kPhase, sizeof kPhase - 1) < 0) return 1;
        continue;
      }
    }
    if (::read(0, &c, 1) != 1 || c == '9') break;
    for (int k = 0; k < touch; ++k) (void)pages[PageOffset(k)];  // volatile: each is read
    if (::write(1, kUpdate, sizeof kUpdate - 1) < 0) return 1;
  }
  static const char kBye[] = "\x1b[?1049l";
  return ::write(1, kBye, sizeof kBye - 1) < 0 ? 1 : 0;
}
