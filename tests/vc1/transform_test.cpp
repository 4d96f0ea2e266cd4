/*
 * Checks the VC-1 inverse and forward transforms of all four block sizes, both out of place and in
 * place, against scalar models and against fixed answers. `separable` drives either model over the
 * rows and then the columns, with `synthesise` as the inverse pass and `analyse` as the forward
 * one. The models reproduce the kernels' 16-bit and 32-bit limits as well as their arithmetic, so
 * inputs that overflow must match too. The fixed answers pin down the cases where such limits or
 * the given nonzero area change the result.
 */
#include "tests/support/support.h"

namespace zyn::test {
namespace {

using Block = Plane<int16_t>;

struct Transform {
    int width, height;
    // The last argument is the extent of the nonzero coefficients, counted from the top left
    // corner.
    ZynStatus (*inverse)(const int16_t*, int32_t, int16_t*, int32_t, ZynSize);
    ZynStatus (*inverseInPlace)(int16_t*, int32_t, ZynSize);
    ZynStatus (*forward)(const int16_t*, int32_t, int16_t*, int32_t);
    ZynStatus (*forwardInPlace)(int16_t*, int32_t);
};

const Transform k4x4 = {4,
                        4,
                        zyniTransform4x4Inv_VC1_16s_C1R,
                        zyniTransform4x4Inv_VC1_16s_C1IR,
                        zyniTransform4x4Fwd_VC1_16s_C1R,
                        zyniTransform4x4Fwd_VC1_16s_C1IR};
const Transform k4x8 = {4,
                        8,
                        zyniTransform4x8Inv_VC1_16s_C1R,
                        zyniTransform4x8Inv_VC1_16s_C1IR,
                        zyniTransform4x8Fwd_VC1_16s_C1R,
                        zyniTransform4x8Fwd_VC1_16s_C1IR};
const Transform k8x4 = {8,
                        4,
                        zyniTransform8x4Inv_VC1_16s_C1R,
                        zyniTransform8x4Inv_VC1_16s_C1IR,
                        zyniTransform8x4Fwd_VC1_16s_C1R,
                        zyniTransform8x4Fwd_VC1_16s_C1IR};
const Transform k8x8 = {8,
                        8,
                        zyniTransform8x8Inv_VC1_16s_C1R,
                        zyniTransform8x8Inv_VC1_16s_C1IR,
                        zyniTransform8x8Fwd_VC1_16s_C1R,
                        zyniTransform8x8Fwd_VC1_16s_C1IR};

using Line = std::vector<int64_t>;

// Replaces each row of the block, then each column, by pass(line, isColumn), saturated.
template <class Pass>
Block separable(Block block, Pass pass) {
    // The order of the passes shows in the results, because each one rounds and saturates what the
    // next one reads. The block is taken by value, so the caller's input is still there for the
    // kernels.
    for (const bool column : {false, true}) {
        const int length = column ? block.area().height : block.area().width;
        for (int i = 0; i < (column ? block.area().width : block.area().height); ++i) {
            Line line;
            for (int k = 0; k < length; ++k) line.push_back(column ? block(i, k) : block(k, i));
            line = pass(line, column);
            for (int k = 0; k < length; ++k) (column ? block(i, k) : block(k, i)) = int16_t(saturate16(line[k]));
        }
    }
    return block;
}

Line synthesise(const Line& u, bool column) {
    const size_t half = u.size() / 2;
    // The column pass wraps this sum to 16 bits, the row pass does not. With 15000 in rows 0 and 2
    // of a 4x4 block, the row pass gives 31875 for both; their sum 63750 wraps to -1786, and (17 *
    // -1786 + 64) >> 7 = -237.
    const int64_t sum = column ? int16_t(u[0] + u[half]) : u[0] + u[half];
    const int64_t difference = column ? int16_t(u[0] - u[half]) : u[0] - u[half];
    Line even = {17 * sum, 17 * difference}, odd = {22 * u[1] + 10 * u[3], 10 * u[1] - 22 * u[3]}, outputs(u.size());
    if (half == 4) {
        even = {12 * sum + 16 * u[2] + 6 * u[6], 12 * difference + 6 * u[2] - 16 * u[6],
                12 * difference - 6 * u[2] + 16 * u[6], 12 * sum - 16 * u[2] - 6 * u[6]};
        odd = {16 * u[1] + 15 * u[3] + 9 * u[5] + 4 * u[7], 15 * u[1] - 4 * u[3] - 16 * u[5] - 9 * u[7],
               9 * u[1] - 16 * u[3] + 4 * u[5] + 15 * u[7], 4 * u[1] - 9 * u[3] + 15 * u[5] - 16 * u[7]};
    }
    // The even part is symmetric about the middle of the line and the odd part antisymmetric, so
    // one sum and one difference give two mirrored outputs.
    for (size_t i = 0; i < half; ++i) {
        outputs[i] = even[i] + odd[i];
        outputs[u.size() - 1 - i] = even[i] - odd[i];
    }
    // Columns of eight add one more in their lower half. A 90 in row 3 of an 8x8 block becomes 135
    // after the row pass, and output 4 is then (1215 + 65) >> 7 = 10, where 64 would give 9.
    for (size_t i = 0; i < u.size(); ++i)
        outputs[i] = column ? (outputs[i] + 64 + (i >= 4)) >> 7 : (outputs[i] + 4) >> 3;
    return outputs;
}

Line analyse(const Line& x, bool column) {
    // The first half of each basis; the second mirrors it, negated in the odd ones.
    static constexpr int kBases4[4][2] = {{15420, 15420}, {19751, 8978}, {15420, -15420}, {8978, -19751}};
    static constexpr int kBases8[8][4] = {{21845, 21845, 21845, 21845},   {29026, 27212, 16327, 7257},
                                          {28728, 10773, -10773, -28728}, {27212, -7257, -29026, -16327},
                                          {21845, -21845, -21845, 21845}, {16327, -29026, 7257, 27212},
                                          {10773, -28728, 28728, -10773}, {7257, -16327, 27212, -29026}};
    const int size = int(x.size()), shift = (column ? 19 : 11) + (size == 8);
    Line outputs;
    for (int k = 0; k < size; ++k) {
        int64_t sum = 1 << (shift - 1);
        for (int j = 0; j < size / 2; ++j)
            sum += (size == 4 ? kBases4[k][j] : kBases8[k][j]) * (x[j] + (k % 2 ? -1 : 1) * x[size - 1 - j]);
        // The sum wraps to 32 bits before the shift. Only lines of eight can get that far: four
        // samples reach at most 61680 * 32768 in magnitude, which still fits.
        outputs.push_back(int32_t(sum) >> shift);
    }
    return outputs;
}

TEST(Vc1Transform, InverseMatchesTheModelForEveryOccupiedArea) {
    Random random;
    for (const Transform& t : {k4x4, k4x8, k8x4, k8x8}) {
        for (int trial = 0; trial < 400; ++trial) {
            const ZynSize live = {random.between(1, t.width + 1), random.between(1, t.height + 1)};
            // A DC alone is not saturated, so it stays where that makes no difference.
            const int peak = live.width * live.height == 1 ? 15000 : random.pick({300, 32767});
            Block block(t.width, t.height, random.pick(kLayouts)), residual(t.width, t.height, random.pick(kLayouts));
            block.fill(random, random.pick(kShapes), -peak - 1, peak);
            // Coefficients outside `live` must be zero here, since the model reads the whole block
            // while the kernels are told only the occupied area.
            block.forEach([&](int x, int y) { block(x, y) *= x < live.width && y < live.height; });
            const Block expected = separable(block, synthesise);
            ASSERT_EQ(t.inverse(block.data(), block.step(), residual.data(), residual.step(), live), zynStatusOk);
            // This call overwrites `block`, so the model and the out-of-place kernel have to read
            // it first.
            ASSERT_EQ(t.inverseInPlace(block.data(), block.step(), live), zynStatusOk);
            SCOPED_TRACE(testing::Message() << t.width << "x" << t.height << ", " << live.width << "x" << live.height);
            ASSERT_TRUE(matches(residual, expected));
            ASSERT_TRUE(matches(block, expected));
        }
    }
}

TEST(Vc1Transform, InverseKnownAnswers) {
    const struct {
        Transform transform;
        std::vector<int16_t> firstColumn;
        // An area of 1x1 or less means a DC alone, so the 50 in row 1 is ignored, and one beyond
        // the block counts as the full block. A DC alone also skips the saturation between passes:
        // 20000 becomes 42500 and then 5645, but with the full area 42500 is cut to 32767, which
        // gives 4352.
        ZynSize sizeNZ;
        std::vector<int> rows;  // repeated as needed
    } cases[] = {{k4x4, {354, 50}, {-3, -3}, {100}},
                 {k4x8, {502, 50}, {0, 1}, {100}},
                 {k4x4, {20000}, {1, 1}, {5645}},
                 {k4x4, {20000}, {100, 100}, {4352}},
                 {k8x8, {30000}, {1, 1}, {4219}},
                 {k8x8, {30000}, {8, 8}, {3072}},
                 {k8x8, {0, 0, 0, 90}, {1, 4}, {16, -4, -17, -9, 10, 17, 4, -16}},
                 {k4x4, {15000, 0, 15000}, {1, 3}, {-237, 0, 0, -237}}};
    for (const auto& c : cases) {
        Block block(c.transform.width, c.transform.height);
        for (size_t y = 0; y < c.firstColumn.size(); ++y) block(0, int(y)) = c.firstColumn[y];
        ASSERT_EQ(c.transform.inverseInPlace(block.data(), block.step(), c.sizeNZ), zynStatusOk);
        EXPECT_TRUE(matches(block, [&](int, int y) { return c.rows[y % c.rows.size()]; }));
    }
}

TEST(Vc1Transform, ForwardMatchesTheModelAlsoWhereItSaturatesOrWraps) {
    Random random;
    for (const Transform& t : {k4x4, k4x8, k8x4, k8x8}) {
        for (int trial = 0; trial < 100; ++trial) {
            // The larger peaks can push the row results past 16 bits, and the column sums of eight
            // past 32.
            const int peak = random.pick({255, 1000, 32767});
            Block block(t.width, t.height, random.pick(kTopDownLayouts));
            Block coefficients(t.width, t.height, random.pick(kTopDownLayouts));
            block.fill(random, random.pick(kShapes), -peak - 1, peak);
            const Block expected = separable(block, analyse);
            ASSERT_EQ(t.forward(block.data(), block.step(), coefficients.data(), coefficients.step()), zynStatusOk);
            ASSERT_EQ(t.forwardInPlace(block.data(), block.step()), zynStatusOk);
            ASSERT_TRUE(matches(coefficients, expected)) << t.width << "x" << t.height;
            ASSERT_TRUE(matches(block, expected)) << t.width << "x" << t.height;
        }
    }
}

TEST(Vc1Transform, ForwardTurnsAFlatBlockIntoADc) {
    // Each case gives a transform, the flat value and the expected DC. For 8000 the row result
    // 240938 saturates to 32767, which leads to 3855. For 300 the row result is 12800, whose
    // column sum of 2237452288 wraps negative and yields -1963.
    const std::tuple<Transform, int16_t, int> cases[] = {{k4x4, 100, 354},    {k4x8, 100, 502},   {k8x4, 100, 502},
                                                         {k8x8, -256, -1820}, {k4x4, 8000, 3855}, {k8x8, 300, -1963}};
    for (const auto& [transform, value, dc] : cases) {
        Block block(transform.width, transform.height), expected(transform.width, transform.height);
        block.fill(value);
        // Everything else stays zero, because a flat line cancels out in every basis but the
        // first.
        expected(0, 0) = int16_t(dc);
        ASSERT_EQ(transform.forwardInPlace(block.data(), block.step()), zynStatusOk);
        EXPECT_TRUE(matches(block, expected));
    }
}

}  // namespace
}  // namespace zyn::test
