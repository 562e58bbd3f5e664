// The key records the page last wrote into dk_web_key_records_buffer
// (keystats::AddKeyRecords' format), for the weak-key drill started from the page.
#pragma once

#include <string_view>

namespace dk::web {

std::string_view PageKeyRecords();

}  // namespace dk::web
