// The key decoder: terminal bytes with their arrival times in, PC key bytes out.
#include "terminal/key_decoder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/cp862.hpp"

namespace dk::term {
namespace {

struct Chunk {
  int64_t t_ms;
  std::string bytes;
};

struct Case {
  const char* name;
  std::vector<Chunk> chunks;
  std::string keys;          // expected PC key bytes
  bool interrupt = false;    // Ctrl-C seen
  int64_t silence_ms = 100;  // quiet time after the last chunk
};

std::string X(uint8_t scan_code) { return std::string(1, '\0') + static_cast<char>(scan_code); }
const std::string U(1, static_cast<char>(kUnmappedKey));
std::string B(int byte) { return std::string(1, static_cast<char>(byte)); }
const std::string kEscKey = "\x1b";
// Each character with an Esc before it: Alt with the key, as terminals send it.
std::string Alt(std::string_view chars) {
  std::string out;
  for (char c : chars) out += std::string("\x1b") + c;
  return out;
}

std::string Hex(const std::string& s) {
  std::string out;
  char buf[8];
  for (unsigned char c : s) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  return out;
}

// Runs a case with Tick called only at the end, or at every millisecond of the
// silences as a poll loop would: the keys must not depend on it.
struct Result {
  std::string keys;
  bool interrupt;
  bool pending;
};
Result Decode(const Case& c, bool tick_every_ms) {
  KeyDecoder d;
  Result r{"", false, false};
  int64_t t = 0;
  for (const Chunk& ch : c.chunks) {
    if (tick_every_ms)
      for (; t < ch.t_ms; ++t) d.Tick(t, r.keys);
    d.Feed(ch.bytes, ch.t_ms, r.keys);
    t = ch.t_ms;
    r.interrupt = r.interrupt || d.TakeInterrupt();
  }
  int64_t end = c.chunks.back().t_ms + c.silence_ms;
  if (tick_every_ms)
    for (; t <= end; ++t) d.Tick(t, r.keys);
  else
    d.Tick(end, r.keys);
  r.pending = d.Pending();
  return r;
}

TEST(KeyDecoderTest, TableOfByteSequences) {
  const std::string csi = "\x1b[", ss3 = "\x1bO";
  const std::vector<Case> cases = {
      // Plain keys and controls.
      {"letters and digits", {{0, "aQ3 9I"}}, "aQ3 9I"},
      {"Enter CR", {{0, "\r"}}, "\r"},
      {"Enter LF", {{0, "\n"}}, "\r"},
      {"Backspace DEL and BS", {{0, "\x7f\b"}}, "\b\b"},
      {"Tab", {{0, "\t"}}, "\t"},
      {"Ctrl-@ is 0 then 3", {{0, std::string(1, '\0')}}, X(3)},
      {"Ctrl-C interrupts", {{0, "a\x03"}}, "a", true},

      // Esc on its own and before other keys.
      {"lone Esc after the silence", {{0, "\x1b"}}, kEscKey, false, kEscTimeoutMs},
      {"lone Esc not decided before the silence", {{0, "\x1b"}}, "", false, kEscTimeoutMs - 1},
      {"Esc Esc", {{0, "\x1b\x1b"}}, "\x1b\x1b"},
      {"Esc then a letter 10 ms later is Alt with it", {{0, "\x1b"}, {10, "a"}}, X(30)},
      {"Esc then a letter 100 ms later",
       {{0, "\x1b"}, {100, "a"}},
       "\x1b"
       "a"},
      {"Esc then Enter", {{0, "\x1b\r"}}, "\x1b\r"},
      {"Esc then a letter after the silence",
       {{0, "\x1b"}, {kEscTimeoutMs, "a"}},
       "\x1b"
       "a"},
      {"Esc then a Hebrew letter 100 ms later", {{0, "\x1b"}, {100, "\xd7\x90"}}, kEscKey + "t"},

      // Alt with a key, as terminals send it (Esc and the key): 0 and the PC's
      // Alt scan code.
      {"Alt+Q Alt+P Alt+A Alt+L Alt+Z Alt+M",
       {{0, Alt("qpalzm")}},
       X(16) + X(25) + X(30) + X(38) + X(44) + X(50)},
      {"Alt+X and Alt+Shift+X", {{0, Alt("xX")}}, X(45) + X(45)},
      {"Alt+1 Alt+9 Alt+0 Alt+- Alt+=",
       {{0, Alt("190-=")}},
       X(120) + X(128) + X(129) + X(130) + X(131)},
      {"Alt+Shift+1 and Alt+Shift+9 as their keys", {{0, Alt("!(")}}, X(120) + X(128)},
      {"Alt+Space is a space", {{0, "\x1b "}}, " "},
      {"Alt with a key a PC gives nothing for", {{0, Alt(";/") + csi}}, ""},
      {"Alt with Hebrew letters: the keys they are on",
       {{0, "\x1b\xd7\xa9\x1b\xd7\x90\x1b\xd7\xa6"}},
       X(30) + X(20) + X(50)},
      {"Alt with a Hebrew letter on a key without an Alt code", {{0, "\x1b\xd7\xaa"}}, ""},
      {"Alt with an emoji gives nothing", {{0, "\x1b\xf0\x9f\x98\x80"}}, ""},
      {"Esc then a byte no character starts with", {{0, "\x1b\xff"}}, kEscKey + U},
      {"Esc then a cut-off character", {{0, "\x1b\xd7"}}, kEscKey + U},

      // Half sequences followed by silence give their bytes as keys.
      {"Esc [ then silence: Alt+[, nothing", {{0, csi}}, ""},
      {"Esc O then silence: Alt+O", {{0, ss3}}, X(24)},
      {"Esc [ 1 ; 5 then silence", {{0, csi + "1;5"}}, "\x1b[1;5"},
      {"Esc [ [ then silence", {{0, csi + "["}}, "\x1b[["},
      {"sequence resumed after the silence", {{0, csi}, {45, "6~"}}, "6~"},
      {"sequence broken by Esc", {{0, csi + csi + "A"}}, X(72)},
      {"sequence broken by Enter", {{0, csi + "1\r"}}, "\x1b[1\r"},

      // Sequences split across reads but quick.
      {"Up in three reads", {{0, "\x1b"}, {5, "["}, {10, "A"}}, X(72)},
      {"PgDn in two reads", {{0, csi}, {30, "6~"}}, X(81)},

      // xterm, VTE, tmux/screen.
      {"arrows CSI",
       {{0, csi + "A" + csi + "B" + csi + "C" + csi + "D"}},
       X(72) + X(80) + X(77) + X(75)},
      {"arrows SS3",
       {{0, ss3 + "A" + ss3 + "B" + ss3 + "C" + ss3 + "D"}},
       X(72) + X(80) + X(77) + X(75)},
      {"Home End CSI and SS3",
       {{0, csi + "H" + csi + "F" + ss3 + "H" + ss3 + "F"}},
       X(71) + X(79) + X(71) + X(79)},
      {"Ctrl-Up and Shift-Home ignore modifiers",
       {{0, csi + "1;5A" + csi + "1;2H"}},
       X(72) + X(71)},
      {"PgUp PgDn Ins Del",
       {{0, csi + "5~" + csi + "6~" + csi + "2~" + csi + "3~"}},
       X(73) + X(81) + X(82) + X(83)},
      {"Ctrl-PgDn and Shift-Del", {{0, csi + "6;5~" + csi + "3;2~"}}, X(81) + X(83)},
      {"Home End as 1~ 4~ (tmux, screen, Linux)", {{0, csi + "1~" + csi + "4~"}}, X(71) + X(79)},
      {"F1-F4 SS3",
       {{0, ss3 + "P" + ss3 + "Q" + ss3 + "R" + ss3 + "S"}},
       X(59) + X(60) + X(61) + X(62)},
      {"F1 F4 with modifiers", {{0, csi + "1;2P" + csi + "1;5S"}}, X(59) + X(62)},
      {"F5-F10",
       {{0, csi + "15~" + csi + "17~" + csi + "18~" + csi + "19~" + csi + "20~" + csi + "21~"}},
       X(63) + X(64) + X(65) + X(66) + X(67) + X(68)},
      {"F11 F12", {{0, csi + "23~" + csi + "24~"}}, X(133) + X(134)},
      {"Shift-Tab", {{0, csi + "Z"}}, X(15)},

      // rxvt and the Linux console.
      {"rxvt F1-F4 as 11~-14~",
       {{0, csi + "11~" + csi + "12~" + csi + "13~" + csi + "14~"}},
       X(59) + X(60) + X(61) + X(62)},
      {"rxvt Home End 7~ 8~", {{0, csi + "7~" + csi + "8~"}}, X(71) + X(79)},
      {"rxvt shifted and ctrl page keys",
       {{0, csi + "5$" + csi + "6^" + csi + "2@"}},
       X(73) + X(81) + X(82)},
      {"rxvt shift and ctrl arrows", {{0, csi + "a" + ss3 + "d"}}, X(72) + X(75)},
      {"Linux console F1-F5",
       {{0, csi + "[A" + csi + "[B" + csi + "[C" + csi + "[D" + csi + "[E"}},
       X(59) + X(60) + X(61) + X(62) + X(63)},

      // The keypad in application mode.
      {"keypad digits",
       {{0, ss3 + "p" + ss3 + "q" + ss3 + "r" + ss3 + "s" + ss3 + "t" + ss3 + "u" + ss3 + "v" +
                ss3 + "w" + ss3 + "x" + ss3 + "y"}},
       "0123456789"},
      {"keypad Enter and operators",
       {{0, ss3 + "M" + ss3 + "k" + ss3 + "m" + ss3 + "j" + ss3 + "o" + ss3 + "n"}},
       "\r+-*/."},

      // Sequences that are no key: consumed whole, the next key kept.
      {"X10 mouse report", {{0, csi + "M !!x"}}, "x"},
      {"X10 mouse report with high bytes", {{0, csi + "M\xe0\xff\x90y"}}, "y"},
      {"SGR mouse report", {{0, csi + "<0;10;5M" + csi + "<0;10;5m" + "y"}}, "y"},
      {"urxvt mouse report", {{0, csi + "32;10;5Mz"}}, "z"},
      {"focus in and out", {{0, csi + "I" + csi + "O" + "a"}}, "a"},
      {"cursor position report", {{0, csi + "12;40R" + "b"}}, "b"},
      {"unknown tilde key", {{0, csi + "99~" + csi + "200~" + "c"}}, "c"},
      {"keypad 5 (no PC key)", {{0, csi + "E" + ss3 + "E" + csi + "G" + "d"}}, "d"},
      {"mouse report cut off by silence", {{0, csi + "M "}}, ""},
      {"mouse report cut off by Esc", {{0, csi + "M " + csi + "A"}}, X(72)},
      {"overlong sequence skipped", {{0, csi + std::string(40, '1') + "~z"}}, "z"},

      // UTF-8.
      // Hebrew letters give the keys they are on (a US keyboard's characters).
      {"Hebrew alef and tav", {{0, "\xd7\x90\xd7\xaa"}}, "t,"},
      {"Hebrew word", {{0, "שלום"}}, "akuo"},
      {"Hebrew letter split across reads", {{0, "\xd7"}, {5, "\x90"}}, "t"},
      {"Hebrew letters in code page 862", {{0, "\x80\x99\x9a"}}, "ta,"},
      {"other code page 862 characters", {{0, "á░ß"}}, B(0xA0) + B(0xB0) + B(0xE1)},
      {"characters outside code page 862", {{0, "é€😀"}}, U + U + U},
      {"glyphs of control positions are not controls", {{0, "←♪◘⌂"}}, U + U + U + U},

      // Invalid UTF-8: one unmapped key per bad piece, the next key kept.
      {"lead byte then ASCII", {{0, "\xc3("}}, U + "("},
      {"byte 0xFF",
       {{0,
         "\xff"
         "a"}},
       U + "a"},
      {"stray continuation byte past the Hebrew letters",
       {{0,
         "\xa0"
         "b"}},
       U + "b"},
      {"continuation bytes of a broken piece are no letters",
       {{0, "\xc0\x80\x99z"}},
       U + U + U + "z"},
      {"cut-off three-byte character",
       {{0,
         "\xe2\x82"
         "a"}},
       U + "a"},
      {"cut-off character then silence", {{0, "\xd7"}}, U},
      {"cut-off character then Up", {{0, "\xd7" + csi + "A"}}, U + X(72)},
      {"cut-off character then Esc", {{0, "\xd7\x1b"}}, U + kEscKey},
      {"overlong slash", {{0, "\xc0\xaf"}}, U + U},
      {"surrogate", {{0, "\xed\xa0\x80"}}, U + U + U},
      {"past U+10FFFF", {{0, "\xf4\x90\x80\x80"}}, U + U + U + U},
  };

  for (const Case& c : cases) {
    for (bool tick_every_ms : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (tick_every_ms ? " (ticks)" : ""));
      Result r = Decode(c, tick_every_ms);
      EXPECT_EQ(Hex(r.keys), Hex(c.keys));
      EXPECT_EQ(r.interrupt, c.interrupt);
      EXPECT_EQ(r.pending, c.silence_ms < kEscTimeoutMs);
    }
  }
}

// A lone Esc is decided promptly, and the deadline says when to look again.
TEST(KeyDecoderTest, DeadlineOfAHeldBackEsc) {
  KeyDecoder d;
  std::string keys;
  EXPECT_EQ(d.DeadlineMs(), -1);
  d.Feed("\x1b", 1000, keys);
  EXPECT_EQ(d.DeadlineMs(), 1000 + kEscTimeoutMs);
  EXPECT_GE(kEscTimeoutMs, 25);
  EXPECT_LE(kEscTimeoutMs, 50);
  d.Feed("O", 1010, keys);  // the silence is counted from the last byte
  EXPECT_EQ(d.DeadlineMs(), 1010 + kEscTimeoutMs);
  d.Tick(1010 + kEscTimeoutMs - 1, keys);
  EXPECT_EQ(keys, "");
  d.Tick(1010 + kEscTimeoutMs, keys);
  EXPECT_EQ(keys, X(24));  // Alt+O
  EXPECT_EQ(d.DeadlineMs(), -1);
}

// Every byte value, alone and after each sequence opener, decodes without
// getting stuck: after enough silence nothing is held back and a following
// letter always comes out last.
TEST(KeyDecoderTest, NoByteIsSwallowedAfterSilence) {
  const std::vector<std::string> openers = {"",       "\x1b", "\x1b[",    "\x1bO",   "\x1b[[",
                                            "\x1b[M", "\xd7", "\xe2\x82", "\xf0\x9f"};
  for (const std::string& opener : openers) {
    for (int b = 0; b < 256; ++b) {
      if (b == 3) continue;
      KeyDecoder d;
      std::string keys;
      d.Feed(opener + static_cast<char>(b), 0, keys);
      d.Tick(kEscTimeoutMs, keys);
      ASSERT_FALSE(d.Pending()) << Hex(opener) << b;
      d.Feed("z", 1000, keys);
      ASSERT_FALSE(keys.empty());
      EXPECT_EQ(keys.back(), 'z') << Hex(opener) << b;
      // Every 0 byte has its scan code after it.
      for (std::size_t k = 0; k < keys.size(); ++k) {
        if (keys[k] != '\0') continue;
        ASSERT_LT(k + 1, keys.size()) << Hex(opener) << b;
        ++k;
      }
    }
  }
}

// -- keys by their place ------------------------------------------------------

// Decodes `typed` on a decoder that has first read `before` (whose keys are
// dropped): the keys `typed` gives in the layout state `before` left.
std::string After(std::string_view before, std::string_view typed) {
  KeyDecoder d;
  std::string keys;
  d.Feed(before, 0, keys);
  d.Tick(1000, keys);
  keys.clear();
  d.Feed(typed, 2000, keys);
  d.Tick(3000, keys);
  return keys;
}

TEST(KeyDecoderTest, TheLayoutIsHebrewFromAHebrewLetterToALowerCaseLatinLetter) {
  struct LayoutCase {
    const char* name;
    std::string bytes, keys;
  };
  const std::vector<LayoutCase> cases = {
      {"at start signs are taken as they come", "/'.,;()[]{}<>", "/'.,;()[]{}<>"},
      {"a Hebrew letter tells the layout", "ש/'.,;", "aqw/'`"},
      {"so does one in code page 862", "\x99/", "aq"},
      {"mirrored signs", "ש()[]{}<>", "a)(][}{><"},
      {"a mapped sign does not end it", "ש//", "aqq"},
      {"a lower-case Latin letter ends it", "ש/a/", "aqa/"},
      {"a capital tells nothing", "ש/A/", "aqAq"},
      {"digits, space and shifted signs tell nothing", "ש1 ?:\"/", "a1 ?:\"q"},
      {"back to Hebrew at the next Hebrew letter", "ש/z/ת/", "aqz/,q"},
      {"Esc alone tells nothing", "ש\x1b", "a\x1b"},
      {"Alt with a sign of the Hebrew layout is Alt with its key", "ש\x1b/\x1b'",
       "a" + X(16) + X(17)},
      {"Alt with a lower-case Latin letter ends it",
       "ש\x1b"
       "a/",
       "a" + X(30) + "/"},
      {"Alt with a code page 862 letter", "\x1b\x99/", X(30) + "q"},
      {"keypad signs are no layout's", "ש\x1bOl\x1bOn\x1bOo", "a,./"},
      {"a broken UTF-8 piece tells nothing", "ש\xc3/", "a" + U + "q"},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hex(After("", c.bytes)), Hex(c.keys));
  }
}

