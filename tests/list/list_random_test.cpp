// The system's random source that keys the name hash: it fills what it is
// asked to, and no two draws agree.
#include "list_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TEST(ListRandom, TwoDrawsOfAKeyDiffer) {
  unsigned char first[16] = {};
  unsigned char second[16] = {};
  ASSERT_TRUE(list_os_random(first, sizeof first));
  ASSERT_TRUE(list_os_random(second, sizeof second));
  EXPECT_FALSE(std::equal(std::begin(first), std::end(first), std::begin(second)));
}

// A large draw is filled to its end, not only as far as one read of the
// source goes: no stretch of 64 bytes keeps the zeros it started with.
TEST(ListRandom, ALargeDrawIsFilledThroughout) {
  std::vector<unsigned char> bytes(1 << 20, 0);
  ASSERT_TRUE(list_os_random(bytes.data(), bytes.size()));
  constexpr size_t STRETCH = 64;
  for (size_t start = 0; start < bytes.size(); start += STRETCH) {
    const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(start);
    ASSERT_TRUE(std::any_of(begin, begin + STRETCH, [](unsigned char b) { return b != 0; }))
        << "zeros at " << start;
  }
  unsigned char nothing = 7;
  EXPECT_TRUE(list_os_random(&nothing, 0));
  EXPECT_EQ(nothing, 7);
}

}  // namespace
