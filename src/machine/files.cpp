// File operations over POSIX descriptors, reporting PC error numbers.
#include "machine/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "machine/crt.hpp"

namespace dk {

namespace {
// Typed files keep a descriptor open and fetch one record at a time by offset, while text files
// are read into memory at Reset and parsed from there. Both are named by Assign, then opened by
// Reset through OpenForReading, which searches the data folders. Failures go to SetIOError, and
// Reset, Seek and the reads return early while an error is pending; Assign and Close still run.
std::vector<std::string> (*g_data_dirs_source)() = nullptr;
}  // namespace

void SetDataDirsSource(std::vector<std::string> (*source)()) { g_data_dirs_source = source; }

std::vector<std::string>& DataDirs() {
  static std::vector<std::string> dirs;
  if (auto source = g_data_dirs_source) {
    // Cleared before the call, so the source runs once and a nested DataDirs() call from inside it
    // cannot start it again.
    g_data_dirs_source = nullptr;
    dirs = source();
  }
  return dirs;
}

static bool IsPresent(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string ResolveDataFile(const std::string& name) {
  // A name containing a slash is taken as a path and is not looked up in the data folders.
  if (name.find('/') != std::string::npos || IsPresent(name)) return name;
  for (const std::string& dir : DataDirs()) {
    std::string p = dir + "/" + name;
    if (IsPresent(p)) return p;
  }
  // Nothing was found, so the plain name goes back and the open that follows reports the error.
  return name;
}

int DosError(int err) {
  switch (err) {
    case ENOENT:
      return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return 5;
    default:
      return 5;
  }
}

bool IOResultPending() { return IOResult() != 0; }

// Opens name for reading; returns the descriptor or -1 with the PC error set.
// Only a regular file is accepted (a directory, a FIFO or a device is refused
// with error 5), and the open never waits: a FIFO with no writer would block it
// for good.
static int OpenForReading(const std::string& name) {
  std::string path = ResolveDataFile(name);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    SetIOError(DosError(errno));
    return -1;
  }
  struct stat st {};
  // Checks the descriptor rather than the path, so the file tested is the very one that was
  // opened.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    SetIOError(5);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

void Assign(TypedFile& f, std::string_view name, std::size_t record_size) {
  // Closes the old descriptor first, since the reset below would lose its number and leak it.
  if (f.fd >= 0) ::close(f.fd);
  f = TypedFile{};
  f.name = std::string(name);
  f.record_size = record_size;
}

void Reset(TypedFile& f) {
  if (IOResultPending()) return;
  if (f.fd >= 0) ::close(f.fd);
  // On failure this stores -1, so a later Seek or Read reports 103 once the first error is gone.
  f.fd = OpenForReading(f.name);
  f.record = 0;
}

void Seek(TypedFile& f, long record) {
  if (IOResultPending()) return;
  if (f.fd < 0) {
    SetIOError(103);
    return;
  }
  // Only the number is stored; a record past the end shows up as error 100 at the next Read.
  f.record = record;
}

void Read(TypedFile& f, void* buf) {
  if (IOResultPending()) return;
  if (f.fd < 0) {
    SetIOError(103);
    return;
  }
  if (f.record < 0) {
    SetIOError(100);
    return;
  }
  auto* out = static_cast<char*>(buf);
  std::size_t got = 0;
  // Records count from 0, so record 3 of an 80-byte file starts at byte 240.
  off_t offset = static_cast<off_t>(f.record) * static_cast<off_t>(f.record_size);
  while (got < f.record_size) {
    // pread may return fewer bytes than asked, hence the loop, and it ignores the descriptor's own
    // position, so f.record alone decides where reading happens.
    ssize_t n = ::pread(f.fd, out + got, f.record_size - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetIOError(errno == EISDIR ? 5 : 100);
      return;
    }
    if (n == 0) {
      SetIOError(100);  // beyond the end, or a short last record
      return;
    }
    got += static_cast<std::size_t>(n);
  }
  // Advances only after a full record; after a failure the position stays put and buf may be
  // partly filled.
  ++f.record;
}

void Close(TypedFile& f) {
  if (f.fd >= 0) ::close(f.fd);
  f.fd = -1;
}

void Assign(TextFile& f, std::string_view name) {
  f = TextFile{};
  f.name = std::string(name);
}

void Reset(TextFile& f, std::size_t max_bytes) {
  if (IOResultPending()) return;
  f.open = false;
  // Swapping with an empty string releases the old buffer, which clear() need not do.
  std::string().swap(f.data);
  f.pos = 0;
  int fd = OpenForReading(f.name);
  if (fd < 0) return;
  char buf[4096];
  while (f.data.size() < max_bytes) {
    // The request shrinks near the limit: with max_bytes 5000 and 4096 bytes held, at most 904
    // more are asked for.
    ssize_t n = ::read(fd, buf, std::min(sizeof buf, max_bytes - f.data.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetIOError(DosError(errno));
      ::close(fd);
      f.data.clear();
      return;
    }
    if (n == 0) break;
    f.data.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  f.open = true;
}

// The bounds test must come first to keep the index valid. No reader steps past byte 26, so the
// text stays ended there.
static bool AtEnd(const TextFile& f) { return f.pos >= f.data.size() || f.data[f.pos] == 26; }

std::string ReadChars(TextFile& f, std::size_t capacity) {
  std::string out;
  if (IOResultPending()) return out;
  if (!f.open) {
    SetIOError(103);
    return out;
  }
  while (out.size() < capacity && !AtEnd(f) && f.data[f.pos] != 13) out += f.data[f.pos++];
  return out;
}

void ReadLn(TextFile& f) {
  if (IOResultPending()) return;
  if (!f.open) {
    SetIOError(103);
    return;
  }
  while (!AtEnd(f) && f.data[f.pos] != 13) ++f.pos;
  // With "AB", CR, LF, "C", ReadChars stops at position 2 and ReadLn moves on to 4, the start of
  // "C". A line feed without a carriage return before it does not end a line.
  if (!AtEnd(f) && f.data[f.pos] == 13) {
    ++f.pos;
    if (f.pos < f.data.size() && f.data[f.pos] == 10) ++f.pos;
  }
}

bool Eof(TextFile& f) {
  if (!f.open) return true;
  return AtEnd(f);
}

void Close(TextFile& f) {
  f.open = false;
  std::string().swap(f.data);  // its memory too
  f.pos = 0;
}

}  // namespace dk
