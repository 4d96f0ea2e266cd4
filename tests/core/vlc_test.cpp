/*
 * Tests the tables for variable-length codes. A code list, made of lookup widths and codes with
 * their meanings, goes to a builder, and the resulting table is either compared word by word or
 * used to decode streams made from the same codes. The remaining tests cover bits that match no
 * code, tables that cannot be built, and the layout and refusals of the encode table.
 */
#include <numeric>

#include "tests/support/support.h"

namespace zyn::test {
namespace {

// Fills a lookup slot that no code reaches. Above its low byte it holds 0xF0F1, which is 61681.
constexpr int32_t kEmpty = 0x00F0F101;

std::vector<int32_t> firstWords(const Table& table, int count) { return {table.get(), table.get() + count}; }

TEST(VlcTable, LaysLookupsOutInTheOrderOfTheirFirstCodes) {
    const Table table = buildTable(zyniHuffmanTableInitAlloc_32s,
                                   codeList({2, 1}, {{"1", {-2}}, {"011", {5}}, {"000", {6}}, {"010", {7}}}));
    // A lookup is its width followed by a word for each bit pattern. A code's word is the meaning
    // times 256 plus the number of looked-up bits it leaves unused: -2 with one spare bit gives
    // -511, in both slots that start with 1. A link has 0x80 in the low byte and the target's
    // index above it, so 0x580 leads to word 5. The lookup behind 01 precedes the one behind 00
    // because 011 is listed before 000.
    const std::vector<int32_t> expected = {2, 0x880, 0x580, -511, -511, 1, 0x700, 0x500, 1, 0x600, kEmpty};
    EXPECT_EQ(firstWords(table, 11), expected);
}

// A prefix-free set, grown by splitting codes at random.
std::vector<Code> randomCodes(Random& random, size_t longest) {
    // These two cover all bit strings, and splitting a code keeps it so.
    std::vector<Code> codes = {{"0", {}}, {"1", {}}};
    for (int i = 0; i < 100; ++i) {
        Code& code = random.oneIn(2) ? codes.back() : codes[random.between(0, std::ssize(codes) - 1)];
        if (code.digits.size() == longest) continue;
        const std::string sibling = code.digits + '1';
        // The reference points into the vector, whose elements push_back may move, so the code is
        // changed first.
        code.digits += '0';
        codes.push_back({sibling, {}});
    }
    return codes;
}

TEST(VlcDecoding, ReturnsEveryCodeOfRandomSetsFromEveryBitOffset) {
    Random random;
    for (const std::vector<int32_t>& widths : {std::vector{12}, {5, 9}, {1, 2, 3, 4, 4}, {8, 8, 8, 8}}) {
        std::vector<Code> values = randomCodes(random, std::accumulate(widths.begin(), widths.end(), 0)),
                          pairs = values;
        // A table word has 24 signed bits for the meaning; a pair shares them between an 8-bit run
        // and a 16-bit level.
        for (Code& code : values) code.meaning = {random.between(-(1 << 23), (1 << 23) - 1)};
        for (Code& code : pairs) code.meaning = {random.between(0, 255), random.between(-32768, 32767)};
        const Table valueTable = buildTable(zyniHuffmanTableInitAlloc_32s, codeList(widths, values));
        const Table pairTable = buildTable(zyniHuffmanRunLevelTableInitAlloc_32s, codeList(widths, pairs));

        for (size_t i = 0; i < values.size(); ++i) {
            const std::string& digits = values[i].digits;
            // The code appears twice, since the pair decoder continues where the value decoder
            // left the cursor.
            WordStream<const uint32_t> stream(BitString(digits + digits), int(i % 32));
            int32_t value = 0;
            uint8_t run = 0;
            int16_t level = 0;
            ASSERT_EQ(zyniDecodeHuffmanOne_1u32s(&stream.word, &stream.offset, &value, valueTable.get()), zynStatusOk);
            ASSERT_EQ(zyniDecodeHuffmanPair_1u16s(&stream.word, &stream.offset, pairTable.get(), &run, &level),
                      zynStatusOk);
            EXPECT_EQ(value, values[i].meaning[0]);
            EXPECT_EQ((std::vector<int32_t>{run, level}), pairs[i].meaning);
            EXPECT_EQ(stream.consumed(), 2 * int(digits.size()));
        }
    }
}

TEST(VlcDecoding, UnknownBitsMoveOnlyTheValueDecodersCursor) {
    // The bits 00 lead to the second lookup, where 000 is an empty slot. The value decoder has
    // then passed 2 + 3 = 5 bits.
    const Table table = buildTable(zyniHuffmanRunLevelTableInitAlloc_32s, codeList({2, 3}, {{"001", {5, -1}}}));
    WordStream<const uint32_t> stream(BitString("00000"), 29);
    Untouched outputs;
    EXPECT_EQ(zyniDecodeHuffmanPair_1u16s(&stream.word, &stream.offset, table.get(), outputs, outputs),
              zynStatusCodeError);
    EXPECT_EQ(stream.consumed(), 0);
    int32_t value = 0;
    EXPECT_EQ(zyniDecodeHuffmanOne_1u32s(&stream.word, &stream.offset, &value, table.get()), zynStatusCodeError);
    EXPECT_EQ(value, 61681);
    EXPECT_EQ(stream.consumed(), 5);
}

TEST(VlcTable, FailsCleanlyWhenItCannotBeBuilt) {
    // A width of 29 needs 2^29 words of 4 bytes. With widths 23 and 1, the second lookup would
    // start at word 2^23 + 1, but a link's 24 signed bits reach only 2^23 - 1.
    const struct {
        const char* why;
        std::vector<int32_t> widths;
        std::string code;
        int failingAllocation = -1;
    } cases[] = {{"no working list", {2}, "1", 0},
                 {"no table", {2}, "1", 1},
                 {"no codes", {2}, ""},
                 {"2^31 bytes", {29}, "1"},
                 {"2^32 bytes", {30}, "1"},
                 {"widest lookup", {1, 31}, "11"},
                 {"link out of reach", {23, 1}, std::string(24, '1')}};
    for (const auto& [why, widths, code, failingAllocation] : cases) {
        SCOPED_TRACE(why);
        const auto list = [&](const std::vector<int32_t>& meaning) {
            return codeList(widths, std::vector<Code>(code.empty() ? 0 : 1, {code, meaning}));
        };
        Untouched result;
        const Allocator forValues(failingAllocation);
        EXPECT_EQ(zyniHuffmanTableInitAlloc_32s(list({1}).data(), result), zynStatusNoMemory);
        const Allocator forPairs(failingAllocation);
        EXPECT_EQ(zyniHuffmanRunLevelTableInitAlloc_32s(list({1, 1}).data(), result), zynStatusNoMemory);
    }
}

TEST(RunLevelEncodeTable, KnownAnswers) {
    const Allocator allocator;
    const auto list = codeList({6}, {{"110", {0, 1}},
                                     {"111", {0, -1}},
                                     {"01000", {0, 2}},
                                     {"01001", {0, -2}},
                                     {"01010", {2, 1}},
                                     {"01011", {2, -1}},
                                     {"10", {254, 0}},
                                     {"000001", {255, 0}}});
    // The first word holds the highest run, 2, and the codes of runs 254 and 255 as code * 16 +
    // length: 34 is code 2 of 2 bits, 22 is code 1 of 6 bits. Then comes a byte offset for each
    // run: 24 leads to word 6, which holds the highest level of run 0. The code of level v lies v
    // words from there, as code << 16 | length. Run 1 has no levels, hence -1.
    const std::vector<int32_t> expected = {
        2 << 20 | 34 << 10 | 22, 24, 36, 44, 0x90005, 0x70003, 2, 0x60003, 0x80005, -1, 0xB0005, 1, 0xA0005};
    EXPECT_EQ(firstWords(buildTable(zyniCreateRLEncodeTable, list), 13), expected);
    EXPECT_EQ(firstWords(buildTable(zyniCreateRLEncodeTable, codeList({1}, {})), 3), (std::vector{0, 8, -1}));
}

TEST(RunLevelEncodeTable, RefusesListsThatWouldLeaveTheTable) {
    // In turn: a run of 64, a negative run, level 2 without level 1, a level without its negative,
    // and a level whose negative does not fit.
    const std::vector<Code> lists[] = {{{"0", {64, 1}}, {"1", {64, -1}}},
                                       {{"0", {-1, 1}}, {"1", {-1, -1}}},
                                       {{"0", {0, 2}}, {"1", {0, -2}}},
                                       {{"0", {0, 1}}},
                                       {{"0", {0, INT32_MIN}}, {"1", {0, 1}}}};
    Untouched result;
    const Allocator allocator(0);
    for (const auto& codes : lists)
        EXPECT_EQ(zyniCreateRLEncodeTable(codeList({1}, codes).data(), result), zynStatusOutOfRange);
    EXPECT_EQ(allocator.allocations(), 0);
    // An empty list passes the checks and gets as far as the failing allocation.
    EXPECT_EQ(zyniCreateRLEncodeTable(codeList({1}, {}).data(), result), zynStatusNoMemory);
}

}  // namespace
}  // namespace zyn::test
