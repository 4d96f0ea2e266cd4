/*
 * Compares the forward transforms and quantisers with a plain model, using random blocks.
 * checkTransform covers the bare transforms. For a quantiser, a Rule describes the arithmetic
 * expected and a Call holds the arguments of one trial; checkQuantiser works out levels, count and
 * last position from both and then runs the export. checkDcQuantiser wraps it for exports that
 * work in place and can reuse stored coefficients. The later tests use fixed blocks for level
 * limits, exact rounding offsets and overflowing sums, which random input would seldom reach.
 */
#include <cmath>

#include "tests/h264/residual/transform_model.h"

namespace zyn::test::transforms {
namespace {

constexpr int kTrials = 500;

// `peak` bounds the random input, and `fit` says how a result too large for Out is stored. The
// model works in 64 bits and fits the value at the end, so a flat 4x4 block of 32767 has a first
// coefficient of 16 * 32767 = 524272, which saturate16 turns into 32767.
template <class In, class Out>
void checkTransform(ZynStatus (*function)(const In*, Out*), int size, int64_t peak, Fit fit) {
    Random random;
    for (int trial = 0; trial < kTrials; ++trial) {
        const Values block = randomValues(random, size, peak);
        const Guarded<In> source(random, block);
        const Guarded<Out> result(random, Values(size));
        ASSERT_EQ(function(source, result), zynStatusOk);
        ASSERT_EQ(*result, transform(block, fit, size == 16 ? forward4 : forward8));
    }
}

TEST(H264Forward, Transforms) {
    checkTransform(zyniTransformResidual4x4Fwd_H264_16s_C1, 16, INT16_MAX, saturate16);
    checkTransform(zyniTransformResidual4x4Fwd_H264_32s_C1, 16, INT32_MAX, wrap32);
    checkTransform(zyniTransformFwdLuma8x8_H264_16s_C1, 64, INT16_MAX, saturate16);
    // The in-place form is given the two-pointer signature by copying first. The unary plus turns
    // the lambda into a function pointer, without which In and Out could not be deduced.
    checkTransform(
        +[](const int16_t* from, int16_t* to) {
            std::copy_n(from, 64, to);
            return zyniTransformLuma8x8Fwd_H264_16s_C1I(to);
        },
        64, INT16_MAX, saturate16);
    // A flat block of 32767 gives 64 * 32767 = 2097088, well within 32 bits, so the results must
    // be exact at any of these peaks.
    for (const int peak : {4095, 4096, INT16_MAX})
        checkTransform(zyniTransformFwdLuma8x8_H264_16s32s_C1, 64, peak, exact);
}

TEST(H264Forward, TransformOfSamples) {
    Random random;
    for (const Layout layout : kLayouts) {
        const auto samples = randomPlane<uint8_t>(random, {0, 0, 4, 4}, layout, random.pick(kShapes));
        const Guarded<int16_t> result(random, Values(16));
        ASSERT_EQ(zyniTransformPrediction_H264_8u16s_C1(samples.data(), samples.step(), result), zynStatusOk);
        // `samples` takes the column first and then the row. The step applies to the source alone,
        // as the coefficients are packed row by row.
        EXPECT_EQ(*result, transform(generate(16, [&](int p) { return samples(p % 4, p / 4); }), exact, forward4));
    }
}

TEST(H264Forward, ScaleTablesForEveryWeight) {
    // By the kinds of the row and the column: a multiple of 4, odd, or 2 more than a multiple.
    constexpr int kClass[3][3] = {{0, 3, 4}, {3, 1, 5}, {4, 5, 2}}, kKind[] = {0, 1, 2, 1};
    // These are the sums of squares of the rows of the 8x8 transform, by kind. An odd row gives 2
    // * (12 * 12 + 10 * 10 + 6 * 6 + 3 * 3) / 64 = 9.03125.
    constexpr double kGain[] = {8, 9.03125, 5};
    constexpr int kNormAdjust[6][6] = {{20, 18, 32, 19, 25, 24}, {22, 19, 35, 21, 28, 26}, {26, 23, 42, 24, 33, 31},
                                       {28, 25, 45, 26, 35, 33}, {32, 28, 51, 30, 40, 38}, {36, 32, 58, 34, 46, 43}};
    Random random;
    // Each remainder of QP gets 256 trials, in which the weight at any position passes through 0
    // to 255 once. The step of 7 makes neighbouring weights differ, so a mixed-up position shows.
    for (int trial = 0; trial < 6 * 256; ++trial) {
        const int qpRem = trial / 256;
        const Values weights = generate(64, [&](int p) { return (trial + 7 * p) % 256; });
        const auto check = [&](const Values& levelScale, const Values& quantScale, int p, int normAdjust,
                               int64_t factor) {
            ASSERT_EQ(levelScale[p], weights[p] * normAdjust) << p;
            // A weight of 0 must store 0 instead of dividing. Otherwise the division drops the
            // remainder: factor 13107 with weight 16 gives 819.
            ASSERT_EQ(quantScale[p], weights[p] ? factor / weights[p] : 0) << p;
        };

        const Guarded<uint8_t> list(random, {weights.begin(), weights.begin() + 16});
        const Guarded<int16_t> level4(random, Values(16)), quant4(random, Values(16));
        ASSERT_EQ(zyniGenScaleLevel4x4_H264_8u16s_C1(list, level4, quant4, qpRem), zynStatusOk);
        for (int p = 0; p < 16; ++p) check(*level4, *quant4, p, normAdjust4x4(qpRem, p), forwardFactor4x4(qpRem, p));

        Plane<uint8_t> matrix(8, 8, random.pick(kLayouts));
        matrix.assign({weights.begin(), weights.end()});
        const Guarded<int16_t> level8(random, Values(64)), quant8(random, Values(64));
        ASSERT_EQ(zyniGenScaleLevel8x8_H264_8u16s_D2(matrix.data(), matrix.step(), level8, quant8, qpRem), zynStatusOk);
        for (int p = 0; p < 64; ++p) {
            const int row = kKind[p / 8 % 4], column = kKind[p % 4], norm = kNormAdjust[qpRem][kClass[row][column]];
            // At position 0 with qpRem 0 the norm is 20 and both gains are 8, so 2^24 / 1280 =
            // 13107.2 is rounded to 13107.
            check(*level8, *quant8, p, norm, std::lround((1 << 24) / (norm * kGain[row] * kGain[column])));
        }
        // An ASSERT inside the lambda leaves just the lambda, so this is what ends the trials
        // after a failure.
        ASSERT_FALSE(HasFailure());
    }
}

// One call of a quantiser: its arguments, in both widths, and what it reports.
struct Call {
    // Members are initialised in the order they are declared. The table16 lambda reads qp, and
    // table32 copies table16, so qp must stay declared before the tables and table16 before
    // table32. One trial in three takes an end of the QP range. A set intra flag is 2, so that an
    // export comparing it with 1 would be caught. The scan is a permutation because 7 shares no
    // factor with these sizes. A DC table has a single entry, used for the whole block.
    Call(Random& random, int size, int largestQP, bool scaled, bool isDc)
        : qp(random.oneIn(3) ? random.pick({0, largestQP}) : random.between(0, largestQP)),
          intra(2 * random.between(0, 1)),
          scaled(scaled),
          scan(random, generate(size, [&](int p) { return (7 * p + 3) % size; })),
          table16(random, generate(isDc ? 1 : size,
                                   [&](int p) {
                                       return forwardFactor4x4(qp, p) / random.pick({1, 6, 16, 255});
                                   })),
          table32(random, *table16) {}

