/*
 * Checks H.263 picture resampling, the fixed filters that double or halve planes, and their
 * counterparts for blocks of prediction error. Resampling holds the call's parameters together
 * with a model that maps a destination sample to a source position and interpolates between four
 * neighbours. expectResampled runs the library on three planes, the last two at half size, and
 * compares them with whatever model it is given. The general resampler is thereby also held to the
 * simple filters, where the factor is exactly two.
 */
#include "tests/mpeg4/picture_model.h"

namespace zyn::test {
namespace {

struct Resampling {
    ZynSize from, to;
    // Four pairs of x and y in half samples: a shift of the whole picture, then the additions for
    // the right side, for the bottom, and for the corner where they meet.
    int16_t warp[8] = {};
    // Accuracy 0 means half-sample positions; any other value means sixteenths.
    int accuracy = 1, roundUp = 0;
    ZynResampleFill fillMode = zynFillClip;
    int32_t color[3] = {};

    // The source position of sample (i, j) along one axis, in 1 / `unit` samples (ITU-T H.263, P.3 and P.4).
    int64_t position(int axis, int64_t i, int64_t j, bool chroma, int unit) const {
        const int64_t w = to.width, h = to.height, p = powerOfTwoFrom(w), q = powerOfTwoFrom(h);
        // Displacement of a picture corner in 1/32 sample: the difference in size plus the warp
        // parameters that apply there.
        const auto corner = [&](int right, int down) {
            const int growth = axis ? down * (from.height - to.height) : right * (from.width - to.width);
            return 32 * growth +
                   16 * (warp[axis] + right * warp[2 + axis] + down * warp[4 + axis] + right * down * warp[6 + axis]);
        };
        // Interpolates the corner displacements and rounds to 1/32. The callers evaluate it at p
        // and q, the powers of two at or above the size, so it also extrapolates beyond the
        // picture.
        const auto at = [&](int64_t x, int64_t y) {
            return roundedQuotient(
                (corner(0, 0) * (w - x) + corner(1, 0) * x) * (h - y) + (corner(0, 1) * (w - x) + corner(1, 1) * x) * y,
                w * h);
        };
        // The factor 2 expresses sample centres such as j + 1/2 in integers. Chroma does without
        // it, which places the centre at luma row 2j + 1 and also halves the displacement.
        const int64_t rows = chroma ? q : 2 * q, columns = chroma ? p : 2 * p;
        const auto edge = [&](int64_t x) {
            return roundedQuotient(at(x, 0) * (rows - 2 * j - 1) + at(x, q) * (2 * j + 1), rows);
        };
        // From width 352 to 704 without warp, p is 1024 and edge(p) is -16384, so sample 0 has the
        // sum -16384, a quarter sample left of the source. In sixteenths that is floor((-16384 +
        // 2048) / 4096) = -4.
        const int64_t sum = columns * edge(0) + (2 * i + 1) * (edge(p) - edge(0)) + 64 * p * (axis ? j : i);
        return floorQuotient(sum + 32 * p / unit, 64 * p / unit);
    }

