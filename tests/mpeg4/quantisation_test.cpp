/*
 * Checks the MPEG-4 and H.263 quantisers and their inverses against scalar models written out
 * here. A randomised trial draws a setting and a block, lets the library change the block in
 * place, and compares it with what the model makes of an untouched copy. The forward models share
 * the reciprocal division, and the inverse ones share the uniform rule. Two further tests use
 * quantiser records whose Init reported an error.
 */
#include "tests/mpeg4/coders.h"

namespace zyn::test {
namespace {

// Values of every size, the ends of the 16-bit range among them.
Buffer<int16_t> randomCoefficients(Random& random) {
    Buffer<int16_t> block(64, random.pick(kLayouts));
    // Dividing random bits by a random power of two brings up short values as often as long ones,
    // so rounding near zero is exercised as well as overflow.
    for (int i = 0; i < 64; ++i)
        block[i] = int16_t(random.oneIn(16) ? random.pick({-32768, 32767})
                                            : int16_t(random.bits()) / (1 << random.between(0, 15)));
    return block;
}

// Callers pass the block type, so 1 and 2 both count as chroma. For luma, QP 8 gives 16, QP 9
// gives 17 and QP 25 gives 34.
int dcScaler(int qp, bool chroma) {
    if (qp < 5) return 8;
    if (qp > 24) return chroma ? qp - 6 : 2 * qp - 16;
    return chroma ? (qp + 13) / 2 : qp < 9 ? 2 * qp : qp + 8;
}

// Divides by 2 * qp through a 16-bit reciprocal. The + 1 makes up for its truncation: with qp 3,
// 12 * 10923 >> 16 is 2, while 10922 would give 1. At qp 1 the multiplier 32769 would turn 65535
// into 32768 instead of 32767, hence the plain halving.
int byReciprocal(int64_t magnitude, int qp) {
    return int(qp == 1 ? magnitude / 2 : magnitude * (32768 / qp + 1) >> 16);
}

// `weight` is 0 for uniform quantisation.
int mpeg4Magnitude(int x, int weight, int qp, int depth, bool intra) {
    if (weight == 0) {
        // Inter coefficients lose qp / 2 first, which widens the range that quantises to 0.
        const int rest = intra ? x : std::max(x - qp / 2, 0);
        return depth <= 8 ? byReciprocal(rest, qp) : std::min(rest / (2 * qp), 2047);
    }
    if (depth <= 8) {
        // The 16-bit cast is part of the model: with x 4096 and weight 16 the sum 65544 wraps to
        // 8, and the level becomes 0. For weight 1, 65536 / weight + 1 would need 17 bits; 65535
        // makes the weighted value one too small, so 16 becomes 15.
        const int64_t weighted =
            int64_t{uint16_t(16 * x + weight / 2)} * (weight == 1 ? 65535 : 65536 / weight + 1) >> 16;
        return std::min(byReciprocal(uint16_t(weighted + (intra ? (3 * qp + 2) / 4 : 0)), qp), 2047);
    }
    // Above 8 bits, intra rounds to nearest in single precision, so the order of the float
    // products matters. Inter truncates in integers.
    return std::min(intra ? int(float(x) * float(8.0 / qp) * float(1.0 / weight) + 0.501f) : 8 * x / (qp * weight),
                    2047);
}

int countLevels(const Buffer<int16_t>& block) { return 64 - int(std::count(block.data(), block.data() + 64, 0)); }

// One of MPEG-4's quantisers, with a random setting.
struct Setting {
    // QP stays below 2^(depth - 3): at most 1 for depth 4, 31 for depth 8 and 511 for depth 12.
    // The record kind is computed, so its enumerators must run forward inter, forward intra,
    // inverse inter, inverse intra.
    Setting(Random& random, bool inverse)
        : intra(random.oneIn(2)),
          depth(random.oneIn(3) ? 8 : random.between(4, 12)),
          qp(std::min(random.between(1, random.pick({10, 32, 140, 600})), (1 << (depth - 3)) - 1)),
          type(random.between(0, 2)),
          weights(randomWeights(random)),
          record(QuantiserRecord::Kind(2 * inverse + intra), depth, weights) {}

    int weight(int i) const { return weights.empty() ? 0 : weights[i]; }

