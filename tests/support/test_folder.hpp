// A folder of the running test's own under the system's temporary folder.
#pragma once

#include <filesystem>
#include <string_view>

namespace dk::test {

// <tmp>/<prefix>-<pid>-<the running test's name>, made anew and empty.
std::filesystem::path FreshTestFolder(std::string_view prefix);

}  // namespace dk::test
