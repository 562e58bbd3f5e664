// The two hands, drawn with double-line box characters from the top row Y, and
// the Hebrew finger names above them. Every character of a piece is written,
// blanks included, so the hands replace what was under them.
#include "keyboard/hands.hpp"
#include "course/pascal.hpp"

#include <string_view>

#include "console/cp862.hpp"
#include "course/helpers.hpp"
#include "machine/crt.hpp"
#include "varbl.hpp"

namespace dk {

namespace {

// The pieces of one hand, 19 cells wide.
constexpr std::string_view kTips = "╔══╗ ╔══╗ ╔══╗ ╔══╗"_cp;
constexpr std::string_view kNails = "║╔╗║ ║╔╗║ ║╔╗║ ║╔╗║"_cp;
constexpr std::string_view kFingers = "║  ║ ║  ║ ║  ║ ║  ║"_cp;
constexpr std::string_view kKnuckles = "║  ╚═╝  ╚═╝  ╚═╝  ║"_cp;
constexpr std::string_view kPalm = "║                 ║"_cp;
// The thumbs between the hands, 12 cells wide.
constexpr std::string_view kThumbTips = "║ ╔══╗╔══╗ ║"_cp;
constexpr std::string_view kThumbNails = "╠═╝╔╗║║╔╗╚═╣"_cp;
constexpr std::string_view kThumbSides = "     ║║     "_cp;
constexpr std::string_view kThumbRoots = "╠════╝╚════╣"_cp;
static_assert(kTips.size() == 19 && kNails.size() == 19 && kFingers.size() == 19);
static_assert(kKnuckles.size() == 19 && kPalm.size() == 19);
static_assert(kThumbTips.size() == 12 && kThumbNails.size() == 12);
static_assert(kThumbSides.size() == 12 && kThumbRoots.size() == 12);

// Finger names as they stand on the screen: the left hand from its little
// finger, the right hand from its index finger, and the thumbs.
constexpr std::string_view kLeftNames = "תרז הצימק המא עבצא"_cp;
constexpr std::string_view kRightNames = "עבצא המא הצימק תרז"_cp;
constexpr std::string_view kThumbsName = "םילדוגא"_cp;
static_assert(kLeftNames.size() == 18 && kRightNames.size() == 18 && kThumbsName.size() == 7);

// Left hand from column 9, right hand from column 38, thumbs from column 27.
constexpr int kLeft = 9;
constexpr int kRight = 38;
constexpr int kThumbCol = 27;

void BothHands(int row, std::string_view piece) {
  WriteAt(kLeft, row, piece);
  WriteAt(kRight, row, piece);
}

}  // namespace

void DOHANDS() {
  WHITE();
  WriteAt(kLeft, Y, kTips);
  WriteAt(kLeft, Y + 1, kNails);
  WriteAt(kRight, Y, kTips);
  WriteAt(kRight, Y + 1, kNails);
  // Counted loops stop on their last value, which they leave in I.
  ForTo(I, 2, 7, [] { BothHands(Y + I, kFingers); });
  BothHands(Y + 8, kKnuckles);
  ForTo(I, 9, 10, [] { BothHands(Y + I, kPalm); });
  // The thumbs last: they overwrite the inner edge of each hand on their rows.
  WriteAt(kThumbCol, Y + 5, kThumbTips);
  WriteAt(kThumbCol, Y + 6, kThumbNails);
  WriteAt(kThumbCol, Y + 7, kThumbSides);
  WriteAt(kThumbCol, Y + 8, kThumbRoots);
}

void FINGNAMES() {
  RED();
  WriteAt(10, 12, kLeftNames);
  WriteAt(39, 12, kRightNames);
  WriteAt(30, 17, kThumbsName);
}

}  // namespace dk
