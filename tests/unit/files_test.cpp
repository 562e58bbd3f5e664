// Typed and text files: error numbers, the pending error, the line rules and the
// data-folder fallback.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "machine/files.hpp"
#include "support/course_fixture.hpp"

namespace dk {
namespace {

namespace fs = std::filesystem;

// The tests put files into `dir`, open them by relative name with Assign and Reset, and judge the
// result by IOResult and by what Read delivers, so they count on `dir` being the current
// directory. A failed operation leaves an error pending that blocks later file operations, and
// asking for it with IOResult does not clear it. After an error a test therefore calls Restart
// before its next case, which also gives it a folder without the earlier files.
class FilesTest : public test::CourseTest {
 protected:
  // Binary mode keeps CR, LF and Ctrl-Z bytes exactly as given. The stream is a temporary, so the
  // file is flushed and closed before the caller opens it.
  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
};

TEST_F(FilesTest, OpenErrors) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    int error;
  } cases[] = {
      {"missing", [](const fs::path&) {}, 2},
      {"a directory", [](const fs::path& p) { fs::create_directory(p); }, 5},
      // Refused at once: opening a FIFO without a writer would wait for good.
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, 5},
      {"a link to a character device",
       [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, 5},
      {"read-only opens",
       [](const fs::path& p) {
         // Written while the file is still writable; after the permission change, Reset must
         // succeed with read access alone.
         std::ofstream(p) << "x";
         fs::permissions(p, fs::perms::owner_read);
       },
       0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Must come before make: create_symlink and mkfifo fail when T.DAT already exists.
    Restart();
    k.make(dir / "T.DAT");
    TypedFile f;
    Assign(f, "T.DAT", 75);
    Reset(f);
    EXPECT_EQ(IOResult(), k.error);
    Close(f);
  }
  // A path through a plain file: path not found.
  Restart();
  std::ofstream(dir / "F") << "x";
  TypedFile f;
  Assign(f, "F/T.DAT", 75);
  Reset(f);
  EXPECT_EQ(IOResult(), 3);
}

TEST_F(FilesTest, UnreadableByPermissionIsError5) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  WriteFile("T.DAT", "x");
  fs::permissions(dir / "T.DAT", fs::perms::none);
  TypedFile f;
  Assign(f, "T.DAT", 75);
  Reset(f);
  EXPECT_EQ(IOResult(), 5);
}

TEST_F(FilesTest, RecordsAndReadsBeyondTheEnd) {
  // 160 bytes: record 0 at byte 0, record 1 at byte 75, and 10 bytes of a record 2 starting at
  // byte 150.
  std::string data(75 * 2 + 10, '\0');
  for (int r = 0; r < 2; ++r) data[75 * r + 3] = static_cast<char>('A' + r);
  WriteFile("T.DAT", data);
  TypedFile f;
  Assign(f, "T.DAT", 75);
  Reset(f);
  unsigned char rec[75];
  Seek(f, 1);
  Read(f, rec);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(rec[3], 'B');
  Seek(f, 0);
  Read(f, rec);
  EXPECT_EQ(rec[3], 'A');
  Read(f, rec);  // sequential: record 1
  EXPECT_EQ(rec[3], 'B');
  Read(f, rec);  // record 2 is only 10 bytes long
  EXPECT_EQ(IOResult(), 100);
  // While the error is pending, file operations do nothing.
  rec[3] = 0;
  // Had these two calls run, rec[3] would be 'A' again; it stays 0.
  Seek(f, 0);
  Read(f, rec);
  EXPECT_EQ(rec[3], 0);
  EXPECT_EQ(IOResult(), 100);
}

TEST_F(FilesTest, DataFolderFallback) {
  fs::create_directories(dir / "share");
  std::ofstream(dir / "share" / "X.DAT") << "shared";
  DataDirs() = {(dir / "missing").string(), (dir / "share").string()};
  EXPECT_EQ(ResolveDataFile("X.DAT"), (dir / "share" / "X.DAT").string());
  std::ofstream(dir / "X.DAT") << "local";  // the current directory wins
  EXPECT_EQ(ResolveDataFile("X.DAT"), "X.DAT");
  EXPECT_EQ(ResolveDataFile("Y.DAT"), "Y.DAT");
}