    int sample(const Picture& source, int plane, int i, int j) const {
        const int unit = accuracy ? 16 : 2;
        const int64_t x = position(0, i, j, plane, unit), y = position(1, i, j, plane, unit);
        const int fill = fillMode == zynFillColor ? color[plane] : fillMode == zynFillBlack && plane == 0 ? 16 : 128;
        // A negative first colour turns filling off, so samples outside repeat the nearest edge,
        // as they do in the remaining modes.
        const bool filled =
            fillMode == zynFillColor ? color[0] >= 0 : fillMode == zynFillBlack || fillMode == zynFillGray;
        // With roundUp 0 the bias is one below half, so exact halves round down; with 1 they round
        // up.
        int64_t sum = unit * unit / 2 + roundUp - 1;
        for (int k = 0; k < 4; ++k) {
            // Flooring keeps u at or left of x for negative positions too, so the distances to
            // both neighbours lie within one unit and the four weights add up to unit * unit.
            const int64_t u = floorQuotient(x, unit) + k % 2, v = floorQuotient(y, unit) + k / 2;
            const bool inside = u >= 0 && u < source.area().width && v >= 0 && v < source.area().height;
            sum += (unit - std::abs(x - unit * u)) * (unit - std::abs(y - unit * v)) *
                   (filled && !inside ? fill : nearest(source, u, v));
        }
        return int(sum / (unit * unit));
    }
};

// expected(source, plane, x, y) gives a sample of the result.
template <class Expected>
void expectResampled(Random& random, const Resampling& r, Expected expected) {
    std::vector<Picture> s, d;
    for (const int divisor : {1, 2, 2}) {
        s.push_back(randomPicture(random, r.from.width / divisor, r.from.height / divisor));
        d.push_back(randomPicture(random, r.to.width / divisor, r.to.height / divisor));
    }
    ASSERT_EQ(zyniResample_H263_8u_P3R(s[0].data(), s[0].step(), r.from, s[1].data(), s[1].step(), s[2].data(),
                                       s[2].step(), d[0].data(), d[0].step(), r.to, d[1].data(), d[1].step(),
                                       d[2].data(), d[2].step(), r.warp, r.accuracy, r.roundUp, r.fillMode,
                                       r.fillMode == zynFillColor ? r.color : nullptr),
              zynStatusOk);
    for (int plane = 0; plane < 3; ++plane)
        ASSERT_TRUE(matches(d[plane], [&](int x, int y) { return expected(s[plane], plane, x, y); }))
            << "plane " << plane;
}

// A sample of a plane doubled in the directions named, times 16.
template <class Sample>
int doubled(const Plane<Sample>& from, int x, int y, bool across, bool down, int border = -1) {
    // An even position leans on the previous source sample, an odd one on the next. If a direction
    // is not doubled, its step is 0 and the weights 9, 3, 3, 1 collapse to 12 and 4.
    const int u = across ? x / 2 : x, v = down ? y / 2 : y, du = across ? x % 2 * 2 - 1 : 0,
              dv = down ? y % 2 * 2 - 1 : 0;
    const auto at = [&](int i, int j) {
        const bool inside = i >= 0 && i < from.area().width && j >= 0 && j < from.area().height;
        return inside || border < 0 ? nearest(from, i, j) : border;
    };
    return 9 * at(u, v) + 3 * at(u + du, v) + 3 * at(u, v + dv) + at(u + du, v + dv);
}

template <class Sample>
int groupSum(const Plane<Sample>& from, int x, int y) {
    return from(2 * x, 2 * y) + from(2 * x + 1, 2 * y) + from(2 * x, 2 * y + 1) + from(2 * x + 1, 2 * y + 1);
}

TEST(Resample, FollowsTheModel) {
    Random random;
    // Sides are even, from 4 to 52, so that the chroma planes have whole sizes.
    const auto side = [&] { return 2 * random.between(2, 26); };
    for (int trial = 0; trial < 150; ++trial) {
        Resampling r{{side(), side()}, {side(), side()}};
        // A reach of 5000 half samples moves positions far outside the source, 0 leaves pure
        // scaling.
        const int reach = random.pick({0, 4, 60, 5000});
        for (int16_t& parameter : r.warp) parameter = int16_t(random.between(-reach, reach));
        for (int32_t& value : r.color) value = random.between(0, 255);
        if (random.oneIn(4)) r.color[0] = -1;
        r.accuracy = random.pick({0, 0, 1, 2});
        r.roundUp = random.between(0, 1);
        r.fillMode = random.between(-1, 3);
        ASSERT_NO_FATAL_FAILURE(expectResampled(
            random, r, [&](const Picture& from, int plane, int x, int y) { return r.sample(from, plane, x, y); }))
            << "trial " << trial;
    }
}

TEST(Resample, FactorsOfTwoAgreeWithTheFixedFilters) {
    Random random;
    // Doubling puts positions on quarter samples, which the default accuracy of sixteenths
    // represents exactly. Halving, below, lands midway between samples, so half-sample accuracy is
    // enough.
    expectResampled(random, {.from = {352, 288}, .to = {704, 576}, .roundUp = 1},
                    [](const Picture& from, int, int x, int y) { return (doubled(from, x, y, true, true) + 8) >> 4; });
    expectResampled(random, {.from = {72, 40}, .to = {36, 20}, .accuracy = 0, .fillMode = zynFillBlack},
                    [](const Picture& from, int, int x, int y) { return (groupSum(from, x, y) + 1) >> 2; });
}

TEST(Resample, PositionsThatWrapStayInsideTheSource) {
    Random random;
    for (int trial = 0; trial < 6; ++trial) {
        // One side of 4100 samples with extreme warps makes the positions overflow. A constant
        // source hides where each sample came from, but a read outside it would most likely not
        // give 77.
        Resampling r{.from = {40, 4}, .to = trial % 2 ? ZynSize{4100, 4} : ZynSize{4, 4100}};
        for (int16_t& parameter : r.warp) parameter = random.pick<int16_t>({INT16_MIN, INT16_MAX});
        std::vector<uint8_t> to(4100 * 4);
        Picture from(40, 4, random.pick(kLayouts));
        from.fill(77);
        // The three planes share one source and one destination. That works because the results
        // are the same value, and the smaller chroma planes fit within the luma one.
        ASSERT_EQ(zyniResample_H263_8u_P3R(from.data(), from.step(), r.from, from.data(), from.step(), from.data(),
                                           from.step(), to.data(), r.to.width, r.to, to.data(), r.to.width, to.data(),
                                           r.to.width, r.warp, 1, 0, zynFillClip, nullptr),
                  zynStatusOk);
        EXPECT_EQ(std::ranges::count(to, 77), std::ssize(to));
    }
}

TEST(FactorTwo, DoublesPlanes) {
    Random random;
    for (int trial = 0; trial < 200; ++trial) {
        const ZynSize size{4 + 2 * (trial % 20), 2 * random.between(2, 4)};
        // The borders -1 and -300 both mean that the edge is repeated; from 0 upwards the value
        // itself surrounds the plane.
        const int roundUp = random.between(0, 1), border = random.pick({-1, -300, 0, 16, 255}),
                  direction = random.between(0, 4);
        // Directions other than vertical and both, undefined numbers included, are expected to
        // double the width alone.
        const bool across = direction != zynDoubleVertical,
                   down = direction == zynDoubleVertical || direction == zynDoubleBoth;
        const Picture from = randomPicture(random, size.width, size.height);

        const Picture both = randomPicture(random, 2 * size.width, 2 * size.height);
        ASSERT_EQ(
            zyniUpsampleFour_H263_8u_C1R(from.data(), from.step(), size, both.data(), both.step(), roundUp, border),
            zynStatusOk);
        ASSERT_TRUE(
            matches(both, [&](int x, int y) { return (doubled(from, x, y, true, true, border) + 7 + roundUp) >> 4; }))
            << "trial " << trial;

        // Shifting by a bool doubles the side or leaves it as it is.
        const Picture directed = randomPicture(random, size.width << across, size.height << down);
        ASSERT_EQ(zyniSpatialInterpolation_H263_8u_C1R(from.data(), from.step(), size, directed.data(), directed.step(),
                                                       direction),
                  zynStatusOk);
        ASSERT_TRUE(matches(directed, [&](int x, int y) { return (doubled(from, x, y, across, down) + 8) >> 4; }))
            << "trial " << trial;
    }
}

TEST(FactorTwo, HalvesPlanesWithoutTheirOddColumnAndRow) {
    Random random;
    for (int trial = 0; trial < 160; ++trial) {
        const ZynSize size{2 + trial % 40, random.between(2, 7)};
        const int roundUp = random.between(0, 1);
        // The call is given the odd size, but the source holds only the even part, so reading the
        // odd column or row would leave the plane.
        const Picture from = randomPicture(random, size.width & ~1, size.height & ~1),
                      to = randomPicture(random, size.width / 2, size.height / 2);
        ASSERT_EQ(zyniDownsampleFour_H263_8u_C1R(from.data(), from.step(), size, to.data(), to.step(), roundUp),
                  zynStatusOk);
        ASSERT_TRUE(matches(to, [&](int x, int y) { return (groupSum(from, x, y) + 1 + roundUp) >> 2; }))
            << "trial " << trial;
    }
}

TEST(FactorTwo, BlocksOfPredictionError) {
    Random random;
    for (const Layout layout : kLayouts) {
        for (const Shape shape : kShapes) {
            const auto small = randomPlane<int16_t>(random, {0, 0, 8, 8}, layout, shape);
            const auto large = randomPlane<int16_t>(random, {0, 0, 16, 16}, layout, shape);
            const Plane<int16_t> enlarged(16, 16, layout), reduced(8, 8, layout);
            ASSERT_EQ(zyniUpsampleFour8x8_H263_16s_C1R(small.data(), small.step(), enlarged.data(), enlarged.step()),
                      zynStatusOk);
            EXPECT_TRUE(matches(enlarged, [&](int x, int y) {
                // Only the four corner samples have both remainders 0, and they copy the source
                // unrounded. The others use a division, which truncates towards zero: a sum of -9
                // gives 0, where a shift would give -1.
                return x % 15 || y % 15 ? (doubled(small, x, y, true, true) + 8) / 16 : small(x / 2, y / 2);
            }));
            ASSERT_EQ(zyniDownsampleFour16x16_H263_16s_C1R(large.data(), large.step(), reduced.data(), reduced.step()),
                      zynStatusOk);
            // The sum wraps to 16 bits before the shift: four samples of 32767 make 131070, which
            // becomes -2 and then -1.
            EXPECT_TRUE(matches(reduced, [&](int x, int y) { return int16_t(groupSum(large, x, y) + 2) >> 2; }));
        }
    }
}

}  // namespace
}  // namespace zyn::test
