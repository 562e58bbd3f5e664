// The clock calibration: the learner times one minute between two key presses
// while a polling loop counts its passes; the count divided by 140 becomes
// TMLOOP, the sequence drill's idle key-wait passes per second.
#include <string_view>

#include "console/cp862.hpp"
#include "drills/chktime.hpp"
#include "machine/crt.hpp"
#include "varbl.hpp"

namespace dk {

namespace {

constexpr std::string_view kInstructions[] = {
    "  -- ימינפ ןועש אלל םיבשחמל תדעוימ הקידבה --  "_cp,
    "        השקה בצק תקידב ךרוצל ןמז תדידמ        "_cp,
    ".12 וא 6 לע עיבצי תוינשה גוחמש דע ךנועש תא קודב"_cp,
    "   שקמ לע בוש שקהו המלש הקד ןתמה ,שקמ לע שקה   "_cp,
};
static_assert(kInstructions[0].size() == 46 && kInstructions[1].size() == 46);
static_assert(kInstructions[2].size() == 47 && kInstructions[3].size() == 47);
constexpr std::string_view kMeasuring = "הדידמ"_cp;
static_assert(kMeasuring.size() == 5);

// The time base assumes that one pass of the sequence drill's key wait lasts
// 140/60 times as long as one pass of the counting loop here. Both loops spend
// nearly all their time in the sleep inside KeyPressed, so the counting loop
// polls with the drill's sleep shortened by 60/140, and puts the default (no
// sleep) back after.
constexpr int kCountingPollWaitMicros = kKeyPollWaitMicros * 60 / 140;

struct CountingPollWait {
  CountingPollWait() { SetKeyPollWait(kCountingPollWaitMicros); }
  ~CountingPollWait() { SetKeyPollWait(kKeyCheckWaitMicros); }
  CountingPollWait(const CountingPollWait&) = delete;
  CountingPollWait& operator=(const CountingPollWait&) = delete;
};

// Keeps the loop's comparison as part of each pass's work.
volatile bool g_first_pass = false;

}  // namespace

void CHKTIME() {
  ClrScr();
  for (int k = 0; k < 4; ++k) {
    GotoXY(15, 4 + 2 * k);
    Write(kInstructions[k]);
  }
  CH = ReadKey();  // the start key
  TMLOOP = 1.0;
  GotoXY(37, 10);
  Write(kMeasuring);
  {
    CountingPollWait wait;
    while (!KeyPressed()) {
      TMLOOP = TMLOOP + 1.0;
      g_first_pass = TMLOOP == 1.0;
    }
  }
  CH = ReadKey();  // the stop key
  TMLOOP = TMLOOP / 140.0;
  GotoXY(37, 12);
  WriteReal(TMLOOP, 17);
  CH = ReadKey();  // any key ends the display
  ClrScr();
}

}  // namespace dk
