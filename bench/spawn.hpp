// Runs a program to its end with its standard output read through a pipe: how
// long it took, its wait status and the bytes it wrote. For the benchmarks that
// time the program from outside.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace dk::bench {

struct Spawned {
  double ms = 0;
  int status = -1;
  std::size_t bytes = 0;
};

// `envp` is the program's environment (environ for this one's).
inline Spawned Spawn(const std::vector<std::string>& args, char* const* envp) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int out[2];
  if (::pipe(out) != 0) return {};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  Spawned s;
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const bool started = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp) == 0;
  posix_spawn_file_actions_destroy(&fa);
  ::close(out[1]);
  if (!started) {
    ::close(out[0]);
    return {};
  }
  char buf[65536];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
    s.bytes += static_cast<std::size_t>(n);
  ::close(out[0]);
  ::waitpid(pid, &s.status, 0);
  s.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  return s;
}

}  // namespace dk::bench
