// The little JSON the browser's page reads from the key model and the progress
// figures.
#pragma once

#include <string>
#include <string_view>

namespace dk::keystats {

// `s` as a JSON string, quotes included: " and \ escaped, control characters as
// \u00XX; other bytes (UTF-8) as they are.
void AppendJsonString(std::string& out, std::string_view s);
// A number as JSON, to six significant digits.
void AppendJsonNumber(std::string& out, double v);

}  // namespace dk::keystats
