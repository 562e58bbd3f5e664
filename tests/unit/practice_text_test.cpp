// The encoding of a practice file and the conversion of its lines: which files
// are read as UTF-8, UTF-16 or code page 862, and what each line becomes.
#include "drills/practice_text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/cp862.hpp"

namespace dk {
namespace {

// Renders bytes as spaced hex pairs, so code page 862 text, which is mostly not valid UTF-8, stays
// readable in a failure message. The bytes 8D 99 become "8D 99 ", with the trailing space kept.
std::string Hex(const std::string& s) {
  std::string out;
  char buf[8];
  // The loop variable must be unsigned: where char is signed, 8D would widen to a negative int and
  // print as FFFFFF8D.
  for (unsigned char c : s) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  return out;
}

// UTF-16 code units as bytes, without a byte-order mark.
std::string Utf16Bytes(std::u16string_view text, bool big_endian) {
  std::string out;
  for (char16_t u : text) {
    // U+05E9 splits into lo E9 and hi 05, so it is written E9 05 little-endian and 05 E9
    // big-endian. An ASCII character has a hi of 00, the NUL that the cases without a mark depend
    // on.
    char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    out += big_endian ? hi : lo;
    out += big_endian ? lo : hi;
  }
  return out;
}

// Valid multi-byte characters are weighed against invalid pieces, and a tie goes to code page 862:
// one letter plus FF is a tie, while eight letters plus one FF stay UTF-8. Plain ASCII and empty
// input also expect code page 862. For unmarked UTF-16, the Hebrew line has just three NULs in 22
// bytes, all at odd offsets, and that is enough; one NUL in 200 bytes is not.
TEST(PracticeTextTest, EncodingDecision) {
  using E = TextEncoding;
  struct Case {
    const char* name;
    std::string bytes;
    E want;
  } cases[] = {
      {"plain ASCII", "abc\r\ndef\r\n", E::kCp862},
      {"empty", "", E::kCp862},
      {"code page 862 Hebrew", "\x8D\x8C\x85\x92 \x8D\x85\x8C\x99\r\n", E::kCp862},
      {"code page 862 with box drawing before letters",
       "\xCD\x80\x81\x82 \xC4\x83\x84\r\n\xBA\x85\x86\r\n", E::kCp862},
      {"code page 862 line art", "\xC9\xCD\xCD\xBB\r\n\xC8\xCD\xCD\xBC\r\n", E::kCp862},
      {"valid UTF-8 Hebrew", "שלום עולם\r\n", E::kUtf8},
      {"UTF-8 Hebrew with one invalid byte", "של\xFFום עולם\r\n", E::kUtf8},
      {"UTF-8 cut in its last character", "שלום עולם\xD7", E::kUtf8},
      {"UTF-8 with a byte order mark",
       "\xEF\xBB\xBF"
       "abc",
       E::kUtf8},
      {"as many invalid pieces as characters", "ש\xFF", E::kCp862},
      {"invalid UTF-8 after a Ctrl-Z does not count", "שלום\x1A\xFF\xFF\xFF\xFF", E::kUtf8},
      {"UTF-8 only after a Ctrl-Z", "abc\x1Aשלום", E::kCp862},
      {"UTF-16 little-endian mark",
       "\xFF\xFE"
       "a\0",
       E::kUtf16Le},
      {"UTF-16 big-endian mark",
       "\xFE\xFF"
       "\0a",
       E::kUtf16Be},
      // Without a mark: the NULs of its ASCII characters, all on one side.
      {"UTF-16 little-endian without a mark", Utf16Bytes(u"hello world\r\n", false), E::kUtf16Le},
      {"UTF-16 big-endian without a mark", Utf16Bytes(u"hello world\r\n", true), E::kUtf16Be},
      {"UTF-16 Hebrew without a mark (NULs in the space and line end)",
       Utf16Bytes(u"שלום עולם\r\n", false), E::kUtf16Le},
      {"UTF-16 of an odd length without a mark", Utf16Bytes(u"abc", false) + "d", E::kUtf16Le},
      {"NULs on both sides are no UTF-16", std::string("a\0\0b\r\n", 6), E::kCp862},
      {"one NUL in a long text is no UTF-16",
       std::string(100, 'x') + std::string(1, '\0') + std::string(99, 'x'), E::kCp862},
      {"overlong forms and surrogates are invalid", "\xC0\xAF\xE0\x80\xAF\xED\xA0\x80 \xD7\x90",
       E::kCp862},
  };
  for (const Case& c : cases) EXPECT_EQ(PracticeEncoding(c.bytes), c.want) << c.name;
}

// E2 82 is a proper start of a three-byte character, so together they make one U+FFFD. In ED A0 80
// the second byte may not follow ED, so no two bytes belong together and each gets its own.
TEST(PracticeTextTest, Utf8InvalidPiecesAreOneCharacterEach) {
  struct Case {
    std::string bytes;
    std::u32string want;
  } cases[] = {
      {"a\xFF"
       "b",
       U"a\uFFFDb"},
      {"\xE2\x82"
       "a",
       U"\uFFFDa"},                             // the cut-off start of a character is one
      {"\xF0\x9F\x98\x80", U"\U0001F600"},      // a whole one
      {"\xC0\xAF", U"\uFFFD\uFFFD"},            // an overlong form: two stray bytes
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
      {"\xD7", U"\uFFFD"},
  };
  for (const Case& c : cases) {
    std::u32string got;
    // The loop has no increment of its own: NextUtf8 moves i past what it consumed, and must do so
    // on invalid input too or the loop would not end.
    for (std::size_t i = 0; i < c.bytes.size();) {
      char32_t cp;
      NextUtf8(c.bytes, i, cp);
      got.push_back(cp);
    }
    EXPECT_EQ(got, c.want) << Hex(c.bytes);
  }
}

TEST(PracticeTextTest, Utf16ToUtf8) {
  // The explicit length keeps the final NUL, the high byte of the carriage return; without it the
  // string would end after three bytes.
  EXPECT_EQ(Utf16ToUtf8(std::string("\xD0\x05\x0D\0", 4), false), "א\r");
  EXPECT_EQ(Utf16ToUtf8(std::string("\x05\xD0\0\x0A", 4), true), "א\n");
  // The units D83D DE00 are a surrogate pair: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  EXPECT_EQ(Utf16ToUtf8(std::string("\x3D\xD8\x00\xDE", 4), false), "\U0001F600");
  // D83D is followed by 0061, not a low surrogate, so it alone is replaced and the "a" after it
  // must survive.
  EXPECT_EQ(Utf16ToUtf8(std::string("\x3D\xD8"
                                    "a\0",
                                    4),
                        false),
            "\uFFFDa")
      << "unpaired";
  EXPECT_EQ(Utf16ToUtf8(std::string("a\0b", 3), false), "a\uFFFD") << "an odd last byte";
}

// Logical order would give 99 8C 85 8D for the first word; the expected bytes run the other way
// because the result is stored left to right as displayed.
TEST(PracticeTextTest, LinesAsTheDrillShowsThem) {
  const auto rtl = ParagraphDirection::kRightToLeft, ltr = ParagraphDirection::kLeftToRight;
  struct Case {
    const char* name;
    std::string utf8;
    ParagraphDirection dir;
    std::string want;  // code page 862, visual order
  } cases[] = {
      {"Hebrew reordered", "שלום", rtl, "\x8D\x85\x8C\x99"},
      {"Hebrew points and cantillation left out", "שָׁלוֹם\u0591", rtl, "\x8D\x85\x8C\x99"},
      {"directional marks left out", "\u200Fא\u200Eב\u061C", rtl, "\x81\x80"},
      {"embeddings still reorder, then are left out", "ab \u202Bאב\u202C cd", ltr,
       "ab \x81\x80 cd"},
      {"isolates left out", "\u2067אב\u2069", ltr, "\x81\x80"},
      {"byte order marks and zero-width characters left out", "\uFEFFa\u200Bb\u200Dc", ltr, "abc"},
      {"an emoji with its variation selector is one block", "a\u2764\uFE0F", ltr, "a\xFE"},
      {"an invalid byte is a block",
       "a\xFF"
       "b",
       ltr,
       "a\xFE"
       "b"},
      {"the cut counts shown characters only", "\u200E\u200Eabcdef", ltr, "abc"},
  };
  for (const Case& c : cases) {
    // The case is picked by the start of its name, so renaming it would silently give it the width
    // of 42. With 3, the two leading marks use up no room and "abc" remains.
    std::size_t n = std::string(c.name).starts_with("the cut") ? 3 : 42;
    EXPECT_EQ(Hex(PracticeLineToCp862(c.utf8, n, c.dir)), Hex(c.want)) << c.name;
  }
}

}  // namespace
}  // namespace dk
