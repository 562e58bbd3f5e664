// The keys in the progress report: per course language with keys recorded, the
// course's keyboard picture with each key shaded by the key model (on one ramp
// from pale to deep orange that red-green colour blindness reads as well, grey
// where a key has too few keys; a character per key without colour), a one-line
// legend, and the five weakest keys; and every recorded key as CSV.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "keystats/keystats.hpp"
#include "progress/recorded_keys.hpp"
#include "progress/report.hpp"

namespace dk::progress {

// The sections of the languages `model` has keys of, English first.
void AppendKeySections(std::string& out, const keystats::KeyModel& model,
                       const ReportOptions& options);

// The CSV of every recorded key: the header, then a line per key as
// AppendKeysCsvRows writes them.
std::string KeysCsvHeader();
void AppendKeysCsvRows(std::string& out, const RecordedKeys& result);

}  // namespace dk::progress
