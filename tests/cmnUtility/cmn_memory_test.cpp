// The libraries' memory. Every block, of every kind, is one counted
// allocation, so that a test can make memory run out at each in turn.
// Memory from the system: the list carves nodes from these blocks without
// clearing them field by field, and file buffers grow over them unread, so
// every block must come zeroed, also when it takes the place of blocks that
// were written and given back, whatever its size.
#include "cmn_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "cmn_test_seams.h"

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

// Each kind of allocation counts as one; after the allowed ones every kind
// fails, until the limit is lifted.
TEST(CountedMemory, EveryKindOfAllocationCountsAndFailsOnceTheLimitIsReached) {
  constexpr size_t SMALL = 100;
  constexpr size_t LARGE = size_t{2} << 20;
  cmn_fail_allocations_after(4);
  void *plain = cmn_take_memory(SMALL);
  void *cleared = cmn_take_cleared_memory(SMALL);
  void *system = cmn_take_system_memory(LARGE);
  const bool carved = cmn_may_allocate();
  EXPECT_NE(plain, nullptr);
  EXPECT_NE(cleared, nullptr);
  EXPECT_NE(system, nullptr);
  EXPECT_TRUE(carved);
  // The limit is reached: each kind fails, and a container is told so.
  EXPECT_EQ(cmn_take_memory(SMALL), nullptr);
  EXPECT_EQ(cmn_take_cleared_memory(SMALL), nullptr);
  EXPECT_EQ(cmn_take_system_memory(LARGE), nullptr);
  EXPECT_FALSE(cmn_may_allocate());
  cmn_bytes bytes;
  EXPECT_THROW(bytes.resize(SMALL), std::bad_alloc);
  EXPECT_THROW(bytes.resize(LARGE), std::bad_alloc);
  cmn_fail_allocations_after(-1);
  EXPECT_NO_THROW(bytes.resize(LARGE));
  void *again = cmn_take_memory(SMALL);
  EXPECT_NE(again, nullptr);
  cmn_give_back_memory(again);
  cmn_give_back_memory(plain);
  cmn_give_back_memory(cleared);
  cmn_give_back_system_memory(system, LARGE);
}

// Memory a helper thread takes ahead counts no allocation (the thread that
// takes it over counts it), and a block made resident, whole or in parts,
// stays zeroed and writable to its last byte.
TEST(SystemMemory, BlocksTakenAheadCountNothingAndStayZeroedWhenMadeResident) {
  constexpr size_t MIB = size_t{1} << 20;
  cmn_fail_allocations_after(0);
  const size_t sizes[] = {2 * MIB, 6 * MIB, 10000001};
  std::vector<system_block> blocks;
  for (size_t size : sizes) {
    auto *bytes = static_cast<unsigned char *>(cmn_take_system_memory_ahead(size));
    ASSERT_NE(bytes, nullptr) << size;
    blocks.push_back({bytes, size});
  }
  cmn_fail_allocations_after(-1);
  for (const system_block &block : blocks) {
    // The first half in two calls, as a helper and its owner share a block.
    cmn_make_system_memory_resident(block.bytes, block.size / 4);
    cmn_make_system_memory_resident(block.bytes + block.size / 4, block.size / 4);
    cmn_make_system_memory_resident(block.bytes, block.size);
    const bool zeroed = std::all_of(block.bytes, block.bytes + block.size,
                                    [](unsigned char byte) { return byte == 0; });
    EXPECT_TRUE(zeroed) << block.size;
    std::memset(block.bytes, 0x5A, block.size);
    EXPECT_EQ(block.bytes[block.size - 1], 0x5A);
    cmn_give_back_system_memory(block.bytes, block.size);
  }
}

}  // namespace
