/*
 * Checks the MPEG-2 quantisers against small reference models. Random blocks go both through the
 * in-place library call and through `quantised` or `dequantised`, and the two results must be
 * equal, so the models reproduce the exact rounding and clamping that is expected. `dequantised`
 * ends with `withMismatchControl`, which needs the whole scaled block because it works on the
 * parity of a sum over all 64 values. Negative inverse scales are pinned by fixed results instead
 * of the model.
 */
#include <cmath>

#include "tests/mpeg2_dv/blocks.h"

namespace zyn::test {
namespace {

// ITU-T H.262, 6.3.11.
constexpr int kDefaultIntraMatrix[64] = {8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37,
                                         19, 22, 26, 27, 29, 34, 34, 38, 22, 22, 26, 27, 29, 34, 37, 40,
                                         22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32, 35, 40, 48, 58,
                                         26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};

int quantised(int coefficient, int position, int scale, bool intra, const float* reciprocals) {
    if (intra && position == 0) return coefficient;
    if (!intra && !reciprocals) {
        if (scale < 2) return coefficient;
        // The reciprocal is rounded down to 16 fractional bits and the shift truncates again, so
        // an exact multiple can fall short: at scale 3 the factor is 65537 / 3 = 21845, and a
        // coefficient of 3 gives 65535 >> 16 = 0.
        const int magnitude = std::min(std::abs(coefficient), 32767) * ((scale / 2 + 65536) / scale) >> 16;
        return signOf(coefficient) * std::min(magnitude, 2047);
    }
    const float reciprocal =
        reciprocals ? reciprocals[position] : float(std::round(1e6 / kDefaultIntraMatrix[position]) / 1e6);
    // The cast truncates toward zero: 100 at scale 2 with a weight of 16 gives 100 * 8 * 0.0625 =
    // 50. A negative scale flips the sign.
    return std::clamp(int(float(coefficient) * (16.0f / float(scale)) * reciprocal), -2047, 2047);
}

TEST(Mpeg2Quantisation, ForwardMatchesModel) {
    Random random;
    for (int round = 0; round < 1000; ++round) {
        const bool intra = round % 2;
        const int scale = random.oneIn(2) ? random.between(1, 112) : random.pick({1, 2, 3, -4, 128, INT32_MAX});
        const Buffer<float> given(64);
        for (int i = 0; i < 64; ++i) given[i] = 1.0f / float(random.between(1, 255));
        const float* reciprocals = random.oneIn(2) ? given.data() : nullptr;
        const Block block = randomCoefficients(random);
        Block expected(64);
        for (int i = 0; i < 64; ++i) expected[i] = int16_t(quantised(block[i], i, scale, intra, reciprocals));
        int32_t count = -1;
        ASSERT_EQ(
            inPlace(intra ? zyniQuantIntra_MPEG2_16s_C1I : zyniQuant_MPEG2_16s_C1I, block, scale, reciprocals, &count),
            expected)
            << "intra " << intra << ", scale " << scale;
        // An intra DC is copied unquantised and is not counted, hence the start at `intra`.
        ASSERT_EQ(count, std::count_if(expected.begin() + intra, expected.end(), signOf));
    }
}

Block withMismatchControl(Block block) {
    int columns[8] = {}, sum = 0;
    // Saturation can change the parity, as 32767 + 1 stays odd. Values clamped to -2048..2047
    // cannot reach it, since sixteen of them sum to at least -32768; only an unclamped intra DC
    // can.
    for (int i = 0; i < 64; ++i) columns[i % 8] = saturate16(columns[i % 8] + block[i]);
    for (int k = 0; k < 4; ++k) sum += saturate16(columns[k] + columns[k + 4]);
    // An odd last value goes down and an even one up, so 2047 becomes 2046 and -2048 becomes
    // -2047, and neither leaves the range.
    if (sum % 2 == 0) block[63] = int16_t(block[63] + (block[63] % 2 ? -1 : 1));
    return block;
}

// ITU-T H.262, 7.4.2.3 and 7.4.3.
Block dequantised(Block block, int scale, const Block& weights, bool intra) {
    for (int i = intra; i < 64; ++i) {
        // Inter levels gain half a step away from zero: level 1 with weight 16 and scale 2 gives 3
        // * 16 * 2 / 32 = 3.
        const int64_t halfSteps = 2 * block[i] + (intra ? 0 : signOf(block[i]));
        block[i] = int16_t(std::clamp<int64_t>(halfSteps * weights[i] * scale / 32, -2048, 2047));
    }
    return withMismatchControl(block);
}

TEST(Mpeg2Quantisation, InverseFollowsTheStandardForAnyLevel) {
    Random random;
    for (int round = 0; round < 500; ++round) {
        const int scale = random.between(0, random.pick({4, 112})), upperBits = random.pick({0, 0x10000});
        const Buffer<int16_t> weights(random.values<int16_t>(8, 8, Shape::noise, 1, random.pick({20, 255})));
        const Block block = randomCoefficients(random);
        // The model gets the scale without `upperBits`, so only the low 16 bits may matter.
        ASSERT_EQ(inPlace(zyniQuantInvIntra_MPEG2_16s_C1I, block, scale + upperBits, weights.data()),
                  dequantised(block, scale, weights.values(), true));
        ASSERT_EQ(inPlace(zyniQuantInv_MPEG2_16s_C1I, block, scale + upperBits, weights.data()),
                  dequantised(block, scale, weights.values(), false));
        ASSERT_EQ(inPlace(zyniQuantInv_MPEG2_16s_C1I, block, scale + upperBits, nullptr),
                  dequantised(block, scale, Block(64, 16), false));
    }
}

// Intra and flat blocks round by the level's sign; weighted ones by the product's, with an unsigned half step.
TEST(Mpeg2Quantisation, InverseWithANegativeScale) {
    const Block levels = blockWith({{1, 1}, {2, -1}}), weights(64, 8);
    // 2 * 8 * -3 / 32 is -1.5, which becomes -2 for level 1 and 2 for level -1. Their sum is even,
    // so position 63 turns into 1.
    EXPECT_EQ(inPlace(zyniQuantInvIntra_MPEG2_16s_C1I, levels, -3, weights.data()),
              blockWith({{1, -2}, {2, 2}, {63, 1}}));
    EXPECT_EQ(inPlace(zyniQuantInv_MPEG2_16s_C1I, levels, -3, nullptr), blockWith({{1, -5}, {2, 5}, {63, 1}}));
    EXPECT_EQ(inPlace(zyniQuantInv_MPEG2_16s_C1I, levels, -3, weights.data()), blockWith({{1, -2048}, {2, 2047}}));
}

}  // namespace
}  // namespace zyn::test
