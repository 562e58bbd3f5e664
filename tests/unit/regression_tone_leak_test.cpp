// Regression: opening and closing the tone device left SDL's per-thread data of
// the opener and closer threads behind, a definite leak at every run. In a build
// with AddressSanitizer the leak checker runs right after the device has been
// opened and closed a few times (on SDL's dummy driver, a device that opens; and
// on a driver that does not exist, an open that fails); elsewhere the test is
// skipped (valgrind covers it there: scripts/memcheck.sh).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "tone/tone.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define DK_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DK_LEAK_CHECK 1
#endif
#endif

#ifdef DK_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace dk {
namespace {

TEST(RegressionToneLeakTest, OpenAndCloseLeaveNothingBehind) {
#ifndef DK_LEAK_CHECK
  GTEST_SKIP() << "needs a build with AddressSanitizer (-DDK_SANITIZE=ON)";
#else
  const char* old = ::getenv("SDL_AUDIODRIVER");
  std::string saved = old ? old : "";
  for (const char* driver : {"dummy", "no-such-driver"}) {
    SCOPED_TRACE(driver);
    ::setenv("SDL_AUDIODRIVER", driver, 1);
    for (int round = 0; round < 3; ++round) {
      Tone tone;
      tone.Open();
      tone.Sound(300);
      tone.NoSound();
      tone.Close();
    }
  }
  if (old) {
    ::setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  } else {
    ::unsetenv("SDL_AUDIODRIVER");
  }
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "leaks are listed above";
#endif
}

}  // namespace
}  // namespace dk
