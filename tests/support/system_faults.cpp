/*
 * Mounts a size-limited tmpfs in a private mount namespace, and runs a check in a forked child
 * without root rights, its text coming back through a pipe. The namespace change applies to the
 * calling process and is not undone here. Failures of the child's set-up, exceptions, timeouts and
 * signals come back as text in the same string as the check's own result.
 */
#include "support/system_faults.hpp"

#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

namespace dk::test {

namespace fs = std::filesystem;

bool MountTinyFileSystem(const fs::path& at, int kib) {
  // Read before unshare: inside a new user namespace without maps these calls no longer return the
  // outer ids that the maps need.
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (::unshare(CLONE_NEWNS) != 0) {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    auto write = [](const char* file, const std::string& text) {
      std::ofstream f(file);
      f << text;
      // The flush makes the kernel's refusal of a map show in the stream state.
      return static_cast<bool>(f.flush());
    };
    // Without privileges the kernel accepts gid_map only after setgroups is denied.
    write("/proc/self/setgroups", "deny");
    if (!write("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return false;
  }
  // Private propagation keeps the tmpfs from appearing in the parent namespace.
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  fs::create_directories(at);
  std::string options = "size=" + std::to_string(kib) + "k,mode=0700";
  return ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

std::string RunUnprivileged(const fs::path& dir, int timeout_s,
                            const std::function<std::string()>& check,
                            const std::function<std::string()>& privileged) {
  const bool root = ::geteuid() == 0;
  if (root && ::chown(dir.c_str(), kNobody, kNobody) != 0)
    return "cannot hand over " + dir.string();
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  pid_t pid = ::fork();
  if (pid < 0) return "no fork";
  if (pid == 0) {
    ::close(out[0]);
    std::string text;
    try {
      if (privileged) text = privileged();
      // Groups and gid go before the uid, since giving up root first would take away the right to
      // change them.
      const bool dropped = text.empty() && (!root || (::setgroups(0, nullptr) == 0 &&
                                                      ::setresgid(kNobody, kNobody, kNobody) == 0 &&
                                                      ::setresuid(kNobody, kNobody, kNobody) == 0));
      if (dropped)
        text = check();
      else if (text.empty())
        text = "cannot become an unprivileged user";
    } catch (const std::exception& e) {
      text = std::string("exception: ") + e.what();
    }
    for (std::size_t at = 0; at < text.size();) {
      ssize_t n = ::write(out[1], text.data() + at, text.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    // Skips the exit handlers and stdio buffers inherited from the parent.
    _exit(0);
  }
  ::close(out[1]);
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  bool timed_out = false;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) {
      timed_out = true;
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    // A timeout or an interrupted poll goes round again; the fixed deadline ends the loop.
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[4096];
    ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  // Killed before waitpid, which would otherwise block on a hung child.
  if (timed_out) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (root) {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec))
      if (::lchown(e.path().c_str(), 0, 0) != 0) break;
    if (::chown(dir.c_str(), 0, 0) != 0) return "cannot take back " + dir.string();
  }
  // Tested before the signal, or the SIGKILL above would be reported instead.
  if (timed_out) return "timed out after " + std::to_string(timeout_s) + " s";
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  return got;
}

}  // namespace dk::test
