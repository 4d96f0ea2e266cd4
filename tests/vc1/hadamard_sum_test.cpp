/*
 * Compares the two VC-1 Hadamard functions with a butterfly model on random 8x8 blocks, checking
 * both the 64 coefficients and the sum of their magnitudes.
 */
#include "tests/support/support.h"

namespace zyn::test {
namespace {

template <class Sample>
void expectModel(ZynStatus (*transform)(const Sample*, int32_t, int16_t*, uint32_t*), int lowest, int highest) {
    Random random;
    for (int trial = 0; trial < 60; ++trial) {
        const auto source =
            randomPlane<Sample>(random, {0, 0, 8, 8}, random.pick(kLayouts), random.pick(kShapes), lowest, highest);
        const std::vector<Sample> samples = source.values();
        std::vector<int> expected(samples.begin(), samples.end());
        // Distances 1, 2 and 4 run along the rows, and 8, 16 and 32 down the columns.
        for (int distance = 1; distance < 64; distance *= 2) {
            for (int i = 0; i < 64; ++i) {
                // Skips the second half of a pair: at distance 2, 0 and 1 pair with 2 and 3.
                if (i & distance) continue;
                const int a = expected[i], b = expected[i + distance];
                // Saturation belongs in every stage, as the next one starts from the clipped
                // value.
                expected[i] = saturate16(a + b);
                expected[i + distance] = saturate16(a - b);
            }
        }
        uint32_t expectedSum = 0, sum = 0;
        for (int x = 0; x < 8; ++x) {
            int column = 0;
            for (int y = 0; y < 8; ++y) column += std::abs(expected[8 * y + x]);
            // Eight magnitudes of 5000 in a column add 32767, not 40000.
            expectedSum += std::min(column, 32767);
        }

        const Buffer<int16_t> coefficients(64, random.pick(kLayouts));
        ASSERT_EQ(transform(source.data(), source.step(), coefficients.data(), &sum), zynStatusOk);
        ASSERT_TRUE(matches(coefficients, [&](int i, int) { return expected[i]; }));
        ASSERT_EQ(sum, expectedSum);
    }
}

TEST(Vc1HadamardSum, Samples) { expectModel(zyniHadamard8x8Sum_VC1_8u16s, 0, 255); }

TEST(Vc1HadamardSum, ResidualsSaturateAtEachStageAndInEachColumn) {
    // With a peak of 255 a coefficient stays within 64 * 256 = 16384. With 2000 the fifth stage
    // can saturate, with 32767 the first.
    for (const int peak : {255, 2000, 32767}) expectModel(zyniHadamard8x8Sum_VC1_16s, -peak - 1, peak);
}

}  // namespace
}  // namespace zyn::test
