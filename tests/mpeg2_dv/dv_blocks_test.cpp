// DV dequantisation, and the tables that are built for callers.
#include "tests/mpeg2_dv/blocks.h"

namespace zyn::test {
namespace {

TEST(DvDequantisation, MatchesModel) {
    Random random;
    for (int round = 0; round < 200; ++round) {
        const Block block = randomCoefficients(random);
        const Buffer<int16_t> steps(randomCoefficients(random)), weights(randomCoefficients(random), {round % 2 == 0});
        // The step is cut to its low 16 bits before use, so 65537 works as 1, 0xFFFF as -1 and
        // INT32_MIN as 0.
        const int32_t step = random.pick({1, 3, 64, 65537, 0xFFFF, INT32_MIN});
        Block plain(64), weighted(64), dv100(64);
        for (int i = 0; i < 64; ++i) {
            plain[i] = int16_t((block[i] * weights[i] >> 16) * 4);
            weighted[i] = int16_t(wrap16((block[i] >> 3) * steps[i]) * weights[i] >> 16);
            // The DC at index 0 is just shifted and sees neither step nor weight. The other
            // products wrap at the step but saturate after the weight.
            dv100[i] =
                int16_t(i ? saturate16(wrap16((block[i] >> 6) * wrap16(step)) * weights[i] >> 5) : block[0] >> 5);
        }
        ASSERT_EQ(inPlace(zyniQuantInv_DV_16s_C1I, block, weights.data()), plain);
        ASSERT_EQ(inPlace(zyniQuantWeightBlockInv_DV_16s_C1I, block, steps.data(), weights.data()), weighted);
        ASSERT_EQ(inPlace(zyniQuantWeightBlockInv_DV100_16s_C1I, block, weights.data(), step), dv100);
    }
}

using Entries = std::vector<uint32_t>;

// The first number of a list is its lookup width in bits, so widths 2 and 0 give 4 + 1 entries.
// They are copied out before the table is freed.
Entries built(const Buffer<int32_t>& first, const Buffer<int32_t>& second) {
    const Allocator allocator;
    uint32_t* table = nullptr;
    EXPECT_EQ(zyniInitAllocHuffmanTable_DV_32u(first.data(), second.data(), &table), zynStatusOk);
    const Entries entries(table, table + (1 << first[0]) + (1 << second[0]));
    EXPECT_EQ(zyniFreeHuffmanTable_DV_32u(table), zynStatusOk);
    return entries;
}

TEST(DvCodeTable, SpreadsCodesOverBothParts) {
    using List = std::vector<int32_t>;
    const List oneCode = {2, 0, 0, /* length 1 */ 1, 0, 1, 3, /* length 2 */ -5};
    // Code 1 of length 1 fills indices 2 and 3, then 0b10 takes over index 2, and 0b100 is cut to
    // two bits and lands at 0. Levels are stored times 64 in the upper half, where 1024 wraps to
    // 0; 0x102 keeps its low byte, 2. Lengths in the second part are stored plus 4.
    const List overlapping = {2, 0, 0, /* length 1 */ 1, 1, 0x102, -1, /* length 2 */ 2, 0b10, 7, 1024, 0b100, 0, 1};
    EXPECT_EQ(built(oneCode, List{0}), (Entries{0x00C00101, 0x00C00101, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(built(List{0}, overlapping), (Entries{0xFF, 0x00400006, 0xFF, 0x00000706, 0xFFC00205}));
}

TEST(DvCodeTable, BadWidthsAndFailedAllocationGiveNull) {
    // The first four pairs must be refused before anything is allocated: 28 and 28 alone would
    // need 2^29 entries, or 2^31 bytes. Widths 0 and 0 are valid and reach the allocator, which
    // then fails.
    for (const auto& [first, second] : {std::pair{29, 0}, {0, -1}, {0, 32}, {28, 28}, {0, 0}}) {
        const Allocator failing(0);
        uint32_t stale = 0, *table = &stale;
        EXPECT_EQ(zyniInitAllocHuffmanTable_DV_32u(&first, &second, &table), zynStatusNoMemory);
        EXPECT_EQ(table, nullptr);
        EXPECT_EQ(failing.allocations(), first == 0 && second == 0);
    }
}

}  // namespace
}  // namespace zyn::test
