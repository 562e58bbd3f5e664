// The drill screen: the title and the results table, and the texts both drills
// write around them.
#pragma once

#include <string_view>

#include "console/cp862.hpp"

namespace dk {

// EXECNAME: the drill's title EXECNM in its white frame at the top left.
void EXECNAME();
// EXECTAB: the results table's caption, frame and column headings.
void EXECTAB();

// The hint on the bottom row while a drill waits for keys ("press Esc to leave").
inline constexpr std::string_view kEscHint = "האיציל-Esc  שקה"_cp;
// After an exercise or a series: "end of exercise no.:", then the prompt "press
// ENTER to start the next exercise (Esc to leave)".
inline constexpr std::string_view kEndOfExercise = ":סמ לוגרת םויס"_cp;
inline constexpr std::string_view kNextPrompt = "(האיציל Esc) אבה ליגרתה תליחתל ENTER שקה"_cp;
static_assert(kEscHint.size() == 15 && kEndOfExercise.size() == 14 && kNextPrompt.size() == 40);

}  // namespace dk
