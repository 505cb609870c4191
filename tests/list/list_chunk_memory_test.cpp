// The blocks the list carves nodes from. Nodes are not cleared field by
// field, so every block must come zeroed, also when it takes the place of
// blocks that were written and given back.
#include "list_chunk_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct chunk_block {
  unsigned char *bytes;
  size_t size;
};

TEST(ChunkMemory, BlocksComeZeroedAfterOthersWereWrittenAndGivenBack) {
  const size_t sizes[] = {LIST_CHUNK_ALIGN, 3 * LIST_CHUNK_ALIGN, LIST_CHUNK_ALIGN};
  for (int round = 0; round < 4; ++round) {
    std::vector<chunk_block> blocks;
    for (size_t size : sizes) {
      auto *bytes = static_cast<unsigned char *>(take_chunk_memory(size));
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
    for (const chunk_block &block : blocks) give_back_chunk_memory(block.bytes, block.size);
  }
}

}  // namespace
