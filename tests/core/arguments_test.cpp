/*
 * Calls the core functions with null pointers and with counts just outside their ranges, and
 * expects each call to answer with the matching status.
 */
#include "tests/support/support.h"

namespace zyn::test {
namespace {

TEST(CoreArguments, NullPointers) {
    expectNullsRefused(zyniHuffmanTableInitAlloc_32s);
    expectNullsRefused(zyniHuffmanRunLevelTableInitAlloc_32s);
    expectNullsRefused(zyniCreateRLEncodeTable);
    expectNullsRefused(zyniHuffmanTableFree_32s);
    expectNullsRefused(zyniDecodeHuffmanOne_1u32s);
    expectNullsRefused(zyniDecodeHuffmanPair_1u16s);
    expectNullsRefused(zyniScanFwd_16s_C1);
    expectNullsRefused(zyniScanInv_16s_C1);

    Untouched memory;
    // Here the argument itself is valid but the word pointer behind it is null, so the decoders
    // have to check both levels.
    const uint32_t* noWord = nullptr;
    EXPECT_EQ(zyniDecodeHuffmanOne_1u32s(&noWord, memory, memory, memory), zynStatusNullPointer);
    EXPECT_EQ(zyniDecodeHuffmanPair_1u16s(&noWord, memory, memory, memory, memory), zynStatusNullPointer);
}

TEST(CoreArguments, Ranges) {
    Untouched memory;
    // The forward scan takes a count from 1 to 64, the inverse a last index from 0 to 63.
    for (const int count : {0, 65}) EXPECT_EQ(zyniScanFwd_16s_C1(memory, memory, count, 0), zynStatusOutOfRange);
    for (const int last : {-1, 64}) EXPECT_EQ(zyniScanInv_16s_C1(memory, memory, last, 0), zynStatusOutOfRange);
}

}  // namespace
}  // namespace zyn::test
