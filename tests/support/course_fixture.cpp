// The course test fixture.
#include "support/course_fixture.hpp"

#include <unistd.h>

#include <fstream>

#include "keyboard/model.hpp"
#include "machine/files.hpp"
#include "varbl.hpp"

namespace dk::test {

// Runs each test from its own temporary directory with start-up state, and builds BT.DAT files
// there. SetUp enters the directory before OpenBtDat writes and opens the file, and TearDown
// closes it and goes back before deleting the directory.
void ResetSharedState() {
  CON().Reset();
  ResetVARBL();
  RandSeed = 12345;
  FillLegendVectors();
}

void WriteBtDat(const std::filesystem::path& path, const std::vector<Record>& records) {
  std::ofstream out(path, std::ios::binary);
  for (const Record& r : records) {
    unsigned char rec[75] = {};
    // Low byte first: row 258 is stored as 2, 1.
    rec[0] = static_cast<unsigned char>(r.row & 0xFF);
    rec[1] = static_cast<unsigned char>((r.row >> 8) & 0xFF);
    rec[2] = static_cast<unsigned char>(r.length >= 0 ? r.length : static_cast<int>(r.text.size()));
    // Text stops at 72 bytes, which with the 3 before it fills the record; shorter text leaves
    // zeros behind it. The length byte is not cut to match.
    for (std::size_t k = 0; k < r.text.size() && k < 72; ++k)
      rec[3 + k] = static_cast<unsigned char>(r.text[k]);
    out.write(reinterpret_cast<const char*>(rec), sizeof rec);
  }
}

std::vector<Record> NumberedRecords(int count) {
  std::vector<Record> v;
  // Rows run from 2 to 23, so record 22 is on row 2 again.
  for (int n = 0; n < count; ++n)
    v.push_back({static_cast<int16_t>(2 + n % 22), "R" + std::to_string(n)});
  return v;
}

void CourseTest::SetUp() {
  old_cwd_ = std::filesystem::current_path();
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  // A slash, as in parameterized test names, would split the name into nested folders.
  for (char& c : name)
    if (c == '/') c = '_';
  dir = std::filesystem::temp_directory_path() /
        ("dk-test-" + std::to_string(::getpid()) + "-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  DataDirs().clear();
  ResetSharedState();
  keys.Clear();
  InstallPlatform(&keys);
}

void CourseTest::TearDown() {
  InstallPlatform(nullptr);
  Close(TXTFILE5);
  std::filesystem::current_path(old_cwd_);
  std::filesystem::remove_all(dir);
}

void CourseTest::OpenBtDat(const std::vector<Record>& records) {
  WriteBtDat(dir / "BT.DAT", records);
  Assign(TXTFILE5, "BT.DAT", TXT5::kSize);
  Reset(TXTFILE5);
  ASSERT_EQ(IOResult(), 0);
}

}  // namespace dk::test
