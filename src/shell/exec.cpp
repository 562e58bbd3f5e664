// The lesson page sequencer: runs the page whose number PGNM holds until the
// number leaves the course. It keeps no state of its own: going back, repeating
// a drill and crossing chapters are all just values the prompts leave in PGNM.
#include <array>

#include "shell/practice_page.hpp"
#include "shell/drill_pages.hpp"
#include "shell/exec.hpp"
#include "shell/text_pages.hpp"
#include "varbl.hpp"

namespace dk {

namespace {

constexpr int kFirstPage = 382;
constexpr int kLastPage = 414;

using PageProc = void (*)();

// Page kFirstPage + n is kPages[n].
constexpr std::array<PageProc, kLastPage - kFirstPage + 1> kPages = {
    PAGE382, PAGE383, PAGE384, PAGE385, PAGE386, PAGE387, PAGE388, PAGE389, PAGE390,
    PAGE391, PAGE392, PAGE393, PAGE394, PAGE395, PAGE396, PAGE397, PAGE398, PAGE399,
    PAGE400, PAGE401, PAGE402, PAGE403, PAGE404, PAGE405, PAGE406, PAGE407, PAGE408,
    PAGE409, PAGE410, PAGE411, PAGE412, PAGE413, PAGE414,
};

}  // namespace

void EXEC() {
  while (PGNM >= kFirstPage && PGNM <= kLastPage) kPages[PGNM - kFirstPage]();
}

}  // namespace dk
