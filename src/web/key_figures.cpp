// The figures for the page: the page writes its stored keys, and its stored
// results, into buffers of this module and gets the figures back as JSON, so that
// the heatmap, the weakest keys, the table and the chart the page draws are the
// report's own.
#include <emscripten.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "keystats/keystats.hpp"
#include "keystats/progress_figures.hpp"
#include "web/key_records.hpp"

namespace {

std::string g_records;
std::string g_results;
std::string g_progress_json;
std::string g_json;

}  // namespace

std::string_view dk::web::PageKeyRecords() { return g_records; }

extern "C" {

// A buffer of `size` bytes for the page's key records (keystats::AddKeyRecords'
// format); valid until the next call.
EMSCRIPTEN_KEEPALIVE uint8_t* dk_web_key_records_buffer(int size) {
  g_records.assign(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  return reinterpret_cast<uint8_t*>(g_records.data());
}

// The figures of the records in the buffer for a target rate in keys per minute
// (0: the default) as NUL-terminated UTF-8 JSON (keystats::FiguresJson), valid
// until the next call; the JSON of no keys when the records are damaged.
EMSCRIPTEN_KEEPALIVE const char* dk_web_key_figures(int target_rate) {
  dk::keystats::KeyModel model(target_rate > 0 ? target_rate : dk::keystats::kDefaultTargetRate);
  dk::keystats::KeyModel none(model.target_rate());
  g_json = dk::keystats::AddKeyRecords(model, g_records) ? dk::keystats::FiguresJson(model)
                                                         : dk::keystats::FiguresJson(none);
  return g_json.c_str();
}

// A buffer of `size` bytes for the page's results as UTF-8 lines
// (keystats::AddResultLines' format); valid until the next call.
EMSCRIPTEN_KEEPALIVE uint8_t* dk_web_progress_buffer(int size) {
  g_results.assign(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  return reinterpret_cast<uint8_t*>(g_results.data());
}

// The progress figures of the results in the buffer on `today` (days since
// 1970-01-01, UTC) as NUL-terminated UTF-8 JSON (keystats::ProgressJson), valid
// until the next call; the JSON of no results when the lines are damaged.
EMSCRIPTEN_KEEPALIVE const char* dk_web_progress_figures(int today) {
  dk::keystats::ProgressTally tally(today);
  if (!dk::keystats::AddResultLines(tally, g_results)) tally = dk::keystats::ProgressTally(today);
  g_progress_json = dk::keystats::ProgressJson(tally.Figures());
  return g_progress_json.c_str();
}

}  // extern "C"