// The keys of a layout in xkb's symbols file: of the section `section`, each key's
// characters at levels 1 and 2 (0 where it has none we know), by key name.
using XkbLayout = std::map<std::string, std::pair<char32_t, char32_t>>;

char32_t KeysymChar(const std::string& name) {
  if (name.size() == 1 && static_cast<unsigned char>(name[0]) < 0x80) return name[0];
  static const std::map<std::string, char32_t> kAscii = {
      {"space", U' '},      {"exclam", U'!'},       {"quotedbl", U'"'},    {"numbersign", U'#'},
      {"dollar", U'$'},     {"percent", U'%'},      {"ampersand", U'&'},   {"apostrophe", U'\''},
      {"parenleft", U'('},  {"parenright", U')'},   {"asterisk", U'*'},    {"plus", U'+'},
      {"comma", U','},      {"minus", U'-'},        {"period", U'.'},      {"slash", U'/'},
      {"colon", U':'},      {"semicolon", U';'},    {"less", U'<'},        {"equal", U'='},
      {"greater", U'>'},    {"question", U'?'},     {"at", U'@'},          {"bracketleft", U'['},
      {"backslash", U'\\'}, {"bracketright", U']'}, {"asciicircum", U'^'}, {"underscore", U'_'},
      {"grave", U'`'},      {"braceleft", U'{'},    {"bar", U'|'},         {"braceright", U'}'},
      {"asciitilde", U'~'}};
  if (auto it = kAscii.find(name); it != kAscii.end()) return it->second;
  // X11's names of the Hebrew letters, in the order of their code points U+05D0..U+05EA.
  static const char* const kHebrew[] = {
      "aleph", "bet",       "gimel", "dalet",     "he",       "waw",  "zain",     "chet", "tet",
      "yod",   "finalkaph", "kaph",  "lamed",     "finalmem", "mem",  "finalnun", "nun",  "samech",
      "ayin",  "finalpe",   "pe",    "finalzade", "zade",     "qoph", "resh",     "shin", "taw"};
  for (int k = 0; k < 27; ++k)
    if (name == std::string("hebrew_") + kHebrew[k]) return U'\u05D0' + static_cast<char32_t>(k);
  return 0;
}

