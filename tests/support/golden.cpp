// Golden screen checks.
#include "support/golden.hpp"

#include <gtest/gtest.h>

#include "support/script_platform.hpp"

namespace dk::test {

// Compares screens as text; the Console overload converts its screen first and shares the string
// comparison.
void ExpectGolden(const std::string& name, const std::string& actual) {
  const std::string golden = ReadGolden(name);
  // An empty golden file fails even if actual is empty too, and no .actual is written.
  if (golden.empty()) {
    ADD_FAILURE() << "golden file " << name << " is missing or empty";
    return;
  }
  if (golden == actual) return;
  WriteActual(name, actual);
  ADD_FAILURE() << name << " differs; see " << name << ".actual\n" << SideBySide(golden, actual);
}

void ExpectGolden(const std::string& name, const Console& screen) {
  ExpectGolden(name, ScreenText(screen));
}

}  // namespace dk::test
