// The sequence drill: random key sequences (kinds 1, 2) or practice lines (kind 3).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace dk {

// Sequences from elsewhere in place of the kind's own (the weak-key drill):
// `next` gives each exercise's sequence in screen order (1 to 41 characters), and
// `title_text` stands after EXECNM in the title box in place of the drill's own
// text. The drill's screen, judging, timing and results are the same.
struct SequenceSupplier {
  std::function<std::string()> next;
  std::string_view title_text;
};
// Installs `supplier` for the drills that follow; one with an empty `next` brings
// the kinds' own sequences back.
void SetSequenceSupplier(SequenceSupplier supplier);
// True while a supplier gives the sequences.
bool SequencesSupplied();

// PRC3KOT: the fixed part of the drill screen, the title box with EXECNM and the
// empty results table; EXECSTR := empty, LINE := 3.
void PRC3KOT();
// EXECPROC3: the sequence drill of kind EXECNUM: IRN timed exercises, four boxes a
// screen, each with its results row; returns on Esc or after the last exercise.
void EXECPROC3();

}  // namespace dk
