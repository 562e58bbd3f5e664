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
  // The counting loop: one added per pass until a key is waiting. The time base
  // assumes that a pass of the sequence drill's key wait lasts 140/60 times as
  // long as a pass here, so this loop passes at 140/60 times the drill's rate.
  TMLOOP = TMLOOP + static_cast<double>(CountedKeyWait(kCountingPassesPerMinute));
  CH = ReadKey();  // the stop key
  TMLOOP = TMLOOP / 140.0;
  GotoXY(37, 12);
  WriteReal(TMLOOP, 17);
  CH = ReadKey();  // any key ends the display
  ClrScr();
}

}  // namespace dk
