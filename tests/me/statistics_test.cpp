/*
 * Checks the exports that reduce a block to a few numbers (variances, deviation from the mean,
 * differences between rows, edge and zero counts) against the same numbers worked out sample by
 * sample. A test draws random blocks, calls the export and compares its outputs with sums taken
 * over the block by `sumOver`. Where exports differ only in sample type or name, one template
 * checks them all. The expected values copy the integer divisions, wraps and float steps of the
 * exports, so the comparisons are exact.
 */
#include <functional>

#include "tests/me/blocks.h"

namespace zyn::test {
namespace {

// Several tests also derive sizes and special cases from the round number. The 16-row prediction
// blocks, for one, first come at round 4.
constexpr int kRounds = 300;

template <class Sample>
int64_t sumOfSquares(const Plane<Sample>& block) {
    return sumOver(block.area(), [&](int x, int y) { return squared(block(x, y)); });
}

TEST(Statistics, Variance16x16) {
    Random random;
    for (int round = 0; round < kRounds; ++round) {
        const auto block = randomBlock<uint8_t>(random, {16, 16});
        // No variance is negative, so an output left unwritten cannot pass.
        int32_t variance = -1;
        ASSERT_EQ(zyniVariance16x16_8u32s(block.data(), block.step(), &variance), zynStatusOk);
        // The result is 256 times the variance, as only the squared sum is divided. Samples half 0
        // and half 2 give 512 - 256 * 256 / 256 = 256, for a variance of 1. `std::cref` lets the
        // block serve as the callable without being copied.
        ASSERT_EQ(variance, sumOfSquares(block) - squared(sumOver(block.area(), std::cref(block))) / 256);
    }
}

// The exports with Sum and those with Mean in their names are held to the same two outputs: the
// variance and the plain sum of the samples.
template <class Sample>
void checkVariance8x8(ZynStatus (*function)(const Sample*, int32_t, int32_t*, int32_t*), int depth) {
    Random random;
    for (int round = 0; round < kRounds; ++round) {
        const auto block = randomBlock<Sample>(random, {8, 8}, depth);
        int32_t variance = -1, sum = -1;
        ASSERT_EQ(function(block.data(), block.step(), &variance, &sum), zynStatusOk);
        ASSERT_EQ(sum, sumOver(block.area(), std::cref(block)));
        // The arithmetic has to stay in float: 16-bit samples can push the sum of squares past the
        // 24 bits a float holds exactly, and doubles or integers would then give another result.
        // The final conversion truncates, so 32 ones and 32 zeros give 0.5 - 0.25, which becomes
        // 0.
        const float mean = float(sum) / 64.0f, squaredMean = mean * mean;
        ASSERT_EQ(variance, int32_t(float(sumOfSquares(block)) / 64.0f - squaredMean)) << "depth " << depth;
    }
}

TEST(Statistics, Variance8x8InSinglePrecision) {
    for (const auto function : {zyniVarSum8x8_8u32s_C1R, zyniVarMean8x8_8u32s_C1R}) checkVariance8x8(function, 8);
    for (const auto function : {zyniVarSum8x8_16s32s_C1R, zyniVarMean8x8_16s32s_C1R})
        for (const int depth : {9, 16}) checkVariance8x8(function, depth);
}

TEST(Statistics, VarianceOfThePredictionError) {
    Random random;
    for (int round = 0; round < kRounds; ++round) {
        // One part for each 8x8 block: two in 16x8 and four in 16x16. The size changes every four
        // rounds, so both sizes meet all values of the round's two low bits.
        const int height = round / 4 % 2 ? 16 : 8, parts = height / 4;
        const auto source = randomBlock<uint8_t>(random, {16, height});
        const Moved reference(random, {16, height}, round);
        const Buffer<int32_t> sums(parts), variances(parts), means(parts);
        for (int k = 0; k < parts; ++k) {
            sums[k] = int32_t(sumOver(partOf(16, 8, k), std::cref(source)));
            // The sums are an input of the export. Values that don't belong to the source show
            // that it uses what it is given, and the extreme ones reach the wrap in the mean.
            if (random.oneIn(4)) sums[k] = random.pick({0, 1 << 19, INT32_MAX, INT32_MIN});
        }
        const auto function = height == 16 ? zyniVarMeanDiff16x16_8u32s_C1R : zyniVarMeanDiff16x8_8u32s_C1R;
        ASSERT_EQ(function(source.data(), source.step(), reference.data(), reference.step(), sums.data(),
                           variances.data(), means.data(), height == 16 ? reference.exactType : reference.type),
                  zynStatusOk);
        for (int k = 0; k < parts; ++k) {
            const int64_t predicted = sumOver(partOf(16, 8, k), [&](int x, int y) { return reference(x, y, 0); });
            const int64_t energy =
                sumOver(partOf(16, 8, k), [&](int x, int y) { return squared(source(x, y) - reference(x, y, 0)); });
            // This is 8 times the mean difference. The subtraction wraps to 32 bits before the
            // division: INT32_MIN less 1 becomes INT32_MAX, and the result is 268435455.
            ASSERT_EQ(means[k], int32_t(sums[k] - predicted) / 8) << "round " << round;
            // With a difference of 1 everywhere, the energy is 64 and the scaled mean 8, so the
            // variance is (64 - 64) / 64 = 0. Made-up sums can make the square exceed the energy,
            // hence the floor at 0.
            ASSERT_EQ(variances[k], std::max<int64_t>((energy - squared(means[k])) / 64, 0)) << "round " << round;
        }
    }
}

TEST(Statistics, DeviationFromTheRoundedMean) {
    Random random;
    for (int round = 0; round < kRounds; ++round) {
        const int side = round % 2 ? 16 : 8, samples = side * side;
        auto block = randomBlock<uint8_t>(random, {side, side});
        // A mean of exactly one half, and just below.
        if (round < 4) {
            block.fill(0);
            // Rounds 0 and 1 put 32 or 128 in one sample, and the mean rounds up to 1. Rounds 2
            // and 3 put 31 or 127 there, and it rounds down to 0.
            block(3, 3) = uint8_t(samples / 2 - round / 2);
        }
        const auto function = side == 16 ? zyniMeanAbsDev16x16_8u32s_C1R : zyniMeanAbsDev8x8_8u32s_C1R;
        int32_t deviation = -1;
        ASSERT_EQ(function(block.data(), block.step(), &deviation), zynStatusOk);
        const int64_t mean = (sumOver(block.area(), std::cref(block)) + samples / 2) / samples;
        // The deviations are added up but not divided by the number of samples.
        ASSERT_EQ(deviation, sumOver(block.area(), [&](int x, int y) { return std::abs(block(x, y) - mean); }));
    }
}

template <class Sample>
void checkActivity(ZynStatus (*function)(const Sample*, int32_t, int32_t*, int32_t*)) {
    Random random;
    for (int round = 0; round < kRounds; ++round) {
        const auto block = randomBlock<Sample>(random, {16, 16});
        const auto distances = [&](int firstRow, int rows, int apart) {
            return sumOver({0, firstRow, 16, rows},
                           [&](int x, int y) { return std::abs(block(x, y) - block(x, y + apart)); });
        };
        int32_t frame = -1, field = -1;
        ASSERT_EQ(function(block.data(), block.step(), &frame, &field), zynStatusOk);
        // Rows 7 and 8 are not compared, as the two halves are taken apart. That leaves 14 pairs
        // of rows, as many as the field sum has.
        ASSERT_EQ(frame, distances(0, 7, 1) + distances(8, 7, 1));
        ASSERT_EQ(field, distances(0, 14, 2));
    }
}

TEST(Statistics, FrameAndFieldActivity) {
    checkActivity(zyniFrameFieldSAD16x16_8u32s_C1R);
    checkActivity(zyniFrameFieldSAD16x16_16s32s_C1R);
}

template <class Sample, class Limit, class Flag>
void checkEdges(ZynStatus (*function)(const Sample*, int32_t, Limit, Limit, Flag*)) {
    Random random;
    for (int round = 0; round < kRounds; ++round) {
        const auto block = randomBlock<Sample>(random, {16, 16});
        // Taken from a difference inside the block, so that at least one pair lies exactly on the
        // threshold and must not count as an edge.
        const int threshold = std::abs(block(4, 4) - block(5, 4));
        // The last row and column are left out because they lack a lower or right neighbour, so
        // the count is at most 225.
        const int edges = int(sumOver({0, 0, 15, 15}, [&](int x, int y) {
            return std::abs(block(x, y) - block(x + 1, y)) > threshold ||
                   std::abs(block(x, y) - block(x, y + 1)) > threshold;
        }));
        // Only the low 16 bits of a negative threshold count.
        const auto givenThreshold = Limit(round % 2 ? threshold - 65536 : threshold);
        // The flag is expected to be set just below the count and clear at the count itself.
        for (const int maxCount : {edges - 1, edges, 256}) {
            const Buffer<Flag> flag(std::vector<Flag>(1, Flag(-1)));
            ASSERT_EQ(function(block.data(), block.step(), givenThreshold, Limit(maxCount), flag.data()), zynStatusOk);
            // The limit goes through the same conversion to `Limit` as the argument did, so both
            // sides see the same value.
            ASSERT_EQ(flag[0], edges > Limit(maxCount)) << edges << " edges against " << maxCount;
        }
    }

    // The first row settles it, so the two rows are all that is read.
    Plane<Sample> twoRows(16, 2);
    // Next to a zero, 9 exceeds the threshold of 8, and one edge exceeds the limit of 0.
    twoRows(0, 0) = 9;
    Flag flag = 0;
    ASSERT_EQ(function(twoRows.data(), twoRows.step(), 8, 0, &flag), zynStatusOk);
    EXPECT_EQ(flag, Flag{1});
}

TEST(Statistics, Edges) {
    checkEdges(zyniEdgesDetect16x16_8u_C1R);
    checkEdges(zyniEdgesDetect16x16_16u_C1R);
}

TEST(Statistics, Zeros) {
    Random random;
    Buffer<int16_t> block(64);
    for (uint32_t filled = 0; filled <= 64; ++filled) {
        // As 27 is odd, the index takes each of the 64 places once: 27, 54, 17 and so on, ending
        // at 0. The values 256 and -32768 have a zero low byte, so looking at that byte alone
        // would miscount them.
        if (filled) block[filled * 27 % 64] = random.pick<int16_t>({1, -1, 256, -32768});
        uint32_t zeros = 99;
        ASSERT_EQ(zyniCountZeros8x8_16s_C1(block.data(), &zeros), zynStatusOk);
        ASSERT_EQ(zeros, 64 - filled);
    }
}

}  // namespace
}  // namespace zyn::test
