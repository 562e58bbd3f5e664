// The key model for the page: the page writes its stored keys into a buffer of
// this module and gets the model's figures back as JSON, so that the heatmap and
// the weakest keys the page draws are the report's own.
#include <emscripten.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "keystats/keystats.hpp"
#include "web/key_records.hpp"

namespace {

std::string g_records;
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

}  // extern "C"
