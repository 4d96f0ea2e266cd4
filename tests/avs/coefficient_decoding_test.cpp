/*
 * Tests three decoders of AVS coefficient blocks by encoding pairs of a run and a level and
 * reading them back. The pairs stand in stream order, which starts at the highest scan position.
 * The encoder picks a code table for each pair from the largest level before it, and the round
 * trip derives the expected block from the same pairs, then compares block, count and bits
 * consumed. Further tests use a hand-written stream, bound the longest one and require that a
 * malformed one changes nothing.
 */
#include <bit>
#include <sstream>

#include "tests/avs/code_tables.h"
#include "tests/support/scans.h"
#include "tests/support/support.h"

namespace zyn::test {
namespace {

constexpr ScanTable kFieldScan = {0,  8,  16, 1,  24, 32, 9,  17, 40, 48, 25, 2,  10, 56, 33, 18,
                                  3,  41, 49, 26, 11, 19, 4,  57, 34, 12, 42, 27, 20, 50, 35, 28,
                                  5,  13, 58, 43, 36, 21, 6,  29, 51, 44, 14, 22, 37, 59, 52, 30,
                                  45, 60, 38, 53, 46, 61, 54, 7,  62, 15, 23, 31, 39, 47, 55, 63};

struct Pair {
    int64_t run, level;
    bool operator==(const Pair&) const = default;
};
// The blocks below give every coded pair a nonzero level, which leaves (0, 0) free to mark the
// end.
constexpr Pair kEndOfBlock{0, 0};

struct Family {
    decltype(&zyniDecodeChromaBlock_AVS_1u16s) decode;
    const std::vector<AvsTable>& tables;
    int escapeOrder;
};
const Family kFamilies[] = {{zyniDecodeLumaBlockIntra_AVS_1u16s, kAvsIntraTables, 1},
                            {zyniDecodeLumaBlockInter_AVS_1u16s, kAvsInterTables, 0},
                            {zyniDecodeChromaBlock_AVS_1u16s, kAvsChromaTables, 0}};

// The index of a pair in the result is its code number. An item other than EOB takes two numbers,
// the positive level first, so "EOB 0/1" would give (0, 0), (0, 1) and (0, -1) as codes 0, 1 and
// 2.
std::vector<Pair> codesOf(const AvsTable& table) {
    std::vector<Pair> codes;
    std::istringstream items(table.items);
    for (std::string item; items >> item;) {
        const Pair pair =
            item == "EOB" ? kEndOfBlock : Pair{std::stoi(item), std::stoi(item.substr(item.find('/') + 1))};
        codes.push_back(pair);
        if (pair != kEndOfBlock) codes.push_back({pair.run, -pair.level});
    }
    return codes;
}

// A sum of w significant bits gets w - 1 - order zeros in front. Code 4 at order 2 becomes 8,
// binary 1000, and is written in five bits as 01000.
void putExpGolomb(BitString& bits, uint64_t code, int order) {
    const uint64_t value = code + (1u << order);
    bits.put(value, 2 * int(std::bit_width(value)) - 1 - order);
}

BitString encode(const Family& family, const std::vector<Pair>& pairs) {
    BitString bits;
    int64_t largest = 0;
    for (const Pair& pair : pairs) {
        // Searching backwards finds the last table whose threshold has been reached. It needs
        // thresholds in rising order, the first being zero.
        const AvsTable& table = *std::find_if(family.tables.rbegin(), family.tables.rend(),
                                              [&](const AvsTable& t) { return t.fromLevel <= largest; });
        const std::vector<Pair> codes = codesOf(table);
        if (const size_t code = std::find(codes.begin(), codes.end(), pair) - codes.begin(); code < codes.size()) {
            putExpGolomb(bits, code, table.order);
        } else {
            int64_t largestInTable = 0;
            for (const Pair& known : codes)
                if (known.run == pair.run) largestInTable = std::max(largestInTable, known.level);
            // An escape is two codes: one for run and sign, then the excess over the table's
            // largest level for that run. If that largest level is 2, (4, -9) becomes 59 + 8 + 0 =
            // 67 and 9 - 2 - 1 = 6. A table must hold every smaller level of a run, or the excess
            // would turn negative.
            putExpGolomb(bits, 59 + 2 * pair.run + (pair.level > 0), table.order);
            putExpGolomb(bits, std::abs(pair.level) - largestInTable - 1, family.escapeOrder);
        }
        largest = std::max(largest, std::abs(pair.level));
    }
    return bits;
}

// The last of `pairs` must end the block. No word follows the stream.
void expectRoundTrip(const Family& family, const std::vector<Pair>& pairs, int lead, ZynAVSScanType scanType = 0) {
    const BitString bits = encode(family, pairs);
    WordStream stream(bits, lead, 0);
    Buffer<int16_t> block(64), expected(64);
    block.fill(7);
    int32_t count = -1, positions = 0;
    // The final pair stores nothing, so the walk starts before it and goes back towards the first
    // scan position. For (2, 1), (0, -3), end, the -3 lands at position 0 and the 1 at position 1
    // + 2 = 3. Levels are cut to 16 bits, so 40000 is stored as -25536.
    for (auto pair = pairs.rbegin() + 1; pair != pairs.rend(); ++pair) {
        positions += int(pair->run) + 1;
        expected[(scanType & 1 ? kFieldScan : kZigzag)[positions - 1]] = int16_t(pair->level);
    }
    SCOPED_TRACE(testing::Message() << "family " << &family - kFamilies << ", lead " << lead << ", " << bits.digits());
    ASSERT_EQ(family.decode(&stream.word, &stream.offset, &count, block.data(), scanType), zynStatusOk);
    ASSERT_TRUE(matches(block, expected));
    ASSERT_EQ(count, scanType == 0 ? positions : 63);
    ASSERT_EQ(stream.consumed(), bits.size());
    ASSERT_EQ(stream.offset & ~31, 0);
}

TEST(AvsCoefficients, KnownBlock) {
    // (2, +1) in the first intra table, then (0, -3) in the second, then the end in the fourth.
    WordStream stream(BitString("01000 0010100 01100"));
    Buffer<int16_t> block(64);
    int32_t count = 0;
    ASSERT_EQ(zyniDecodeLumaBlockIntra_AVS_1u16s(&stream.word, &stream.offset, &count, block.data(), 0), zynStatusOk);
    EXPECT_TRUE(matches(block, [](int i, int) { return i == 0 ? -3 : i == 16 ? 1 : 0; }));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(stream.consumed(), 17);
}

TEST(AvsCoefficients, EveryCodeAndEscapeOfEveryTable) {
    Random random;
    for (const Family& family : kFamilies) {
        for (const AvsTable& table : family.tables) {
            std::vector<Pair> pairs = codesOf(table);
            for (int run = 0; run < 62; ++run) pairs.push_back({run, random.between(1, 30) * random.pick({-1, 1})});
            for (const Pair& pair : pairs) {
                std::vector<Pair> block{pair};
                // A leading level equal to the threshold brings the wanted table into use. With
                // it, the longest run of 61 and the (0, 2) added below, the block fills 1 + 62 + 1
                // = 64 positions exactly.
                if (table.fromLevel > 0) block.insert(block.begin(), {0, table.fromLevel});
                if (pair != kEndOfBlock) block.insert(block.end(), {{0, 2}, kEndOfBlock});
                ASSERT_NO_FATAL_FAILURE(expectRoundTrip(family, block, random.between(0, 31), random.between(-1, 3)));
            }
        }
    }
}

TEST(AvsCoefficients, FullBlocksOverlongRunsAndHugeLevels) {
    std::vector<Pair> full;
    for (int i = 0; i < 65; ++i) full.push_back({0, i % 2 ? i : -1 - i / 8});
    const std::vector<Pair> blocks[] = {
        full,
        {{63, 1}, kEndOfBlock},
        {{60, 1}, {3, 1}},                              // a table's run passes the end
        {{64, -500}},                                   // an escaped run does
        {{2'147'483'000, 9}},                           // as a code number above 2^31
        {{1, 65536}, {0, 1}, kEndOfBlock},              // stored as 0, yet it selects the last table
        {{0, -4'294'967'290}, {5, 40000}, kEndOfBlock}  // the longest escaped level
    };
    for (const Family& family : kFamilies)
        for (const std::vector<Pair>& block : blocks)
            for (int lead = 0; lead < 32; ++lead)
                ASSERT_NO_FATAL_FAILURE(expectRoundTrip(family, block, lead, lead % 2));
}

// No other reader goes as far, so this block sets the room that callers are told to leave.
TEST(AvsCoefficients, TheLongestBlockStaysWithin640Bytes) {
    constexpr int64_t kHugeRun = 2'147'483'000, kHugeLevel = 4'294'967'290;
    std::vector<Pair> block(64, {0, kHugeLevel});
    block.push_back({kHugeRun, kHugeLevel});
    for (const Family& family : kFamilies) {
        expectRoundTrip(family, block, 31);
        // With order 0 throughout, each of the 64 stored pairs takes 11 + 63 bits and the closing
        // one 63 + 63. The lead of 31 brings that to 4893 of the 5120 bits allowed.
        EXPECT_LE(31 + encode(family, block).size(), 8 * 640);
    }
}

TEST(AvsCoefficients, TooManyZerosAreAnErrorThatWritesNothing) {
    for (const Family& family : kFamilies) {
        const int order = family.tables[0].order;
        BitString escape;
        putExpGolomb(escape, 60, order);
        // A 32-bit sum has at most 31 - order leading zeros, so each stream holds one too many, or
        // more. The fault sits in the first code, with and without a closing one bit, then in the
        // second half of an escape, then after a valid pair, when the decoder has already accepted
        // something.
        const BitString streams[] = {BitString().put(0, 32 - order), BitString().put(1, 33 - order),
                                     BitString(escape).put(0, 32 - family.escapeOrder),
                                     encode(family, {{0, 1}}).put(0, 32)};
        for (const BitString& bits : streams) {
            for (int lead = 0; lead < 32; ++lead) {
                WordStream stream(bits, lead, 0);
                Untouched outputs;
                ASSERT_EQ(family.decode(&stream.word, &stream.offset, outputs, outputs, 0), zynStatusCodeError);
                ASSERT_EQ(stream.consumed(), 0);
            }
        }
    }
}

}  // namespace
}  // namespace zyn::test