TEST_F(FilesTest, TextLineRules) {
  struct Case {
    const char* name;
    // A hex escape takes in every hex digit after it, so the Ctrl-Z case splits its literal before
    // "ef".
    std::string bytes;
    std::vector<std::string> lines;  // Read of 42, then ReadLn, until Eof
  } cases[] = {
      {"CR LF lines", "ab\r\ncd\r\nef\r\n", {"ab", "cd", "ef"}},
      {"last line without a line end", "ab\r\ncd", {"ab", "cd"}},
      {"CR alone ends a line", "ab\rcd\r", {"ab", "cd"}},
      {"a lone LF is a character", "a\nb\r\nc", {"a\nb", "c"}},
      {"two line ends at the end: an empty last line", "ab\r\n\r\n", {"ab", ""}},
      {"an empty line in the middle", "ab\r\n\r\ncd", {"ab", "", "cd"}},
      {"Ctrl-Z ends the file",
       "ab\r\ncd\x1a"
       "ef\r\n",
       {"ab", "cd"}},
      {"an empty file gives one empty line", "", {""}},
      {"long line: 42 kept, rest skipped",
       std::string(50, 'x') + "\r\nnext",
       {std::string(42, 'x'), "next"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Restart();
    WriteFile("t.txt", k.bytes);
    TextFile f;
    Assign(f, "t.txt");
    Reset(f);
    ASSERT_EQ(IOResult(), 0);
    std::vector<std::string> got;
    // Reading before asking Eof is what gives the empty file its one empty line. In the
    // 50-character case Read fills s with 42, ReadLn drops the other 8 and the CR LF, and the
    // following Read gets "next". The size limit ends the loop should Eof stay false.
    do {
      PString<42> s;
      Read(f, s);
      ReadLn(f);
      got.emplace_back(s.View());
    } while (!Eof(f) && got.size() < 100);
    Close(f);
    EXPECT_EQ(got, k.lines);
  }
}

TEST_F(FilesTest, TextFileErrorsNeverHang) {
  TextFile f;
  Assign(f, "absent.txt");
  Reset(f);
  EXPECT_EQ(IOResult(), 2);
  EXPECT_TRUE(Eof(f));  // a loop until Eof ends
  PString<42> s("old");
  Read(f, s);
  EXPECT_EQ(s.View(), "old");
  Restart();
  fs::create_directory(dir / "d.txt");
  Assign(f, "d.txt");
  Reset(f);
  EXPECT_EQ(IOResult(), 5);
  EXPECT_TRUE(Eof(f));
  Restart();
  ASSERT_EQ(::mkfifo((dir / "p.txt").c_str(), 0600), 0);
  Assign(f, "p.txt");
  Reset(f);
  EXPECT_EQ(IOResult(), 5);
  EXPECT_TRUE(Eof(f));
}

TEST_F(FilesTest, ATextFileIsReadOnlyAsFarAsAsked) {
  std::string big = "first\r\n" + std::string(200000, 'x') + "\r\nlast\r\n";
  WriteFile("big.txt", big);
  TextFile f;
  Assign(f, "big.txt");
  Reset(f, 1000);
  ASSERT_EQ(IOResult(), 0);
  EXPECT_EQ(f.data, big.substr(0, 1000));
  PString<42> s;
  Read(f, s);
  EXPECT_EQ(s.View(), "first");
  Close(f);
  // Emptying a string may keep its buffer, so Close has to release it for the capacity to fall to
  // that of a new string.
  EXPECT_EQ(f.data.capacity(), std::string().capacity()) << "its memory was kept";
  // The name from Assign survives Close, so Reset can open the file again.
  Reset(f);
  EXPECT_EQ(f.data, big) << "without a limit the whole file";
}

}  // namespace
}  // namespace dk
