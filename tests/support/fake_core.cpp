// A core library whose allocator counts, fails on demand, and ends each block at a guard page.
#include "tests/support/fake_core.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "tests/support/guarded_pages.h"

namespace {

constexpr uint8_t kUnwritten = 0xCD;

struct Block {
    explicit Block(size_t bytes) : pages(bytes + zynMallocAlignment), size(bytes) {}

    uint8_t* begin() const {
        return pages.end() - (size + zynMallocAlignment - 1) / zynMallocAlignment * zynMallocAlignment;
    }

    zyn::test::GuardedPages pages;
    size_t size;
};

FakeCoreState state;
std::map<void*, const Block*> blocks;

}  // namespace

FakeCoreState* fakeCoreState() { return &state; }

void* zynMalloc(int32_t size) {
    if (state.allocations++ == state.failingAllocation || size < 1) return nullptr;
    const auto* block = new Block(size_t(size));
    std::fill(block->begin(), block->pages.end(), kUnwritten);
    blocks[block->begin()] = block;
    ++state.liveBlocks;
    return block->begin();
}

// Aborts on a block that is not live, or that was overrun within its alignment padding.
void zynFree(void* memory) {
    if (!memory) return;
    const auto entry = blocks.extract(memory);
    if (!entry) std::abort();
    const Block* block = entry.mapped();
    if (std::any_of(block->begin() + block->size, block->pages.end(), [](uint8_t b) { return b != kUnwritten; }))
        std::abort();
    delete block;
    --state.liveBlocks;
}

int32_t ownGetNumThreads() { return state.threads; }

int32_t zynGetMaxCacheSizeB(int32_t* pSize) {
    *pSize = 1 << 20;
    return 0;
}
