/*
 * Compares the VC-1 quantisers with integer formulas for each combination of intra or inter,
 * uniform or non-uniform, and block size. A Form holds such a combination, and three wrappers turn
 * it into the matching library call, so the tests just loop over everyForm(). The inverse test
 * also checks the reported area of non-zero results. The forward functions work in place, so their
 * check saves the coefficients before the call.
 */
#include "tests/support/support.h"

namespace zyn::test {
namespace {

using Block = Plane<int16_t>;

struct Form {
    bool intra, uniform;
    ZynSize size;
};

std::vector<Form> everyForm() {
    std::vector<Form> forms;
    for (const bool uniform : {true, false}) {
        // Intra blocks exist only as 8x8, which is why the intra functions take no size.
        forms.push_back({true, uniform, {8, 8}});
        for (const ZynSize size : {ZynSize{4, 4}, {8, 4}, {4, 8}, {8, 8}}) forms.push_back({false, uniform, size});
    }
    return forms;
}

ZynStatus dequantise(Form form, const Block& from, const Block& to, int step, ZynSize* sizeNZ) {
    const auto intra = form.uniform ? zyniQuantInvIntraUniform_VC1_16s_C1R : zyniQuantInvIntraNonuniform_VC1_16s_C1R;
    const auto inter = form.uniform ? zyniQuantInvInterUniform_VC1_16s_C1R : zyniQuantInvInterNonuniform_VC1_16s_C1R;
    return form.intra ? intra(from.data(), from.step(), to.data(), to.step(), step, sizeNZ)
                      : inter(from.data(), from.step(), to.data(), to.step(), step, form.size, sizeNZ);
}

ZynStatus dequantiseInPlace(Form form, const Block& block, int step, ZynSize* sizeNZ) {
    const auto intra = form.uniform ? zyniQuantInvIntraUniform_VC1_16s_C1IR : zyniQuantInvIntraNonuniform_VC1_16s_C1IR;
    const auto inter = form.uniform ? zyniQuantInvInterUniform_VC1_16s_C1IR : zyniQuantInvInterNonuniform_VC1_16s_C1IR;
    return form.intra ? intra(block.data(), block.step(), step, sizeNZ)
                      : inter(block.data(), block.step(), step, form.size, sizeNZ);
}

ZynStatus quantise(Form form, const Block& block, int step) {
    const auto intra = form.uniform ? zyniQuantIntraUniform_VC1_16s_C1IR : zyniQuantIntraNonuniform_VC1_16s_C1IR;
    const auto inter = form.uniform ? zyniQuantInterUniform_VC1_16s_C1IR : zyniQuantInterNonuniform_VC1_16s_C1IR;
    return form.intra ? intra(block.data(), block.step(), step) : inter(block.data(), block.step(), step, form.size);
}

TEST(Vc1Quantisation, InverseScalesLevelsAndReportsTheOccupiedArea) {
    Random random;
    for (const Form form : everyForm()) {
        for (int trial = 0; trial < 200; ++trial) {
            const auto [width, height] = form.size;
            // Unlike the forward functions, the inverse ones take any step, including 0, and use
            // its low 16 bits as a signed number.
            const int step = random.pick({0, 256, int(random.bits()), random.between(2, 62), random.between(2, 62)});
            Block levels(width, height, random.pick(kLayouts)), results(width, height, random.pick(kLayouts));
            // 256 * 256 wraps to an unoccupied 0.
            for (int count = random.pick({0, 1, 2, 99}); count > 0; --count)
                levels(random.between(0, width - 1), random.between(0, height - 1)) =
                    int16_t(random.pick({-1, 256, int(random.bits())}));
            if (random.oneIn(2)) levels(0, 0) = int16_t(random.pick({100, 256}));

            Block expected(width, height);
            // An intra block reports a height of at least 1, even when its width is 0.
            ZynSize occupied = {0, form.intra}, reported[2] = {};
            expected.forEach([&](int x, int y) {
                const int q = int16_t(step);
                // The product fits an int and then wraps to 16 bits. With a step of 5, a level of
                // 3 gives 15, or 15 + 2 = 17 in the non-uniform form; -3 gives -17.
                expected(x, y) = int16_t(levels(x, y) * q + (form.uniform ? 0 : signOf(levels(x, y)) * (q >> 1)));
                // The height is simply that of the latest non-zero row, so the visit must go down
                // row by row, whereas the width needs a maximum.
                if (expected(x, y)) occupied = {std::max(occupied.width, x + 1), y + 1};
            });
            // The first intra coefficient is copied unscaled, but this must follow the loop: its
            // scaled value still decides whether it counts as occupied. A level of 256 with a step
            // of 256 stays 256 and yet is not counted.
            if (form.intra) expected(0, 0) = levels(0, 0);

            ASSERT_EQ(dequantise(form, levels, results, step, &reported[0]), zynStatusOk);
            // This call overwrites the levels, so the expected values and the separate result have
            // to be ready by now.
            ASSERT_EQ(dequantiseInPlace(form, levels, step, &reported[1]), zynStatusOk);
            ASSERT_TRUE(matches(results, expected));
            ASSERT_TRUE(matches(levels, expected));
            for (const ZynSize size : reported)
                ASSERT_EQ(std::pair(size.width, size.height), std::pair(occupied.width, occupied.height));
        }
    }
}

testing::AssertionResult quantisesByTruncation(Form form, const Block& block, int step) {
    const std::vector<int16_t> coefficients = block.values();
    if (quantise(form, block, step) != zynStatusOk) return testing::AssertionFailure() << "refused";
    return matches(block, [&](int x, int y) {
        const int value = coefficients[y * form.size.width + x];
        // Division truncates towards 0, after the non-uniform form has moved the value half a step
        // closer to 0. With a step of 5, 17 becomes (17 - 2) / 5 = 3. The first intra coefficient
        // stays as it is.
        return form.intra && x + y == 0 ? value : (value - (form.uniform ? 0 : signOf(value) * (step / 2))) / step;
    });
}

TEST(Vc1Quantisation, ForwardTruncatesInEveryForm) {
    Random random;
    for (const Form form : everyForm()) {
        for (int step = 2; step <= 62; ++step) {
            // The small peak keeps the levels around 0, 1, 2 and 3, where the half step matters;
            // the large one spans all 16-bit values.
            const int peak = random.pick({3 * step, 32767});
            Block block(form.size.width, form.size.height, random.pick(kLayouts));
            block.fill(random, random.pick(kShapes), -peak - 1, peak);
            ASSERT_TRUE(quantisesByTruncation(form, block, step)) << "step " << step;
        }
    }
}

// A reciprocal's error grows with the dividend.
TEST(Vc1Quantisation, ForwardIsExactForTheLargestCoefficients) {
    // The uniform inter form is used because it divides all 64 coefficients and adds no offset.
    const Block block(8, 8);
    for (int step = 2; step <= 62; ++step) {
        // The blocks hold -32768 to -32705 and 32704 to 32767. As 64 consecutive values are more
        // than the largest step, every remainder occurs.
        for (const int first : {-32768, 32767 - 63}) {
            // Refilled for each call, since quantising overwrites the block.
            block.forEach([&](int x, int y) { block(x, y) = int16_t(first + 8 * y + x); });
            ASSERT_TRUE(quantisesByTruncation({false, true, {8, 8}}, block, step)) << "step " << step;
        }
    }
}

}  // namespace
}  // namespace zyn::test
