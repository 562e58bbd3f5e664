#include "machine/keystrokes.hpp"

#include <gtest/gtest.h>

namespace dk {
namespace {

TEST(KeyStrokesTest, EncodeDecodeRoundTripsAndRejectsDamagedBytes) {
  const std::vector<KeyStroke> keys = {
      {21, 0x99, 21, 0x99, true, 0},        // ש typed right at once
      {kSpaceKey, ' ', 22, 0x83, false, 65535},
      {40, '.', kNoKey, 0x1B, false, 258},  // a key outside the model
  };
  const std::string bytes = EncodeKeyStrokes(keys);
  ASSERT_EQ(bytes.size(), keys.size() * kKeyStrokeBytes);
  // The milliseconds low byte first: 258 is 02 01.
  EXPECT_EQ(static_cast<uint8_t>(bytes[19]), 0x02);
  EXPECT_EQ(static_cast<uint8_t>(bytes[20]), 0x01);
  EXPECT_EQ(DecodeKeyStrokes(bytes), keys);
  EXPECT_EQ(DecodeKeyStrokes(""), std::vector<KeyStroke>{});

  EXPECT_FALSE(DecodeKeyStrokes(bytes.substr(0, 13)).has_value());  // not whole keys
  std::string bad_flags = bytes;
  bad_flags[4] = 2;
  EXPECT_FALSE(DecodeKeyStrokes(bad_flags).has_value());
}

TEST(KeyStrokesTest, MillisecondsAreClampedToWhatAKeyHolds) {
  EXPECT_EQ(ClampKeyMs(-5), 0);
  EXPECT_EQ(ClampKeyMs(1234), 1234);
  EXPECT_EQ(ClampKeyMs(65535), 65535);
  EXPECT_EQ(ClampKeyMs(int64_t{1} << 40), 65535);
}

}  // namespace
}  // namespace dk
