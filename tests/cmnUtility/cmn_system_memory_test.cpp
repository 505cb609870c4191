// Memory from the system. The list carves nodes from these blocks without
// clearing them field by field, and file buffers grow over them unread, so
// every block must come zeroed, also when it takes the place of blocks that
// were written and given back, whatever its size.
#include "cmn_system_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct system_block {
  unsigned char *bytes;
  size_t size;
};

TEST(SystemMemory, BlocksComeZeroedAfterOthersWereWrittenAndGivenBack) {
  constexpr size_t MIB = size_t{1} << 20;
  // Whole huge pages, several of them, and sizes that are not.
  const size_t sizes[] = {2 * MIB, 6 * MIB, 2 * MIB, 10000001, MIB - 1};
  for (int round = 0; round < 4; ++round) {
    std::vector<system_block> blocks;
    for (size_t size : sizes) {
      auto *bytes = static_cast<unsigned char *>(cmn_take_system_memory(size));
      ASSERT_NE(bytes, nullptr) << "round " << round << ", size " << size;
      blocks.push_back({bytes, size});
      const bool zeroed =
          std::all_of(bytes, bytes + size, [](unsigned char byte) { return byte == 0; });
      EXPECT_TRUE(zeroed) << "round " << round << ", size " << size;
      std::memset(bytes, 0xA5, size);
    }
    // In another order than taken, so that freed room is joined and reused
    // in other shapes.
    std::reverse(blocks.begin() + 1, blocks.end());
    for (const system_block &block : blocks) cmn_give_back_system_memory(block.bytes, block.size);
  }
}

}  // namespace
