// The fixed pieces of the key-location drill's screen: the title box with the
// drill's title, and the empty results table with one row per series. Both draw
// at fixed places on the whole screen, on the background in force (black).
#include "drills/screen.hpp"

#include <array>
#include <string_view>

#include "console/cp862.hpp"
#include "course/helpers.hpp"
#include "machine/crt.hpp"
#include "varbl.hpp"

namespace dk {

namespace {

constexpr std::string_view kNameTop = "╔══════════════════════════════════════╗"_cp;
constexpr std::string_view kNameMid = "║                                      ║"_cp;
constexpr std::string_view kNameBottom = "╚══════════════════════════════════════╝"_cp;
static_assert(kNameTop.size() == 40 && kNameMid.size() == 40 && kNameBottom.size() == 40);

constexpr std::string_view kTableCaption = "  םיליגרת תואצות תלבט"_cp;
constexpr std::string_view kTableTop = "╔════════════════════╗"_cp;
static_assert(kTableCaption.size() == 21 && kTableTop.size() == 22);
constexpr char kTopJunction = static_cast<char>(203);  // ╦

// Rows 4 to 10 of the table: the two heading lines, the separator, the three
// result rows (series numbers 1 to 3 in column 76) and the bottom edge.
constexpr std::array<std::string_view, 7> kTableRows = {
    "║  זוחא ║   כ\"הס ║   ║"_cp, "║ החלצה ║ תואיגש ║ # ║"_cp, "╠═══════╬════════╬═══╣"_cp,
    "║       ║        ║ 1 ║"_cp,  "║       ║        ║ 2 ║"_cp, "║       ║        ║ 3 ║"_cp,
    "╚═══════╩════════╩═══╝"_cp,
};
static_assert([] {
  for (std::string_view r : kTableRows)
    if (r.size() != 22) return false;
  return true;
}());

}  // namespace

void EXECNAME() {
  TextColor(15);
  WriteAt(9, 2, kNameTop);
  WriteAt(9, 3, kNameMid);
  WriteAt(9, 4, kNameBottom);
  TextColor(13);
  WriteAt(12, 3, EXECNM);
  NORCLR();
}

void EXECTAB() {
  TextColor(4);
  WriteAt(57, 2, kTableCaption);
  TextColor(15);
  WriteAt(57, 3, kTableTop);
  WriteAt(65, 3, std::string_view(&kTopJunction, 1));
  WriteAt(74, 3, std::string_view(&kTopJunction, 1));
  for (std::size_t r = 0; r < kTableRows.size(); ++r)
    WriteAt(57, 4 + static_cast<int>(r), kTableRows[r]);
  NORCLR();
}

}  // namespace dk
