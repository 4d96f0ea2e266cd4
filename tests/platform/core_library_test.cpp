/*
 * Checks that allocations are 64-byte aligned and writable, and that thread count and cache size
 * are plausible or reported as unavailable.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/zyncore.h"

namespace {

TEST(CoreLibrary, AllocatesAlignedBlocks) {
    // The sizes lie below, between and on multiples of 64, so alignment can't come from the size;
    // memset then touches every requested byte.
    for (const int32_t size : {1, 63, 1000, 1 << 20}) {
        void* block = zynMalloc(size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
        std::memset(block, 1, size_t(size));
        zynFree(block);
    }
    EXPECT_EQ(zynMalloc(0), nullptr);
    EXPECT_EQ(zynMalloc(-1), nullptr);
}

TEST(CoreLibrary, DescribesTheMachine) {
    EXPECT_GE(ownGetNumThreads(), 1);
    EXPECT_LE(ownGetNumThreads(), int(std::thread::hardware_concurrency()));

    // A virtual machine may keep its caches to itself.
    int32_t size = 0;
    const int32_t status = zynGetMaxCacheSizeB(&size);
    EXPECT_TRUE(status == 0 ? size >= 16 * 1024 : status == -2 && size == 0) << status << ", " << size;
    EXPECT_EQ(zynGetMaxCacheSizeB(nullptr), -8);
}

}  // namespace
