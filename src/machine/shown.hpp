// Text from outside the program (an argument, a file name, a stored value, a
// system message) as it may be written to a terminal: every control character
// is spelled out, so a stray escape sequence in it cannot act on the terminal.
#pragma once

#include <string>
#include <string_view>

namespace dk {

// `text` with each C0 control byte and DEL as \xNN, each C1 control (U+0080 to
// U+009F, as UTF-8) as the \xNN of its two bytes, and each byte that is not
// part of well-formed UTF-8 as \xNN (a terminal in an 8-bit mode takes a lone
// byte from 0x80 to 0x9f for a C1 control). Well-formed UTF-8 of any other
// character, Hebrew say, stays as it is. A backslash stays as it is.
std::string Shown(std::string_view text);

}  // namespace dk
