/*
 * Checks the inverse transforms and dequantisers against reference arithmetic done in 64 bits. The
 * tests keep the plain input values apart from the buffers that the exports overwrite, then
 * compare the results with the samples, the coefficient buffer or both. Samples and Block4x4
 * bundle arguments with expected results for the 4x4 tests, while checkDcBlocks and requantised do
 * the reference work for DC blocks and switching slices. One Random runs through all trials of a
 * test, so an extra draw changes everything that follows it.
 */
#include "tests/h264/residual/transform_model.h"

namespace zyn::test::transforms {
namespace {

constexpr int kTrials = 500;

// The 32 given to the second pass is half of the 64 that the shift by 6 divides by. Passing
// another fit imitates the narrow arithmetic of an export, such as saturate16.
Values residual4x4(const Values& block, Fit fit = exact) {
    return fitted(transform(block, fit, inverse4(0), inverse4(32)), [](int64_t v) { return v >> 6; });
}

// value * 2^exponent, rounded to nearest.
int64_t scaled(int64_t value, int exponent) {
    // For a negative exponent half the divisor is added first, so scaled(100, -4) is (100 + 8) >>
    // 4 = 6, and ties go up.
    return exponent >= 0 ? value << exponent : (value + (1 << (-exponent - 1))) >> -exponent;
}

// Random levels that stay within `peak` when level p is multiplied by step(p).
Values randomLevels(Random& random, int size, int64_t peak, const std::function<int64_t(int)>& step) {
    const Values values = randomValues(random, size, peak);
    // The divisor is at least 1, so a step of zero does no harm. With a peak of 2000 and a step of
    // 10 the levels stay within 200.
    return generate(size, [&](int p) { return values[p] / std::max<int64_t>(step(p), 1); });
}

// A prediction and a destination, which now and then are the same block.
template <class Sample>
struct Samples {
    // The prediction is saved in before, as the export overwrites it when both blocks are the
    // same. Members are initialised in the order of their declaration, so before must stay
    // declared after prediction. As output refers to a member, the output of a copied object would
    // still be the original's plane.
    Samples(Random& random, int side, int largest)
        : prediction(
              randomPlane<Sample>(random, {0, 0, side, side}, random.pick(kLayouts), random.pick(kShapes), 0, largest)),
          before(prediction.values()),
          other(side, side, random.pick(kLayouts)),
          output(random.oneIn(2) ? prediction : other) {}

    testing::AssertionResult hold(const Values& residual, int largest) const {
        return matches(output, [&](int x, int y) {
            const int p = y * output.area().width + x;
            return std::clamp<int64_t>(before[p] + residual[p], 0, largest);
        });
    }

    Plane<Sample> prediction;
    std::vector<Sample> before;
    Plane<Sample> other;
    const Plane<Sample>& output;
};

// The arguments for one 4x4 block and its residual. 16 coefficients of up to 2000 cannot overflow 16 bits.
template <class Coeff>
struct Block4x4 {
    // Later members are computed from earlier ones, so the order of declaration matters. At 8 bits
    // any nonzero hasAC turns the AC levels on, in deeper pictures only its lowest bit does: 2
    // means yes at 8 bits and no at 10. The + 1 in the divisor of the levels makes up for a step
    // that was rounded down.
    Block4x4(Random& random, int bitDepth, bool flat)
        : qp(random.between(0, 51 + 6 * (bitDepth - 8))),
          hasAC(random.pick({0, 1, 1, 2, 3})),
          usesAC(bitDepth == 8 ? hasAC : hasAC & 1),
          scales(random,
                 generate(16, [&](int p) { return (flat ? 16 : random.between(1, 40)) * normAdjust4x4(qp, p); })),
          levels(random, randomLevels(random, 16, 2000 << (bitDepth - 8),
                                      [&](int p) { return scaled(scales[p], qp / 6 - 4) + 1; })),
          dcValue(random, randomValues(random, 1, 8000 << (bitDepth - 8))),
          dc(random.oneIn(2) ? dcValue.data() : nullptr),
          residual(residual4x4(generate(16,
                                        [&](int p) -> int64_t {
                                            if (p == 0 && dc) return *dc;
                                            // Without a separate DC, levels[0] is scaled even when
                                            // the AC levels are switched off.
                                            return p == 0 || usesAC ? scaled(levels[p] * scales[p], qp / 6 - 4) : 0;
                                        }))),
          leftBehind(usesAC ? residual : *levels) {}

