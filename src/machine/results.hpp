// The results the course shows, handed to a store that keeps them. The course
// records every finished key-location series and every finished sequence or
// text-practice exercise here, as soon as it is known, before its row is drawn
// (a program stopped right after the last key keeps it); each front end
// installs the store it keeps results in (a database file, the browser's
// storage), or none, and then nothing is kept. The interface knows nothing of
// how a store keeps its results.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/keystrokes.hpp"

namespace dk {

struct Result {
  enum class Drill { kKeyLocation, kSequence, kTextPractice, kWeakKeys };
  Drill drill = Drill::kKeyLocation;
  bool english = false;  // the course language: English, else Hebrew
  // The drill kind (key location 1 to 3, sequence 1 or 2), or the practice file
  // number (1 to 10) for text practice; 0 for the weak-key drill.
  int level = 0;
  // The keyboard row (1 to 4) and hand ('R' or 'L') of a one-half-row drill;
  // 0 for the others.
  int row = 0;
  char side = 0;
  int number = 0;  // the series or exercise number on the screen
  int keys = 0;    // trials of a series, characters of an exercise
  int errors = 0;
  double success_percent = 0;  // as computed for the screen, before rounding
  std::optional<int> seconds;  // an exercise's time
  std::optional<int> rate;     // keys per minute; none when the time was 0 s
  int64_t ended_at = 0;        // seconds since 1970-01-01 00:00 UTC
  std::string front_end;       // "terminal", "window", "browser"
  // Every key the drill judged in this series or exercise, in the order typed;
  // kept in the same transaction as the result row.
  std::vector<KeyStroke> keystrokes;
};

class ResultStore {
 public:
  virtual ~ResultStore() = default;
  // Keeps one result. Never throws for a failure of its own and never shows
  // anything: a store that cannot keep a result remembers why for its own report.
  virtual void Record(const Result& result) = 0;
};

// The store of the running program, set once by main() or by a test; nullptr
// (the start) keeps nothing. `front_end` names the front end in every result.
void InstallResultStore(ResultStore* store, std::string_view front_end);
ResultStore* InstalledResultStore();

// Gives a result to the installed store, with its end time (now) and the front
// end filled in; does nothing when no store is installed.
void RecordResult(Result result);

// The drill's name in files and reports: "key location", "sequence", "text practice",
// "weak keys".
std::string_view DrillName(Result::Drill drill);

}  // namespace dk
