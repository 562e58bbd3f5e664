/*
 * Checks the byte form of keystrokes by encoding small lists and decoding them again. A key takes
 * five bytes, or seven when its time is 2047 ms or more. Damaged input must be refused as a whole,
 * while out-of-range key numbers and times are brought into range.
 */
#include "machine/keystrokes.hpp"

#include <gtest/gtest.h>

namespace dk {
namespace {

TEST(KeyStrokesTest, EncodeDecodeRoundTripsInFiveBytesAKey) {
  const std::vector<KeyStroke> keys = {
      {21, 0x99, 21, 0x99, true, 0},  // ש typed right at once
      {kSpaceKey, ' ', 22, 0x83, false, 2046},
      {40, '.', kNoKey, 0x1B, false, 258},  // a key outside the model
      {51, 'x', 63, 'y', true, 1},
  };
  const std::string bytes = EncodeKeyStrokes(keys);
  ASSERT_EQ(bytes.size(), 4u * 5);
  // The third key: '.', ESC, then 40 | 0 << 6 | 0 << 12 | 258 << 13, low byte first.
  const uint32_t bits = 40 | 258u << 13;
  // Two five-byte keys come first, so the third starts at byte 10; its bits are 0x204028, stored
  // as 28 40 20.
  EXPECT_EQ(bytes.substr(10, 5),
            std::string({'.', '\x1b', static_cast<char>(bits & 0xFF),
                         static_cast<char>(bits >> 8 & 0xFF), static_cast<char>(bits >> 16)}));
  EXPECT_EQ(DecodeKeyStrokes(bytes), keys);
  EXPECT_EQ(DecodeKeyStrokes(""), std::vector<KeyStroke>{});
}

TEST(KeyStrokesTest, APauseOfTwoSecondsOrMoreKeepsItsMilliseconds) {
  // Eleven bits remain for the time, so 2047 is the first value needing the two extra bytes; 2046
  // still fits in five.
  const std::vector<KeyStroke> keys = {
      {11, '/', 11, '/', true, 2047},
      {12, '\'', 12, '\'', true, 65535},
      {13, 0x97, 14, 0x98, false, 3000},
  };
  const std::string bytes = EncodeKeyStrokes(keys);
  EXPECT_EQ(bytes.size(), 3u * 7);
  EXPECT_EQ(DecodeKeyStrokes(bytes), keys);
}

TEST(KeyStrokesTest, DamagedBytesAreRefusedWhole) {
  const std::vector<KeyStroke> keys = {{21, 'a', 21, 'a', true, 100},
                                       {22, 's', 23, 'd', false, 5000}};
  const std::string bytes = EncodeKeyStrokes(keys);
  ASSERT_EQ(bytes.size(), 12u);
  // Starts non-empty so that the check below proves a failed decode clears it.
  std::vector<KeyStroke> out = {KeyStroke{}};
  EXPECT_FALSE(DecodeKeyStrokes(bytes.substr(0, 4), out));  // ends inside a key
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(DecodeKeyStrokes(bytes.substr(0, 11)).has_value());  // inside a pause
  std::string short_pause = bytes;
  // The second key fills bytes 5 to 11, its pause last, low byte first: this reads as 5 ms.
  short_pause[10] = 5, short_pause[11] = 0;  // a pause's milliseconds under 2047
  EXPECT_FALSE(DecodeKeyStrokes(short_pause).has_value());
}

TEST(KeyStrokesTest, KeyNumbersBeyondTheEncodingAreKeptAsNoKey) {
  // Key numbers have six bits, at most 63; merely masking 200 would give key 8.
  const std::vector<KeyStroke> keys = {{64, 'a', 200, 'b', true, 10}};
  EXPECT_EQ(DecodeKeyStrokes(EncodeKeyStrokes(keys)),
            (std::vector<KeyStroke>{{kNoKey, 'a', kNoKey, 'b', true, 10}}));
}

TEST(KeyStrokesTest, MillisecondsAreClampedToWhatAKeyHolds) {
  EXPECT_EQ(ClampKeyMs(-5), 0);
  EXPECT_EQ(ClampKeyMs(1234), 1234);
  EXPECT_EQ(ClampKeyMs(65535), 65535);
  // The low 16 bits here are zero, so narrowing before clamping would give 0.
  EXPECT_EQ(ClampKeyMs(int64_t{1} << 40), 65535);
}

}  // namespace
}  // namespace dk
