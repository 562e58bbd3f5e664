// The PC keyboard buffer: what fits, what is dropped with the beep, and Esc
// after a paste.
#include "machine/key_buffer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dk {
namespace {

// An extended key is two bytes, 0 and then the scan code. The 0 is built by count because a "\0"
// literal would convert to an empty string.
std::string X(uint8_t scan) { return std::string(1, '\0') + static_cast<char>(scan); }
std::string Times(int n, const std::string& key) {
  std::string s;
  for (int i = 0; i < n; ++i) s += key;
  return s;
}

// Keys arriving (text at time t) or taken (take bytes), in order.
struct Step {
  // The text arrives before the step's bytes are taken, so one step can fill and then drain.
  std::string add;
  int take = 0;
  int64_t t = 0;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
  std::string taken;  // every byte taken, and then all that is left
  int dropped;        // keys dropped in all
};

TEST(KeyBufferTest, TableOfArrivals) {
  const std::string esc = "\x1b";
  // In the 100-key paste, 15 keys fit and 85 are dropped. Two are taken, then Esc replaces the 13
  // left, which do not count as dropped, and "y" queues behind it.
  const std::vector<Case> cases = {
      {"15 keys fit, the 16th is dropped", {{Times(16, "x")}}, Times(15, "x"), 1},
      {"an extended key counts once", {{Times(15, X(81))}, {"y"}}, Times(15, X(81)), 1},
      {"a scan code whose 0 was taken holds no place",
       {{Times(15, X(73))}, {"", 1}, {"y"}},
       Times(15, X(73)) + "y",
       0},
      {"keys taken make room again",
       {{Times(15, "a")}, {"", 5}, {"bbbbbb", 0, 10}},
       Times(15, "a") + "bbbbb",
       1},
      {"two digits typed ahead", {{"19"}}, "19", 0},
      {"three typed ahead, then Esc waits its turn", {{"abc"}, {esc, 0, 50}}, "abc" + esc, 0},
      {"Esc typed with keys at once waits its turn", {{"ab" + esc}}, "ab" + esc, 0},
      {"Esc after a paste takes the place of its rest",
       {{Times(100, "x")}, {"", 2}, {esc, 0, 500}, {"y", 0, 600}},
       "xx" + esc + "y",
       85},
      {"Esc after a paste that fitted takes the place of its rest",
       {{"abcdef"}, {"", 1}, {esc, 0, 500}},
       "a" + esc,
       0},
      {"a paste read whole is over: Esc waits its turn again",
       {{"abcdef"}, {"", 6}, {"g", 0, 100}, {esc, 0, 120}},
       "abcdefg" + esc,
       0},
      {"Esc into a full buffer is not dropped", {{Times(15, "x")}, {esc, 0, 10}}, esc, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new buffer for each case, so no earlier paste affects how Esc is treated.
    KeyBuffer b;
    std::string taken;
    int dropped = 0;
    for (const Step& s : c.steps) {
      // A step that only takes still calls Add, with empty text, which must drop nothing.
      dropped += b.Add(s.add, s.t);
      for (int k = 0; k < s.take; ++k) {
        ASSERT_FALSE(b.Empty());
        taken += static_cast<char>(b.Take());
      }
    }
    while (!b.Empty()) taken += static_cast<char>(b.Take());
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(dropped, c.dropped);
    // Bytes running out is not enough: the key count must also return to 0, extended keys
    // included.
    EXPECT_EQ(b.Keys(), 0);
  }
}

TEST(KeyBufferTest, ADroppedKeyBeepsShortAndHighOverTheProgramsTone) {
  KeyBuffer b;
  b.Add(Times(15, "x"), 1000);
  EXPECT_EQ(b.BeepUntilMs(), -1);
  EXPECT_EQ(b.ToneHz(1000, 0), 0);
  EXPECT_EQ(b.ToneHz(1000, 150), 150);
  // All 15 places are taken, so both keys drop and the beep covers 2000 up to, but not including,
  // 2000 + kBeepMs.
  b.Add("yz", 2000);
  EXPECT_EQ(b.ToneHz(2000, 0), KeyBuffer::kBeepHz);
  EXPECT_EQ(b.ToneHz(2000 + KeyBuffer::kBeepMs - 1, 150), KeyBuffer::kBeepHz);
  EXPECT_EQ(b.ToneHz(2000 + KeyBuffer::kBeepMs, 150), 150) << "the program's tone comes back";
  EXPECT_EQ(b.ToneHz(2000 + KeyBuffer::kBeepMs, 0), 0);
  // The new end is counted from this drop, not added to the previous end.
  b.Add("w", 2020);  // another key that does not fit prolongs the beep
  EXPECT_EQ(b.BeepUntilMs(), 2020 + KeyBuffer::kBeepMs);
  EXPECT_NE(KeyBuffer::kBeepHz, 150) << "not the error tone";
  EXPECT_LE(KeyBuffer::kBeepMs, 50);
}

TEST(KeyBufferTest, ClearEmptiesEverythingEvenAHalfTakenKey) {
  KeyBuffer b;
  // Taking the 0 leaves scan code 81 next in line; if Clear kept it, it would read as a plain "Q".
  b.Add(X(81) + "ab", 0);
  EXPECT_EQ(b.Take(), 0);
  b.Clear();
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Keys(), 0);
}

}  // namespace
}  // namespace dk