    // A null table asks the export to use its own factors, which the model takes from
    // forwardFactor4x4.
    const int16_t* scale16() const { return scaled ? table16.data() : nullptr; }
    const int32_t* scale32() const { return scaled ? table32.data() : nullptr; }

    int qp;
    uint8_t intra;
    bool scaled;
    Guarded<int16_t> scan, table16;
    Guarded<int32_t> table32;
    // 99 marks a value not yet written; checkQuantiser relies on it for exports that report no
    // last position.
    int32_t count = 99, last = 99;
};

// Whether the export has no table argument, accepts null for it, or must be given one.
enum class Scale { none, optional, required };
// `thirds` divides the step exactly by 3 or 6. `coarse` uses 682 or 342 parts in 2048 instead, and
// `coarseWithTable` does so when a table is passed and falls back to thirds when it is not.
enum class Offsets { thirds, coarse, coarseWithTable };
// A negative count says that the first place is in use. `byLevel` looks at the quantised level,
// while `byCoefficient` also negates when the first coefficient is nonzero but its level came out
// as 0.
enum class Negation { never, byLevel, byCoefficient };

// `shift` is the value for QP 0 to 5 without a table. `coefficients` turns the input into what is
// quantised, so a plain quantiser passes asTheyAre and one that transforms first passes the model
// of that transform. `alwaysIntra` is for exports without an intra argument.
struct Rule {
    int size, largestQP, shift;
    int64_t peak;  // of the input
    Values (*coefficients)(const Values& input);
    Fit fit;  // of the levels
    Scale scale = Scale::optional;
    Offsets offsets = Offsets::thirds;
    Negation negation = Negation::byLevel;
    bool isDc = false, alwaysIntra = false;
};

Values asTheyAre(const Values& block) { return block; }
Values core(const Values& block) { return transform(block, exact, forward4); }
Values chromaDc(const Values& block) { return transform(block, exact, hadamard); }
Values lumaDc(const Values& block) {
    // The arithmetic shift rounds down, so -3 becomes -2.
    return fitted(chromaDc(block), [](int64_t v) { return v >> 1; });
}

// `quantise(call, source, destination)` calls the export.
template <class In, class Out, class Quantise>
void checkQuantiser(Rule rule, Quantise quantise, int line = __builtin_LINE()) {
    SCOPED_TRACE(line);
    Random random;
    for (int trial = 0; trial < kTrials; ++trial) {
        const bool scaled = rule.scale == Scale::required || (rule.scale == Scale::optional && random.oneIn(2));
        Call call(random, rule.size, rule.largestQP, scaled, rule.isDc);
        // The 2x4 chroma DC block is quantised at QP + 3. A table has the flat weight of 16
        // divided into its factors, which takes 4 off the shift. At QP 39 the 2x4 block uses 42,
        // so the shift is 16 + 7 = 23, or 19 with a table.
        const int qp = call.qp + (rule.size == 8 ? 3 : 0), shift = rule.shift + qp / 6 - (scaled ? 4 : 0);
        const bool intra = call.intra || rule.alwaysIntra;
        // The two kinds of offset lie close together: at shift 12, intra gives 682 << 1 = 1364
        // against 4096 / 3 = 1365. The smallest shift is 15 - 4 = 11, so shift - 11 cannot be
        // negative, and the largest is 16 + 87 / 6 = 30, so 1 << shift fits an int.
        const int64_t offset = rule.offsets == Offsets::coarse || (rule.offsets == Offsets::coarseWithTable && scaled)
                                   ? (intra ? 682 : 342) << (shift - 11)
                                   : (1 << shift) / (intra ? 3 : 6);
        const Values input = randomValues(random, rule.size, rule.peak), c = rule.coefficients(input);
        int count = 0, last = 0;
        const Values levels = generate(rule.size, [&](int p) {
            const int at = rule.isDc ? 0 : p;
            const int64_t level =
                rule.fit(quantised(c[p], scaled ? call.table16[at] : forwardFactor4x4(qp, at), offset, shift));
            // The last position is the highest scan value among nonzero levels, not the highest
            // index in the block. It stays 0 for an empty block.
            if (level != 0) ++count, last = std::max<int>(last, call.scan[p]);
            return level;
        });
        if (rule.negation != Negation::never && (rule.negation == Negation::byLevel ? levels : c)[0] != 0)
            count = -count;

        const Guarded<In> source(random, input);
        // The result starts out as fives, so an export that skips writing its zero levels fails.
        const Guarded<Out> result(random, Values(rule.size, 5));
        ASSERT_EQ(quantise(call, source, result), zynStatusOk);
        ASSERT_EQ(*result, levels) << "QP " << call.qp;
        ASSERT_EQ(call.count, count);
        // Blocks of 4 and 8 have no last position to report, so the 99 from Call must still be
        // there.
        ASSERT_EQ(call.last, rule.size >= 16 ? last : 99);
    }
}

// A DC export must quantise alike whether it transforms or takes up an earlier transform.
// `quantise(call, block, transformed, doTransform)` calls it.
template <class Coeff, class Quantise>
void checkDcQuantiser(Rule rule, Quantise quantise, int line = __builtin_LINE()) {
    // `rule` is a copy, and isDc makes the model use factor 0 for the whole block.
    rule.isDc = true;
    Random random;
    checkQuantiser<Coeff, Coeff>(
        rule,
        [&](Call& call, const Guarded<Coeff>& source, Coeff* block) {
            const Values expected = rule.coefficients(*source);
            const bool doTransform = random.oneIn(2);
            // Without the transform the coefficients are supplied here and `block` keeps its
            // fives, so an export that read its input from `block` would give wrong levels. With
            // it, `transformed` starts at zero and must be filled in.
            const Guarded<Coeff> transformed(random, doTransform ? Values(rule.size) : expected);
            if (doTransform) std::copy_n(source.data(), rule.size, block);
            // The flag is 2 when set, as any nonzero value has to count.
            const ZynStatus status = quantise(call, block, transformed.data(), 2 * doTransform);
            EXPECT_EQ(*transformed, expected);
            return status;
        },
        line);
}

TEST(H264Quantisers, Blocks4x4) {
    Rule rule{16, 51, 15, INT16_MAX, asTheyAre, saturate16, Scale::optional, Offsets::thirds, Negation::never};
    checkQuantiser<int16_t, int16_t>(rule, [](Call& c, int16_t* from, int16_t* to) {
        return zyniQuantizeResidual4x4Fwd_H264_16s_C1(from, to, &c.count, &c.last, c.scale16(), c.scan, c.qp, c.intra);
    });
    rule.scale = Scale::required;
    checkQuantiser<int16_t, int16_t>(rule, [](Call& c, int16_t* from, int16_t* to) {
        return zyniQuantizeResidual4x4Fwd_H264_16s32s_C1(from, to, &c.count, &c.last, c.scale32(), c.scan, c.qp,
                                                         c.intra);
    });
    rule = {16, 87, 15, 1 << 24, asTheyAre, exact, Scale::optional, Offsets::thirds, Negation::never};
    checkQuantiser<int32_t, int32_t>(rule, [](Call& c, int32_t* from, int32_t* to) {
        return zyniQuantizeResidual4x4Fwd_H264_32s_C1(from, to, &c.count, &c.last, c.scale32(), c.scan, c.qp, c.intra);
    });
    // The core transform multiplies a peak by at most 6 * 6 = 36, so 900 keeps coefficients within
    // 32400. The levels can still pass 16 bits when the table factors are large, and then they
    // wrap.
    checkQuantiser<int16_t, int16_t>({16, 51, 15, 900, core, wrap16}, [](Call& c, int16_t* from, int16_t* to) {
        return zyniTransformQuantFwd4x4_H264_16s_C1(from, to, c.qp, &c.count, c.intra, c.scan, &c.last, c.scale16());
    });
    checkQuantiser<int16_t, int32_t>({16, 87, 15, 16383, core, exact}, [](Call& c, int16_t* from, int32_t* to) {
        return zyniTransformQuantFwd4x4_H264_16s32s_C1(from, to, c.qp, &c.count, c.intra, c.scan, &c.last, c.scale16());
    });
}

TEST(H264Quantisers, Blocks8x8) {
    const auto call = [](auto function) {
        return [=](Call& c, const auto& from, const auto& to) {
            // QP modulo 6 is not passed, since its effect is already in the scale table.
            return function(from, to, c.qp / 6, c.intra, c.scan, c.scale16(), &c.count, &c.last);
        };
    };
    const Fit symmetric = [](int64_t v) { return std::clamp<int64_t>(v, -32767, 32767); };
    checkQuantiser<int16_t, int16_t>({64, 51, 16, INT16_MAX, asTheyAre, symmetric, Scale::required, Offsets::coarse},
                                     call(zyniQuantLuma8x8_H264_16s_C1));
    checkQuantiser<int32_t, int32_t>({64, 87, 16, 1 << 22, asTheyAre, exact, Scale::required, Offsets::coarse},
                                     call(zyniQuantLuma8x8_H264_32s_C1));

    // Halved, -32768 shows that it was taken as -32767.
    Random random;
    const Guarded<int16_t> block(random, Values(64, -32768)), scale(random, Values(64, 2048)), scan(random, Values(64));
    int32_t count = 0, last = 0;
    // Source and destination are the same block. With factor 2048 and shift 12, 32767 * 2048 + 684
    // gives 16383 after the shift, where 32768 would give 16384.
    ASSERT_EQ(zyniQuantLuma8x8_H264_16s_C1(block, block, 0, 0, scan, scale, &count, &last), zynStatusOk);
    EXPECT_EQ(*block, Values(64, -16383));
}

TEST(H264Quantisers, DcBlocks) {
    const auto chroma = [](auto function) {
        return [=](Call& c, auto* block, auto* transformed, int doTransform) {
            return function(block, transformed, c.qp, &c.count, c.intra, doTransform, c.scale16());
        };
    };
    // Four values of 8191 add up to 32764 and eight of 4095 to 32760, so the coefficients fit 16
    // bits and saturation concerns the levels alone.
    checkDcQuantiser<int16_t>({4, 39, 16, 8191, chromaDc, saturate16},
                              chroma(zyniTransformQuantFwdChromaDC2x2_H264_16s_C1I));
    checkDcQuantiser<int32_t>({4, 75, 16, 1 << 22, chromaDc, exact},
                              chroma(zyniTransformQuantFwdChromaDC2x2_H264_32s_C1I));
    checkDcQuantiser<int16_t>({8, 39, 16, 4095, chromaDc, saturate16, Scale::optional, Offsets::coarse},
                              chroma(zyniTransformQuantFwdChromaDC2x4_H264_16s_C1I));
    checkDcQuantiser<int32_t>({8, 75, 16, 1 << 22, chromaDc, exact, Scale::optional, Offsets::coarse},
                              chroma(zyniTransformQuantFwdChromaDC2x4_H264_32s_C1I));

    const auto luma = [](auto function) {
        return [=](Call& c, auto* block, auto* transformed, int doTransform) {
            return function(block, transformed, c.qp, &c.count, doTransform, c.scan, &c.last, c.scale16());
        };
    };
    // Full-range input can reach 16 * 32767 / 2 = 262136, so these coefficients are saturated
    // before quantising, while the levels afterwards wrap.
    const auto saturatedDc = [](const Values& block) { return fitted(lumaDc(block), saturate16); };
    checkDcQuantiser<int16_t>({16, 51, 16, INT16_MAX, saturatedDc, wrap16, Scale::optional, Offsets::coarseWithTable,
                               Negation::byCoefficient, true, true},
                              luma(zyniTransformQuantFwdLumaDC4x4_H264_16s_C1I));
    checkDcQuantiser<int32_t>({16, 87, 16, 1 << 22, lumaDc, exact, Scale::optional, Offsets::coarseWithTable,
                               Negation::byCoefficient, true, true},
                              luma(zyniTransformQuantFwdLumaDC4x4_H264_32s_C1I));
}

// At QP 0 no coefficient of these peaks reaches the limit.
TEST(H264Quantisers, LimitedFormsBelowTheLimit) {
    int8_t count = 0;
    uint8_t last = 99;
    // The limited forms report in 8-bit variables, which are copied into the Call for
    // checkQuantiser to compare. The export runs while the arguments of `report` are evaluated, so
    // the copies see its results.
    const auto report = [&](Call& c, ZynStatus status) {
        c.count = count;
        c.last = last;
        return status;
    };
    // The chroma form does not write `last`, so this check has to come before the ones that do,
    // while it is still 99. The peak allows 4 * 2500 = 10000, a level of 2000.
    checkDcQuantiser<int16_t>({4, 39, 16, 2500, chromaDc, exact, Scale::none},
                              [&](Call& c, int16_t* block, int16_t* transformed, int doTransform) {
                                  return report(c, zyniTransformQuantChromaDC_H264_16s_C1I(
                                                       block, transformed, c.qp, &count, c.intra, doTransform));
                              });
    checkDcQuantiser<int16_t>(
        {16, 51, 16, 1250, lumaDc, exact, Scale::none, Offsets::thirds, Negation::byLevel, true, true},
        [&](Call& c, int16_t* block, int16_t* transformed, int doTransform) {
            return report(
                c, zyniTransformQuantLumaDC_H264_16s_C1I(block, transformed, c.qp, &count, doTransform, c.scan, &last));
        });
    checkQuantiser<int16_t, int16_t>(
        {16, 51, 15, 255, core, exact, Scale::none}, [&](Call& c, int16_t* from, int16_t* to) {
            std::copy_n(from, 16, to);
            return report(c, zyniTransformQuantResidual_H264_16s_C1I(to, c.qp, &count, c.intra, c.scan, &last));
        });
}

// At QP 4 a DC level is an eighth of its coefficient.
TEST(H264Quantisers, LimitedFormsStopAtLevel2064) {
    Random random;
    // With a scan of zeros, the last position reported on success is 0.
    const Guarded<int16_t> scan(random, Values(16));
    for (const int position : {7, 8}) {
        for (const int level : {2063, 2064, -2064}) {
            const Values levels = generate(16, [&](int p) { return p == position ? level : 1; });
            const Guarded<int16_t> block(random, Values(16, 5)),
                transformed(random, generate(16, [&](int p) { return 8 * levels[p]; }));
            int8_t count = 99;
            uint8_t last = 99;
            // Levels are stored eight at a time. An excess at position 7 leaves the whole block as
            // it was, and one at position 8 leaves the first eight levels written.
            const int stored = level == 2063 ? 16 : position / 8 * 8;
            EXPECT_EQ(zyniTransformQuantLumaDC_H264_16s_C1I(block, transformed, 4, &count, 0, scan, &last),
                      stored == 16 ? zynStatusOk : zynStatusLevelOverflow);
            EXPECT_EQ(*block, generate(16, [&](int p) { return p < stored ? levels[p] : 5; }));
            // All 16 levels are nonzero, the first among them, hence -16. After an overflow
            // neither count nor last is written.
            EXPECT_EQ(count, stored == 16 ? -16 : 99);
            EXPECT_EQ(last, stored == 16 ? 0 : 99);
        }
    }

    int8_t count = 0;
    const Guarded<int16_t> chroma(random, Values(4)), transformed(random, {0, 8, 0, -8 * 2064});
    EXPECT_EQ(zyniTransformQuantChromaDC_H264_16s_C1I(chroma, transformed, 4, &count, 1, 0), zynStatusLevelOverflow);
    // Unlike the luma form, this one stores the level that passes the limit and still reports the
    // count, which is positive because the first level is 0.
    EXPECT_EQ(*chroma, (Values{0, 1, 0, -2064}));
    EXPECT_EQ(count, 2);

    Untouched memory;
    const Guarded<int16_t> residual(random, Values(16, 1000));
    EXPECT_EQ(zyniTransformQuantResidual_H264_16s_C1I(residual, 0, memory, 1, scan, memory), zynStatusLevelOverflow);
    // The first coefficient is 16000 and its level 6400, far above the limit, so the block is left
    // holding the transformed coefficients.
    EXPECT_EQ(*residual, core(Values(16, 1000)));
}

// Random input seldom falls where a rounding offset that is slightly off would show. With a factor of 1 the first
// coefficient to give a level tells the offset exactly.
TEST(H264Quantisers, OffsetsAreExact) {
    Random random;
    const Guarded<int16_t> scan(random, Values(64)), ones(random, Values(64, 1));
    const Guarded<int32_t> wideOnes(random, Values(16, 1));
    int32_t count = 0, last = 0;
    const auto check = [&](int shift, int offset, auto quantise) {
        // Even places hold the smallest value that reaches level 1, and odd places one less. With
        // shift 12 and offset 1365 these are 2731 and 2730, and 2731 + 1365 is exactly 4096. An
        // offset wrong by one in either direction changes one of the two levels.
        const Guarded<int32_t> from(random, generate(64, [&](int p) { return (1 << shift) - offset - p % 2; }));
        const Guarded<int32_t> to(random, Values(64));
        ASSERT_EQ(quantise(from.data(), to.data()), zynStatusOk);
        EXPECT_EQ(std::pair(to[0], to[1]), std::pair(1, 0)) << "shift " << shift << ", offset " << offset;
    };
    // QP 6 * 12 = 72 is the highest multiple of 6 below the chroma limit of 75. The 3 added for
    // 2x4 blocks does not change QP / 6, so the shift stays 12 + q.
    for (int q = 0; q <= 12; ++q) {
        for (const int intra : {0, 1}) {
            const int divisor = intra ? 3 : 6, coarse = (intra ? 682 : 342) << (q + 1);
            check(11 + q, (2048 << q) / divisor, [&](int32_t* from, int32_t* to) {
                return zyniQuantizeResidual4x4Fwd_H264_32s_C1(from, to, &count, &last, wideOnes, scan, 6 * q, intra);
            });
            check(12 + q, (4096 << q) / divisor, [&](int32_t* from, int32_t* to) {
                // The coefficients go in as the stored transform with the transform flag at 0, so
                // `from` is the second argument here.
                return zyniTransformQuantFwdChromaDC2x2_H264_32s_C1I(to, from, 6 * q, &count, intra, 0, ones);
            });
            check(12 + q, coarse, [&](int32_t* from, int32_t* to) {
                return zyniTransformQuantFwdChromaDC2x4_H264_32s_C1I(to, from, 6 * q, &count, intra, 0, ones);
            });
            check(12 + q, coarse, [&](int32_t* from, int32_t* to) {
                return zyniQuantLuma8x8_H264_32s_C1(from, to, q, intra, scan, ones, &count, &last);
            });
        }
        // Luma DC takes no intra flag, so it has one offset for each q: 1364 << q equals 682 << (q
        // + 1).
        check(12 + q, 1364 << q, [&](int32_t* from, int32_t* to) {
            return zyniTransformQuantFwdLumaDC4x4_H264_32s_C1I(to, from, 6 * q, &count, 0, scan, &last, ones);
        });
    }
}

TEST(H264Quantisers, ChromaDcTransformsOverflowEachInItsOwnWay) {
    Random random;
    const Guarded<int16_t> transformed(random, Values(8));
    // The exports overwrite their block, so each call gets a fresh one.
    const auto flat = [&] { return Guarded<int16_t>(random, Values(8, 20000)); };
    int32_t count = 0;
    int8_t smallCount = 0;
    zyniTransformQuantFwdChromaDC2x2_H264_16s_C1I(flat(), transformed, 39, &count, 1, 1, nullptr);
    EXPECT_EQ(transformed[0], 32767);
    zyniTransformQuantChromaDC_H264_16s_C1I(flat(), transformed, 39, &smallCount, 1, 1);
    // The sum of 80000 wraps to 14464, where the form above held it at 32767.
    EXPECT_EQ(transformed[0], wrap16(4 * 20000));
    zyniTransformQuantFwdChromaDC2x4_H264_16s_C1I(flat(), transformed, 39, &count, 1, 1, nullptr);
    // Here sums of two stop at 32767 first, and adding four of those wraps to -4.
    EXPECT_EQ(transformed[0], wrap16(4 * 32767));
}

}  // namespace
}  // namespace zyn::test::transforms
