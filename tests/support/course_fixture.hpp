// A test fixture that runs course code on a fresh console and a scripted
// platform, in a temporary current directory, with every shared variable at its
// start-up value.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/crt.hpp"
#include "support/script_platform.hpp"

namespace dk::test {

// Puts every shared variable back to its value at program start, the legend
// vectors filled, KB1..KB3 = -1, the random seed fixed.
void ResetSharedState();

// One BT.DAT record for a fixture file.
struct Record {
  int16_t row = 0;
  std::string text;  // code page 862
  int length = -1;   // length byte; -1 = text.size()
};
// Writes records back to back as 75-byte BT.DAT records.
void WriteBtDat(const std::filesystem::path& path, const std::vector<Record>& records);
// A BT.DAT of `count` records where record n reads "R<n>" at row 2 + n % 22.
std::vector<Record> NumberedRecords(int count);

class CourseTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A fresh start inside one test, for a table of cases: TearDown, then SetUp.
  void Restart() {
    TearDown();
    SetUp();
  }
  // Opens a BT.DAT written into the temporary folder as TXTFILE5.
  void OpenBtDat(const std::vector<Record>& records);
  Console& con() { return CON(); }

  ScriptPlatform keys{CON()};
  std::filesystem::path dir;

 private:
  std::filesystem::path old_cwd_;
};

}  // namespace dk::test
