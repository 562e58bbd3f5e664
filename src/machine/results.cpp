/*
 * Keeps one store pointer and one front-end name for the whole program, and completes each result
 * before handing it to that store.
 */
#include "machine/results.hpp"

#include <chrono>

namespace dk {

namespace {
// Not owned: the store must stay alive until another one, or nullptr, is installed.
ResultStore* g_store = nullptr;
std::string g_front_end;
}  // namespace

void InstallResultStore(ResultStore* store, std::string_view front_end) {
  g_store = store;
  g_front_end = front_end;
}

ResultStore* InstalledResultStore() { return g_store; }

void RecordResult(Result result) {
  if (g_store == nullptr) return;
  // Zero stands for not set; an end time the caller gave is kept.
  if (result.ended_at == 0) {
    result.ended_at = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  }
  if (result.front_end.empty()) result.front_end = g_front_end;
  g_store->Record(result);
}

std::string_view DrillName(Result::Drill drill) {
  switch (drill) {
    case Result::Drill::kKeyLocation:
      return "key location";
    case Result::Drill::kSequence:
      return "sequence";
    case Result::Drill::kTextPractice:
      return "text practice";
    case Result::Drill::kWeakKeys:
      return "weak keys";
  }
  return "unknown";
}

}  // namespace dk
