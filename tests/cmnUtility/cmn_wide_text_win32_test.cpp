// The Windows build's exact conversions between UTF-8 names and the
// system's UTF-16: nothing is replaced or fitted, and what cannot be
// converted exactly names no file at all.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "cmn_wide_text.h"

namespace {

std::wstring wide(const char *name) {
  return cmn_wide(name).text;
}

TEST(WideText, NamesConvertExactlyOrNotAtAll) {
  // Ō, Ω and 😀 have look-alikes in the ANSI code page (a best fit) or none.
  EXPECT_EQ(wide("\xC5\x8C"
                 "ut.bin"),
            L"\u014Cut.bin");
  EXPECT_EQ(wide("\xCE\xA9.bin"), L"\u03A9.bin");
  EXPECT_EQ(wide("\xF0\x9F\x98\x80.bin"), L"\U0001F600.bin");
  // Not UTF-8: a Latin-1 byte, an overlong form, an encoded surrogate, a
  // character cut short. None becomes a name.
  for (const char *bad : {"\xE9.bin", "\xC0\xAF.bin", "\xED\xA0\x80.bin", "a\xE6\x9D"}) {
    EXPECT_EQ(wide(bad), L"") << bad;
    EXPECT_FALSE(cmn_is_utf8(bad, std::string(bad).size())) << bad;
  }
  EXPECT_TRUE(cmn_is_utf8("\xE6\x9D\xB1.bin", 7));
  EXPECT_TRUE(cmn_is_utf8("", 0));
}

TEST(WideText, UTF16WithoutItsPairIsNoUTF8) {
  char utf8[16];
  ASSERT_TRUE(cmn_utf8_of(L"\U0001F600", -1, utf8, sizeof utf8));
  EXPECT_EQ(std::string(utf8), "\xF0\x9F\x98\x80");
  ASSERT_TRUE(cmn_utf8_of(L"ab\u00E9xyz", 3, utf8, sizeof utf8));
  EXPECT_EQ(std::string(utf8), "ab\xC3\xA9") << "a counted text, terminated";
  const wchar_t lone_high[] = {L'a', 0xD83D, L'b', 0};
  const wchar_t lone_low[] = {0xDE00, 0};
  EXPECT_FALSE(cmn_utf8_of(lone_high, -1, utf8, sizeof utf8));
  EXPECT_STREQ(utf8, "");
  EXPECT_FALSE(cmn_utf8_of(lone_low, -1, utf8, sizeof utf8));
  EXPECT_FALSE(cmn_utf8_of(L"too long for four bytes", -1, utf8, 4));
  EXPECT_STREQ(utf8, "");
}

// A path as long as MAX_PATH reaches the system in its long form, so that
// every Windows takes it whole; a short one stays as it was given.
TEST(WideText, LongPathsTakeTheLongForm) {
  EXPECT_EQ(wide("out.bin"), L"out.bin");
  const std::string long_name = std::string(300, 'd') + "/out.bin";
  const std::wstring converted = wide(long_name.c_str());
  wchar_t folder[MAX_PATH * 4];
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH * 4, folder), 0U);
  std::wstring expected = L"\\\\?\\" + std::wstring(folder);
  if (expected.back() != L'\\') expected += L'\\';
  expected += std::wstring(300, L'd') + L"\\out.bin";
  EXPECT_EQ(converted, expected);
  const std::string given = "\\\\?\\C:\\" + std::string(300, 'e') + "\\x.bin";
  EXPECT_EQ(wide(given.c_str()), L"\\\\?\\C:\\" + std::wstring(300, L'e') + L"\\x.bin")
      << "given in the long form already";
}

}  // namespace