bool ReadXkbLayout(const std::string& path, const std::string& section, XkbLayout& layout) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!inside) {
      inside = line.find("xkb_symbols \"" + section + "\"") != std::string::npos;
      continue;
    }
    if (line.rfind("};", 0) == 0) break;
    std::size_t key = line.find("key <"), open = line.find('['), close = line.find(']');
    if (key == std::string::npos || open == std::string::npos || close == std::string::npos)
      continue;
    std::string name = line.substr(key + 5, line.find('>', key) - key - 5);
    std::string syms = line.substr(open + 1, close - open - 1);
    for (char& c : syms)
      if (c == ',' || c == '\t') c = ' ';
    std::istringstream words(syms);
    std::string level1, level2;
    words >> level1 >> level2;
    layout[name] = {KeysymChar(level1), KeysymChar(level2)};
  }
  return !layout.empty();
}

// The Israeli layout as the desktop has it (Debian's xkb-data), against the US
// layout: every key at both levels, in and out of Hebrew mode. What the Hebrew
// layout puts on a key must give what a US keyboard gives for that key; a sign
// in its US place stays itself.
TEST(KeyDecoderTest, EveryKeyOfTheIsraeliLayoutGivesItsUsKey) {
  const std::string dir = "/usr/share/X11/xkb/symbols/";
  XkbLayout il, us;
  if (!ReadXkbLayout(dir + "il", "basic", il) || !ReadXkbLayout(dir + "us", "basic", us)) {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true") FAIL() << "no xkb symbols in " << dir;
    GTEST_SKIP() << "no xkb symbols in " << dir << " (apt-get install xkb-data)";
  }
  std::set<char32_t> letters;
  std::string moved;  // the signs the Hebrew layout has on other keys
  int checked = 0;
  for (const auto& [key, il_chars] : il) {
    auto us_key = us.find(key);
    if (us_key == us.end()) continue;
    for (int level = 0; level < 2; ++level) {
      const char32_t h = level == 0 ? il_chars.first : il_chars.second;
      const char32_t u = level == 0 ? us_key->second.first : us_key->second.second;
      if (h == 0 || u == 0) continue;
      SCOPED_TRACE(key + " level " + std::to_string(level + 1));
      const std::string us_char(1, static_cast<char>(u));
      ++checked;
      if (h >= U'\u05D0' && h <= U'\u05EA') {
        letters.insert(h);
        std::string utf8;
        AppendUtf8(utf8, h);
        const std::string cp862(1, static_cast<char>(UnicodeToCp862(h)));
        for (const char* before : {"", "\xd7\xa9", "a"}) {
          EXPECT_EQ(After(before, utf8), us_char);
          EXPECT_EQ(After(before, cp862), us_char);
        }
        continue;
      }
      ASSERT_LT(h, 0x80u);
      const std::string sign(1, static_cast<char>(h));
      if (h != u) moved += sign;
      EXPECT_EQ(After("\xd7\xa9", sign), us_char) << "in Hebrew mode";
      EXPECT_EQ(After("\x99", sign), us_char) << "in Hebrew mode (code page 862)";
      EXPECT_EQ(After("", sign), sign) << "at start";
      EXPECT_EQ(After("\xd7\xa9z", sign), sign) << "after a Latin letter";
    }
  }
  EXPECT_EQ(letters.size(), 27u) << "every Hebrew letter is on a key";
  EXPECT_GE(checked, 90);
  std::set<char> moved_set(moved.begin(), moved.end());
  EXPECT_EQ(std::string(moved_set.begin(), moved_set.end()), "'(),./;<>[]{}");
  // No other character changes in Hebrew mode.
  for (int c = 0x20; c < 0x7F; ++c) {
    if (moved_set.count(static_cast<char>(c)) != 0) continue;
    const std::string one(1, static_cast<char>(c));
    EXPECT_EQ(After("\xd7\xa9", one), one) << c;
  }
}

}  // namespace
}  // namespace dk::term
