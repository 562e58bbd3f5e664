// Typed files of fixed records and text files, with the PC run-time's error
// results: 2 file not found, 3 path not found, 4 too many open files, 5 access
// denied, 100 read beyond end of file, 103 file not open. A failed operation
// leaves its error pending (see crt.hpp); while one is pending every file
// operation does nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/pstring.hpp"

namespace dk {

// Folders searched, in order, for a data file that is not in the current
// directory: the build tree's data folder and the installed share folder. The
// first use takes them from the function given to SetDataDirsSource, if any.
std::vector<std::string>& DataDirs();
// Where DataDirs comes from when first used: lets the program find its own
// folder only when a data file is not in the current directory.
void SetDataDirsSource(std::vector<std::string> (*source)());
// The path a data file is opened from: the name itself when it exists in the
// current directory, else the first copy in DataDirs(), else the name.
std::string ResolveDataFile(const std::string& name);

// The PC error number of an errno from opening or reading a file.
int DosError(int err);

// True while an I/O error is pending.
bool IOResultPending();

struct TypedFile {
  std::string name;
  std::size_t record_size = 0;
  int fd = -1;
  long record = 0;
};

void Assign(TypedFile& f, std::string_view name, std::size_t record_size);
// Opens an existing file for reading (the course never writes to its files).
void Reset(TypedFile& f);
void Seek(TypedFile& f, long record);
// Reads one record into buf (record_size bytes) and advances.
void Read(TypedFile& f, void* buf);
void Close(TypedFile& f);

struct TextFile {
  std::string name;
  std::string data;  // the file (or its first bytes, see Reset), read at Reset
  std::size_t pos = 0;
  bool open = false;
};

void Assign(TextFile& f, std::string_view name);
// Opens the file and reads it, or its first max_bytes only: the rest is not
// read, and the text ends there.
void Reset(TextFile& f, std::size_t max_bytes = SIZE_MAX);
// Reads up to `capacity` characters of the current line; leaves the line end unread.
std::string ReadChars(TextFile& f, std::size_t capacity);
template <int N>
void Read(TextFile& f, PString<N>& s) {
  std::string t = ReadChars(f, N);
  if (IOResultPending()) return;
  s = t;
}
// Skips the rest of the line and its line end: a carriage return, and a line feed after it.
void ReadLn(TextFile& f);
// True at the physical end of the file or at a Ctrl-Z, and for a file that is not open.
bool Eof(TextFile& f);
void Close(TextFile& f);

}  // namespace dk
