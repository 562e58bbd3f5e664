/*
 * Gives a test an empty scratch folder whose path differs between processes running at once.
 */
#include "support/test_folder.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace dk::test {

std::filesystem::path FreshTestFolder(std::string_view prefix) {
  namespace fs = std::filesystem;
  // current_test_info() is null outside a running test, so call this from inside one.
  const fs::path dir =
      fs::temp_directory_path() / (std::string(prefix) + "-" + std::to_string(::getpid()) + "-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

}  // namespace dk::test
