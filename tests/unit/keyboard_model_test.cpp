// The legend vectors of the keyboard model.
#include <gtest/gtest.h>

#include "console/cp862.hpp"
#include "keyboard/model.hpp"
#include "support/course_fixture.hpp"
#include "varbl.hpp"

namespace dk {
namespace {

class KeyboardModelTest : public test::CourseTest {};

TEST_F(KeyboardModelTest, VectorsAsTabulated) {
  I = 0;
  FillLegendVectors();
  EXPECT_EQ(I, 9);
  std::string eng, heb;
  for (int k = 1; k <= 51; ++k) {
    ASSERT_EQ(LTRVEC[k].Length(), 1) << k;
    ASSERT_EQ(HLTRVEC[k].Length(), 1) << k;
    eng += LTRVEC[k].View();
    heb += HLTRVEC[k].View();
  }
  EXPECT_EQ(eng, "1234567890QWERTYUIOPASDFGHJKL;ZXCVBNM,./     `   ' ");
  // The Hebrew legends by their code page 862 bytes, row by row.
  EXPECT_EQ(heb, std::string("1234567890") +
                     "/'\x97\x98\x80\x88\x85\x8f\x8d\x94"
                     "\x99\x83\x82\x8b\x92\x89\x87\x8c\x8a\x93"
                     "\x86\x91\x81\x84\x90\x8e\x96\x9a\x95."
                     "     ;   , ");
}

// Translation of a typed key to the Hebrew layout: the first LTRVEC entry equal
// to the key upper-cased gives the HLTRVEC entry at that index.
uint8_t ToHebrew(uint8_t typed) {
  uint8_t ch = (typed >= 'a' && typed <= 'z') ? typed - 32 : typed;
  for (int x = 1; x <= 51; ++x)
    if (LTRVEC[x].At(1) == ch) return HLTRVEC[x].At(1);
  return ch;
}

TEST_F(KeyboardModelTest, TranslationThroughTheVectors) {
  struct Case {
    char typed;
    std::string_view hebrew;
  } cases[] = {{' ', " "},    {'`', ";"}, {'\'', ","},   {'Q', "/"},    {'W', "'"},
               {'/', "."},    {'q', "/"}, {'a', "ש"_cp}, {',', "ת"_cp}, {';', "ף"_cp},
               {'.', "ץ"_cp}, {'5', "5"}, {'!', "!"}};
  for (auto k : cases) EXPECT_EQ(ToHebrew(k.typed), static_cast<uint8_t>(k.hebrew[0])) << k.typed;
}

}  // namespace
}  // namespace dk