    int qp, hasAC;
    bool usesAC;
    Guarded<int16_t> scales;
    Guarded<Coeff> levels, dcValue;
    const Coeff* dc;
    // leftBehind is what the level buffer should hold after the call: the residual if AC levels
    // were used, otherwise the untouched levels, even though the samples changed.
    Values residual, leftBehind;
};

TEST(H264Inverse, BareTransformsSaturateOrWrap) {
    Random random;
    for (int trial = 0; trial < kTrials; ++trial) {
        const Values narrow = randomValues(random, 16, INT16_MAX), wide = randomValues(random, 16, INT32_MAX);
        const Guarded<int16_t> from(random, narrow), to(random, Values(16));
        ASSERT_EQ(zyniTransformResidual4x4Inv_H264_16s_C1(from, to), zynStatusOk);
        ASSERT_EQ(*to, residual4x4(narrow, saturate16));
        const Guarded<int32_t> block(random, wide);
        ASSERT_EQ(zyniTransformResidual4x4Inv_H264_32s_C1(block, block), zynStatusOk);
        ASSERT_EQ(*block, residual4x4(wide, wrap32));
    }
}

TEST(H264Inverse, Flat4x4) {
    Random random;
    for (int trial = 0; trial < kTrials; ++trial) {
        const Block4x4<int16_t> b(random, 8, true);
        Plane<int16_t> rows(4, 4, random.pick(kTopDownLayouts));
        rows.assign(b.levels.values());
        // Odd trials add one to the step, and the result must not change.
        ASSERT_EQ(zyniDequantTransformResidual_H264_16s_C1I(rows.data(), rows.step() + trial % 2, b.dc, b.hasAC, b.qp),
                  zynStatusOk);
        ASSERT_TRUE(matches(rows, [&](int x, int y) { return b.residual[4 * y + x]; }));

        const Samples<uint8_t> s(random, 4, 255);
        // With a separate DC and no AC nothing in the levels is needed, so the export must accept
        // null.
        int16_t* levels = b.dc && !b.hasAC ? nullptr : b.levels.data();
        ASSERT_EQ(zyniDequantTransformResidualAndAdd_H264_16s_C1I(s.prediction.data(), levels, b.dc, s.output.data(),
                                                                  s.prediction.step(), s.output.step(), b.qp, b.hasAC),
                  zynStatusOk);
        ASSERT_TRUE(s.hold(b.residual, 255));
        ASSERT_EQ(*b.levels, b.leftBehind);
    }
}

TEST(H264Inverse, Scaled4x4) {
    Random random;
    for (int trial = 0; trial < kTrials; ++trial) {
        const bool flat = random.oneIn(2);
        // A null scale table must act like a weight of 16 in each place, and with flat set
        // Block4x4 builds its scales from that weight.
        const Block4x4<int16_t> b(random, 8, flat);
        const Samples<uint8_t> s(random, 4, 255);
        ASSERT_EQ(zyniTransformQuantInvAddPred4x4_H264_16s_C1IR(s.prediction.data(), s.prediction.step(), b.levels,
                                                                b.dc, s.output.data(), s.output.step(), b.qp, b.hasAC,
                                                                flat ? nullptr : b.scales.data()),
                  zynStatusOk);
        ASSERT_TRUE(s.hold(b.residual, 255));
        ASSERT_EQ(*b.levels, b.leftBehind);
    }
}

// Coarse quantisation can turn a residual of 255 into one beyond 512, whose last sum does not fit 16 bits.
TEST(H264Inverse, LastSumsOfAnEncodersBlockAreExact) {
    Random random;
    constexpr int kQP = 50;
    for (const int sign : {1, -1}) {
        // At QP 50 the two levels scale to 5 * 13 * 256 = 16640 and 4 * 16 * 256 = 16384. Their
        // sum, 33024, is above 32767, and (33024 + 32) >> 6 = 516. Saturated to 16 bits it would
        // still clip the first sample to 255, so only the check of the block tells the difference.
        const Values levels = generate(16, [&](int p) { return p == 0 ? 5 * sign : p == 4 ? 4 * sign : 0; });
        const Guarded<int16_t> block(random, levels);
        const Guarded<uint8_t> samples(random, Values(16, 128));
        ASSERT_EQ(
            zyniTransformQuantInvAddPred4x4_H264_16s_C1IR(samples, 4, block, nullptr, samples, 4, kQP, 1, nullptr),
            zynStatusOk);
        EXPECT_EQ(*block,
                  residual4x4(generate(16, [&](int p) { return levels[p] * normAdjust4x4(kQP, p) << kQP / 6; })));
        EXPECT_EQ(samples[0], sign > 0 ? 255 : 0);
    }
}

TEST(H264Inverse, Scaled4x4OfDeepPictures) {
    Random random;
    for (int trial = 0; trial < kTrials; ++trial) {
        const bool flat = random.oneIn(2);
        const int bitDepth = random.between(9, 14), largest = (1 << bitDepth) - 1;
        const Block4x4<int32_t> b(random, bitDepth, flat);
        const Samples<uint16_t> s(random, 4, largest);
        ASSERT_EQ(zyniTransformQuantInvAddPred4x4_H264_32s_C1IR(s.prediction.data(), s.prediction.step(), b.levels,
                                                                b.dc, s.output.data(), s.output.step(), b.qp, b.hasAC,
                                                                bitDepth, flat ? nullptr : b.scales.data()),
                  zynStatusOk);
        ASSERT_TRUE(s.hold(b.residual, largest));
        ASSERT_EQ(*b.levels, b.leftBehind);
    }
}

TEST(H264Inverse, LoneDcAtTheEndOfItsRange) {
    Random random;
    const Guarded<int16_t> dc(random, Values(16, INT16_MAX));
    const Guarded<uint8_t> samples(random, Values(16, 128));
    // In 16 bits 32767 + 32 wraps to -32737, and the shift by 6 makes that -512, so 128 falls to
    // 0.
    zyniDequantTransformResidualAndAdd_H264_16s_C1I(samples, nullptr, dc, samples, 4, 4, 0, 0);
    EXPECT_EQ(*samples, Values(16, 0)) << "the rounding wraps";
    // This call starts from the zeros left by the one before. Here (32767 + 32) >> 6 = 512 is
    // added without wrapping, hence 255.
    zyniTransformQuantInvAddPred4x4_H264_16s_C1IR(samples, 4, dc, dc, samples, 4, 0, 0, nullptr);
    EXPECT_EQ(*samples, Values(16, 255));
    const Guarded<int32_t> level(random, Values(16, INT32_MAX));
    const Guarded<uint16_t> deep(random, Values(16, 1));
    // There is no separate DC, so the level itself is scaled at QP 87, far beyond 32 bits, and the
    // samples must end at the 14-bit maximum. The step of 8 is four samples of two bytes.
    zyniTransformQuantInvAddPred4x4_H264_32s_C1IR(deep, 8, level, nullptr, deep, 8, 87, 0, 14, nullptr);
    EXPECT_EQ(*deep, Values(16, 16383));
}

template <class Coeff>
void checkDcBlocks(ZynStatus (*function)(Coeff*, int32_t, const int16_t*), int size, int largestQP,
                   bool flatOnly = false) {
    SCOPED_TRACE(size);
    Random random;
    for (int trial = 0; trial < kTrials; ++trial) {
        // The 2x4 block is scaled as if its QP were 3 higher: QP 39 takes the factor of QP 42 and
        // an exponent of 42 / 6 - 6 = 1.
        const int qp = trial % (largestQP + 1), dcQP = size == 8 ? qp + 3 : qp,
                  exponent = dcQP / 6 - (size == 4 ? 5 : 6);
        const bool flat = flatOnly || random.oneIn(2);
        const Guarded<int16_t> scale(random, {(flat ? 16 : random.between(1, 255)) * normAdjust4x4(dcQP, 0)});
        const Values levels = randomValues(random, size, 2000), f = transform(levels, exact, hadamard);
        const Guarded<Coeff> block(random, levels);
        ASSERT_EQ(function(block, qp, flat ? nullptr : scale.data()), zynStatusOk);
        ASSERT_EQ(*block, generate(size,
                                   [&](int p) {
                                       // The 2x2 block truncates where the others round. At QP 0
                                       // with a flat scale of 16 * 10 = 160, a transformed value
                                       // of 1 gives 160 >> 5 = 5 here, but (160 + 32) >> 6 = 3 for
                                       // luma. The cast to Coeff wraps results that do not fit.
                                       return Coeff(size == 4 ? (f[p] * scale[0] << dcQP / 6) >> 5
                                                              : scaled(f[p] * scale[0], exponent));
                                   }))
            << "QP " << qp;
    }
}

TEST(H264Inverse, DcBlocks) {
    checkDcBlocks(zyniTransformQuantInvLumaDC4x4_H264_16s_C1I, 16, 51);
    checkDcBlocks(zyniTransformQuantInvLumaDC4x4_H264_32s_C1I, 16, 87);
    checkDcBlocks(zyniTransformQuantInvChromaDC2x2_H264_16s_C1I, 4, 39);
    checkDcBlocks(zyniTransformQuantInvChromaDC2x2_H264_32s_C1I, 4, 75);
    checkDcBlocks(zyniTransformQuantInvChromaDC2x4_H264_16s_C1I, 8, 39);
    checkDcBlocks(zyniTransformQuantInvChromaDC2x4_H264_32s_C1I, 8, 75);
    checkDcBlocks(
        +[](int16_t* block, int32_t qp, const int16_t*) { return zyniTransformDequantLumaDC_H264_16s_C1I(block, qp); },
        16, 51, true);
    checkDcBlocks(
        +[](int16_t* block, int32_t qp, const int16_t*) {
            return zyniTransformDequantChromaDC_H264_16s_C1I(block, qp);
        },
        4, 51, true);
}

// ITU-T H.264, 8.6.1; `isDc` is for chroma DC blocks.
int64_t requantised(int64_t level, int64_t predicted, int p, int qp, int qs, bool isDc) {
    // The weight is 16, 20 or 25 by position: p = 5 lies in an odd row and an odd column and gives
    // 5 * 5. A DC block shifts one bit more at the end and one bit less for the level.
    const int weight = (4 + p % 2) * (4 + p / 4 % 2), shift = 15 + isDc + qs / 6;
    // The level is brought to the scale of the transformed prediction and added there. The sum is
    // then quantised and scaled back with qs alone.
    const int64_t sum = predicted + ((level * 16 * normAdjust4x4(qp, p) * weight << qp / 6) >> (10 - isDc));
    return quantised(sum, forwardFactor4x4(qs, p), 1 << (shift - 1), shift) * normAdjust4x4(qs, p) << qs / 6;
}

TEST(H264Inverse, SwitchingSlices) {
    Random random;
    for (int trial = 0; trial < kTrials; ++trial) {
        const int qp = random.between(0, 51), qs = random.between(0, 51), switching = random.pick({0, 2});
        const int levelQP = switching ? qs : qp, hasAC = random.pick({0, 2});
        const auto drawLevels = [&](int size) {
            return randomLevels(random, size, 2000, [&](int) { return 10 << levelQP / 6; });
        };

        const Values dcLevels = drawLevels(4);
        const Guarded<int16_t> dc(random, dcLevels),
            predictedDc(random, generate(4, [&](int) { return random.between(0, 4080); }));
        const Values f = transform(*predictedDc, exact, hadamard);
        const Values v = generate(4, [&](int p) { return requantised(dcLevels[p], f[p], 0, levelQP, qs, true); });
        ASSERT_EQ(zyniTransformDequantChromaDC_SISP_H264_16s_C1I(dc, predictedDc, qp, qs, switching), zynStatusOk);
        ASSERT_EQ(*dc, fitted(transform(v, exact, hadamard), [](int64_t sum) { return sum >> 1; }));

        const Values levels = drawLevels(16), samples = random.values<int64_t>(4, 4, random.pick(kShapes), 0, 255);
        const Guarded<int16_t> block(random, levels), predicted(random, transform(samples, exact, forward4));
        // By now dc holds the output of the first export, so the two calls must stay in this
        // order.
        const int16_t* ownDc = random.oneIn(2) ? &dc[3] : nullptr;
        const Values residual = residual4x4(generate(16, [&](int p) {
            // Without AC the levels count as zero, but the predicted coefficients still go through
            // quantisation.
            return p == 0 && ownDc ? *ownDc
                                   : requantised(p == 0 || hasAC ? levels[p] : 0, predicted[p], p, levelQP, qs, false);
        }));
        ASSERT_EQ(zyniDequantTransformResidual_SISP_H264_16s_C1I(block, predicted, ownDc, hasAC, qp, qs, switching),
                  zynStatusOk);
        // The prediction is already part of the transformed sum, so the block ends up with
        // finished samples, clipped to 8 bits, rather than a residual.
        ASSERT_EQ(*block, fitted(residual, [](int64_t sample) { return std::clamp<int64_t>(sample, 0, 255); }));
    }
}

TEST(H264Inverse, Dequantisation8x8) {
    Random random;
    for (int trial = 0; trial < kTrials; ++trial) {
        const Guarded<int16_t> scales(random,
                                      random.values<int64_t>(8, 8, Shape::noise, 0, random.pick({500, 255 * 58})));
        // 140000 * 255 * 58 is 2070600000, just below 2^31, so the products of the wide values fit
        // 32 bits and only the left shift for q32 above 6 can wrap.
        const Values narrow = randomValues(random, 64, INT16_MAX), wide = randomValues(random, 64, 140000);
        const Guarded<int16_t> block16(random, narrow);
        const Guarded<int32_t> block32(random, wide);
        const int q16 = trial % 9, q32 = trial % 15;
        ASSERT_EQ(zyniQuantLuma8x8Inv_H264_16s_C1I(block16, q16, scales), zynStatusOk);
        ASSERT_EQ(*block16, generate(64, [&](int p) {
            return (q16 < 6 ? saturate16 : wrap16)(scaled(narrow[p] * scales[p], q16 - 6));
        }));
        ASSERT_EQ(zyniQuantInvLuma8x8_H264_32s_C1I(block32, q32, scales), zynStatusOk);
        ASSERT_EQ(*block32, generate(64, [&](int p) { return wrap32(scaled(wide[p] * scales[p], q32 - 6)); }));
    }
}

TEST(H264Inverse, Transforms8x8OntoThePrediction) {
    Random random;
    const Fit rounded = [](int64_t g) { return (g + 32) >> 6; };
    for (int trial = 0; trial < kTrials; ++trial) {
        const Values narrow = randomValues(random, 64, INT16_MAX);
        const Guarded<int16_t> block16(random, narrow);
        const Samples<uint8_t> s(random, 8, 255);
        ASSERT_EQ(zyniTransformLuma8x8InvAddPred_H264_16s8u_C1R(s.prediction.data(), s.prediction.step(), block16,
                                                                s.output.data(), s.output.step()),
                  zynStatusOk);
        ASSERT_TRUE(s.hold(fitted(transform(narrow, saturate16, inverse8<>), rounded), 255));

        const int bitDepth = random.between(1, 16), largest = (1 << bitDepth) - 1;
        const Values wide = randomValues(random, 64, 1 << 21), g = transform(wide, exact, inverse8<>);
        const Guarded<int32_t> block32(random, wide);
        const Samples<uint16_t> deep(random, 8, largest);
        ASSERT_EQ(
            zyniTransformInvAddPredLuma8x8_H264_32s16u_C1R(deep.prediction.data(), deep.prediction.step(), block32,
                                                           deep.output.data(), deep.output.step(), bitDepth),
            zynStatusOk);
        // At 16 bits the output stops at 32767 rather than 65535.
        ASSERT_TRUE(deep.hold(fitted(g, rounded), std::min(largest, 32767)));
        // The block keeps the transformed values from before the rounding shift.
        ASSERT_EQ(*block32, g);
    }
}

}  // namespace
}  // namespace zyn::test::transforms
