// Faults of the system for tests of the progress store: a tiny file system that
// fills up, and a process of an unprivileged user for whom file modes count.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace dk::test {

// Enters a mount namespace of its own (through a user namespace when not root)
// and mounts a tmpfs of `kib` KiB at `at`; false when the system allows neither.
// For a child process: the mount stays for the rest of the process.
bool MountTinyFileSystem(const std::filesystem::path& at, int kib);

// The user RunUnprivileged runs as when the test runs as root.
inline constexpr unsigned kNobody = 65534;

// Runs `check` in a child process as an unprivileged user (kNobody, when the
// test runs as root: root ignores file modes), after handing it `dir`, and
// `privileged` before, in the child as the test's user (a mount, say; what it
// returns, unless "", is the answer). What `check` returns comes back ("" when
// all is well), or what went wrong: "timed out after N s" (the child is killed)
// or "ended by signal N".
std::string RunUnprivileged(const std::filesystem::path& dir, int timeout_s,
                            const std::function<std::string()>& check,
                            const std::function<std::string()>& privileged = nullptr);

}  // namespace dk::test
