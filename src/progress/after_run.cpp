/*
 * Builds the closing line from one load of the database. The count and best rate cover only
 * results that ended on `today`; the weak keys come from the model handed to LoadResults, which
 * this day filter does not touch.
 */
#include "progress/after_run.hpp"

#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <vector>

#include "keystats/keystats.hpp"
#include "machine/shown.hpp"
#include "progress/report.hpp"

namespace dk::progress {

constexpr std::size_t kWeakestNamed = 3;

std::string AfterRunLine(const std::string& db_path, int target_rate, long today) {
  struct stat st {};
  if (db_path.empty() || ::stat(db_path.c_str(), &st) != 0) return {};
  std::vector<StoredResult> results;
  keystats::KeyModel model(target_rate);
  std::string error;
  if (!LoadResults(db_path, results, &model, error)) return {};
  int exercises = 0;
  std::optional<int> best;
  bool english = false;  // the language of the last result today
  // The last match sets `english`, so the order LoadResults gives decides which language's weak
  // keys are named.
  for (const StoredResult& r : results) {
    if (DayNumber(r.ended_at) != today) continue;
    ++exercises;
    // A result may have no rate: none, 120 and 95 give a best of 120, and if none has one the line
    // leaves the best out.
    if (r.rate && (!best || *r.rate > *best)) best = r.rate;
    english = r.language == "English";
  }
  if (exercises == 0) return {};
  std::string line =
      "Today: " + std::to_string(exercises) + (exercises == 1 ? " exercise" : " exercises");
  if (best) line += ", best " + std::to_string(*best) + " keys/min";
  std::vector<keystats::KeyFigure> weak = model.WeakKeys(english);
  if (weak.empty()) {
    line += "; no weak keys yet";
  } else {
    line += weak.size() == 1 ? "; weakest key:" : "; weakest keys:";
    // With five weak keys the line says "weakest keys:" and names the first three.
    for (std::size_t i = 0; i < weak.size() && i < kWeakestNamed; ++i) {
      line += ' ';
      line += Shown(keystats::KeyName(weak[i]));
    }
  }
  line +=
      ". Report: daktilorama --progress; practice of the weakest keys: daktilorama --weak-keys\n";
  return line;
}

std::string AfterRunLine(const std::string& db_path, int target_rate) {
  auto now = std::chrono::system_clock::now();
  long today = std::chrono::floor<std::chrono::days>(now).time_since_epoch().count();
  return AfterRunLine(db_path, target_rate, today);
}

}  // namespace dk::progress
