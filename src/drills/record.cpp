#include "drills/record.hpp"

#include <utility>

#include "drills/keylog.hpp"
#include "drills/sequence.hpp"
#include "machine/results.hpp"
#include "varbl.hpp"

namespace dk {

namespace {

// The parameters every result of the drill in progress shares.
Result DrillResult(Result::Drill drill) {
  Result r;
  r.drill = drill;
  r.english = ENGHEB == 1;  // any other value is the Hebrew course
  r.level = EXECNUM;
  if (EXECNUM == 1) {
    r.row = EXECLINE;
    r.side = SIDE.Length() == 1 ? static_cast<char>(SIDE.At(1)) : 0;
  }
  r.number = J;
  r.errors = BAD;
  r.success_percent = TOTAL;
  return r;
}

}  // namespace

void RecordSeriesResult() {
  if (InstalledResultStore() == nullptr) return;
  Result r = DrillResult(Result::Drill::kKeyLocation);
  r.keys = 20;
  r.keystrokes = KeyLogTake();
  RecordResult(std::move(r));
}

void RecordExerciseResult() {
  if (InstalledResultStore() == nullptr) return;
  // The weak-key drill runs on the sequence drill with sequences of its own.
  const bool weak_keys = SequencesSupplied();
  const bool practice = EXECNUM == 3 && !weak_keys;
  Result r = DrillResult(weak_keys  ? Result::Drill::kWeakKeys
                         : practice ? Result::Drill::kTextPractice
                                    : Result::Drill::kSequence);
  if (weak_keys) r.level = 0;
  if (practice) {
    // Page 414 leaves the number typed ("1" .. "10") in ST3.
    int n = 0;
    for (char c : ST3.View()) n = c >= '0' && c <= '9' ? n * 10 + (c - '0') : n;
    r.level = n;
  }
  r.keys = NUM;
  r.seconds = ZMAN;
  if (ZMAN > 0) r.rate = 60 * NUM / ZMAN;
  r.keystrokes = KeyLogTake();
  RecordResult(std::move(r));
}

}  // namespace dk
