// Checking a screen against its golden file in tests/golden.
#pragma once

#include <string>

#include "console/console.hpp"

namespace dk::test {

// Fails the current test unless `actual` (a screen as ScreenText gives it) is the
// golden file `name`, which must exist. On a difference it writes
// tests/golden/<name>.actual and shows the two side by side, the rows that differ
// marked.
void ExpectGolden(const std::string& name, const std::string& actual);
// The same for the glyphs of a console.
void ExpectGolden(const std::string& name, const Console& screen);

}  // namespace dk::test
