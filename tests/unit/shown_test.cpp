// Text from outside shown on a terminal: every C0 and C1 control and every byte
// outside well-formed UTF-8 spelled out; other characters as they are.
#include "machine/shown.hpp"

#include <gtest/gtest.h>

#include <string>

namespace dk {
namespace {

TEST(Shown, ControlsAndMalformedBytesAreSpelledOut) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain text, 100%", "plain text, 100%"},
      {"", ""},
      {"\x1b[2J\x07", "\\x1b[2J\\x07"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"tab\there\r\n", "tab\\x09here\\x0d\\x0a"},
      {"\x7f", "\\x7f"},
      {"back\\slash", "back\\slash"},
      // Hebrew, a box line, an emoji: well-formed and no controls.
      {"שלום ┤ \xf0\x9f\x98\x80", "שלום ┤ \xf0\x9f\x98\x80"},
      {"\xc2\xa0", "\xc2\xa0"},  // U+00A0, the first character after the C1 range
      // C1 controls as UTF-8 (U+009B is CSI) and as lone bytes.
      {"\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},
      {"\xc2\x80", "\\xc2\\x80"},
      {"\x9b"
       "31m",
       "\\x9b31m"},
      {"\x90q\x9c", "\\x90q\\x9c"},
      // Malformed: an overlong form, a surrogate, beyond U+10FFFF, cut short.
      {"\xc0\x9b", "\\xc0\\x9b"},
      {"\xe0\x80\x9b", "\\xe0\\x80\\x9b"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"\xd7", "\\xd7"},
      {"\xe2\x94", "\\xe2\\x94"},
      {"\xff\xfe", "\\xff\\xfe"},
      // Code page 862 Hebrew is not UTF-8.
      {"\x99\x85\x8c", "\\x99\\x85\\x8c"},
  };
  for (const Case& c : cases) EXPECT_EQ(Shown(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace dk