    // Initialisation follows this order: qp needs depth, and record needs intra, depth and
    // weights.
    bool intra;
    int depth, qp, type;
    std::vector<uint8_t> weights;
    QuantiserRecord record;
};

TEST(Mpeg4Quantisation, Forward) {
    Random random;
    for (int trial = 0; trial < 3000; ++trial) {
        const Setting s(random, false);
        const Buffer<int16_t> block = randomCoefficients(random), input = block;
        // A count can't be negative, so -1 exposes a call that never writes it.
        int32_t count = -1;
        ASSERT_EQ(s.intra ? zyniQuantIntra_MPEG4_16s_C1I(block.data(), s.record.data(), s.qp, &count, s.type)
                          : zyniQuantInter_MPEG4_16s_C1I(block.data(), s.record.data(), s.qp, &count),
                  zynStatusOk);
        const auto model = [&](int i, int) {
            // The intra DC is divided by its own scaler and rounded to nearest: at QP 10 for luma,
            // 100 becomes (100 + 9) / 18 = 6.
            const int x = std::abs(input[i]), scaler = dcScaler(s.qp, s.type);
            return signOf(input[i]) * (s.intra && i == 0 ? std::min((x + scaler / 2) / scaler, 2047)
                                                         : mpeg4Magnitude(x, s.weight(i), s.qp, s.depth, s.intra));
        };
        ASSERT_TRUE(matches(block, model)) << "trial " << trial;
        ASSERT_EQ(count, countLevels(block));
    }
}

// Level 3 at QP 4 gives 24 + 3 = 27, and level 0 stays 0. When `wraps` is set the product
// overflows before the offset is added: level 32767 at QP 1 gives -2 + 1 = -1, otherwise 32767.
int uniformCoefficient(int level, int qp, bool wraps) {
    const int product = wraps ? int16_t(2 * qp * level) : saturate16(2 * qp * level);
    return saturate16(product + signOf(level) * (qp % 2 ? qp : qp - 1));
}

Block dequantised(Block block, int lastIndex, const Setting& s) {
    const int64_t limit = 8 << s.depth;
    const bool weighted = !s.weights.empty(), onlyDc = s.intra && lastIndex <= 0;
    // `| 7` extends the range to the end of a group of eight, so 9 becomes 15. A negative index
    // stays negative and the loop does nothing, except for intra, where the DC is still processed.
    const int end = onlyDc ? 0 : weighted && s.qp > 128 ? lastIndex : lastIndex | 7;
    int sum = 0;
    for (int i = 0; i <= end; ++i) {
        const int64_t level = block[i];
        int64_t value = (2 * level + (s.intra ? 0 : signOf(level))) * s.weight(i) * s.qp / 16;
        if (!weighted) value = uniformCoefficient(block[i], s.qp, s.qp <= 8);
        // The DC ignores weights and QP rules, so this must come after both of the other formulas.
        if (s.intra && i == 0) value = level * dcScaler(s.qp, s.type);
        sum += block[i] = int16_t(std::clamp(value, -limit, limit - 1));
    }
    // Weighted blocks must end with an odd sum, so an even one flips the lowest bit of the last
    // coefficient: 5 becomes 4, and 4 becomes 5. If only the DC was processed, the coefficient is
    // set to 1 whatever it held.
    if (weighted && sum % 2 == 0) block[63] = int16_t(onlyDc ? 1 : block[63] % 2 ? block[63] - 1 : block[63] + 1);
    return block;
}

TEST(Mpeg4Quantisation, Inverse) {
    Random random;
    for (int trial = 0; trial < 3000; ++trial) {
        const Setting s(random, true);
        const int lastIndex = random.pick({63, 63, 0, random.between(-9, 63)});
        const Buffer<int16_t> block = randomCoefficients(random);
        // The remainder is at most 16383, and 2 * 16383 + 1 = 32767 just fits.
        if (!s.intra && !s.weights.empty())  // twice a level must fit 16 bits
            for (int i = 0; i < 64; ++i) block[i] %= 16384;
        // Has to be computed before the call, which overwrites the levels.
        const Block expected = dequantised(block.values(), lastIndex, s);
        ASSERT_EQ(s.intra ? zyniQuantInvIntra_MPEG4_16s_C1I(block.data(), lastIndex, s.record.data(), s.qp, s.type)
                          : zyniQuantInvInter_MPEG4_16s_C1I(block.data(), lastIndex, s.record.data(), s.qp),
                  zynStatusOk);
        ASSERT_EQ(block.values(), expected) << "trial " << trial;
    }
}

TEST(Mpeg4Quantisation, AZeroWeightLeavesARecordThatIsSafeToUse) {
    std::vector<uint8_t> weights(64, 16);
    weights[10] = 0;
    Random random;
    for (const int depth : {8, 12}) {
        // The largest QP allowed at this depth, 31 or 511. Only the returned status is checked,
        // not the coefficients.
        const int qp = (1 << (depth - 3)) - 1;
        const QuantiserRecord forward(QuantiserRecord::forwardIntra, depth, weights, zynStatusQuantError);
        const QuantiserRecord inverse(QuantiserRecord::inverseInter, depth, weights, zynStatusQuantError);
        int32_t count = 0;
        EXPECT_EQ(zyniQuantIntra_MPEG4_16s_C1I(randomCoefficients(random).data(), forward.data(), qp, &count, 0),
                  zynStatusOk);
        EXPECT_EQ(zyniQuantInvInter_MPEG4_16s_C1I(randomCoefficients(random).data(), 63, inverse.data(), qp),
                  zynStatusOk);
        const Decoder reconstruct = decoder(zyniReconstructCoeffsInter_MPEG4_1u16s, 0, 0, inverse.data(), qp);
        EXPECT_EQ(decoded(reconstruct, BitString(kMpeg4Inter.encode({{63, -2047}}))).status, zynStatusOk);
    }
}

TEST(Mpeg4Quantisation, ARecordPartlyOverwrittenByAnotherKindIsRefused) {
    const Buffer<uint8_t> record(412), weights(std::vector<uint8_t>(64, 16));
    ASSERT_EQ(zyniQuantInvInterInit_MPEG4(weights.data(), record.data(), 8), zynStatusOk);
    weights[2] = 0;  // stops the next Init after the old bit depth and before the old tag
    ASSERT_EQ(zyniQuantInterInit_MPEG4(weights.data(), record.data(), 8), zynStatusQuantError);
    Untouched block;
    // Index and QP are valid here, so the refusal can only come from the record.
    EXPECT_EQ(zyniQuantInvInter_MPEG4_16s_C1I(block, 63, record.data(), 1), zynStatusContextMismatch);
}

enum class H263Mode { inter, intra, advancedIntra };

// Calls check(mode, QP, modQuantFlag) several times for each setting.
template <class Check>
void forEachH263Setting(Check check) {
    // An ASSERT inside check leaves only that call, so the loop itself looks for failures. The
    // flag alternates between 0 and 2, which shows that any nonzero value turns it on.
    for (const H263Mode mode : {H263Mode::inter, H263Mode::intra, H263Mode::advancedIntra})
        for (int qp = 1; qp <= 31; ++qp)
            for (int trial = 0; trial < 8 && !testing::Test::HasFailure(); ++trial) check(mode, qp, trial % 2 * 2);
}

TEST(H263Quantisation, Forward) {
    Random random;
    forEachH263Setting([&](H263Mode mode, int qp, int modified) {
        const bool advanced = mode == H263Mode::advancedIntra;
        const Buffer<int16_t> block = randomCoefficients(random);
        // These values sit at the edges of the DC rule: -4 and 3 round to 0, 2035 to 254, 2036 and
        // 2043 to 255, and 2044 to 256.
        if (random.oneIn(2)) block[0] = int16_t(random.pick({-100, -5, -4, 3, 1020, 2035, 2036, 2043, 2044}));
        const Buffer<int16_t> input = block;
        int32_t count = -1;
        ASSERT_EQ(mode == H263Mode::inter ? zyniQuantInter_H263_16s_C1I(block.data(), qp, &count, modified)
                                          : zyniQuantIntra_H263_16s_C1I(block.data(), qp, &count, advanced, modified),
                  zynStatusOk);
        const auto model = [&](int i, int) {
            const int dc = (input[0] + 4) >> 3;
            // The levels 0 and 255 are replaced by their neighbours; others, even -1 or 256, pass
            // unclipped.
            if (mode == H263Mode::intra && i == 0) return dc == 0 ? 1 : dc == 255 ? 254 : dc;
            int x = std::abs(input[i]);
            if (mode == H263Mode::inter) x = std::max(x - qp / 2, 0);
            if (advanced && qp > 1) x = std::min(x + 3 * qp / 4, 32767);
            // A quotient never exceeds 16384, so the limit 32767 means no clipping.
            return signOf(input[i]) * std::min(byReciprocal(x, qp), !modified && (advanced || qp < 8) ? 127 : 32767);
        };
        ASSERT_TRUE(matches(block, model)) << "mode " << int(mode) << ", QP " << qp;
        ASSERT_EQ(count, countLevels(block));
    });
}

TEST(H263Quantisation, Inverse) {
    Random random;
    forEachH263Setting([&](H263Mode mode, int qp, int modified) {
        const bool advanced = mode == H263Mode::advancedIntra;
        const int last = random.pick({63, 0, random.between(0, 63)});
        const Buffer<int16_t> block = randomCoefficients(random), input = block;
        ASSERT_EQ(mode == H263Mode::inter ? zyniQuantInvInter_H263_16s_C1I(block.data(), last, qp, modified)
                                          : zyniQuantInvIntra_H263_16s_C1I(block.data(), last, qp, advanced, modified),
                  zynStatusOk);
        const auto model = [&](int i, int) -> int {
            if (mode == H263Mode::intra && i == 0) return int16_t(8 * input[0]);
            // Whole rows of eight are processed: with `last` 9, coefficients 0 to 15 change and
            // the rest keep their input. Plain intra with `last` 0 touches nothing but the DC.
            if (i / 8 > last / 8 || (mode == H263Mode::intra && last == 0)) return input[i];
            if (advanced) return int16_t(2 * qp * input[i]);
            const int value = uniformCoefficient(input[i], qp, true);
            return modified ? value : std::clamp(value, -2048, 2047);
        };
        ASSERT_TRUE(matches(block, model)) << "mode " << int(mode) << ", QP " << qp << ", last " << last;
    });
}

}  // namespace
}  // namespace zyn::test
