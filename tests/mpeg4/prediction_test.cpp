/*
 * Checks quarter-sample copies, overlapped block motion compensation and the PB-frame averaging
 * against models that compute one sample at a time. The quarter-sample model filters along rows
 * and then along the column of the results; the overlapped model blends three such predictions, or
 * half-sample ones, for each sample. Source pictures are only as large as the vectors require, so
 * the models also state how far a function may read.
 */
#include "tests/mpeg4/picture_model.h"
#include "tests/support/half_pel_model.h"

namespace zyn::test {
namespace {

// The value `quarters` past sample t of a line with the samples 0..last.
template <class Line>
int alongLine(Line line, int last, int t, int quarters, int rounding) {
    if (quarters == 0) return line(t);
    // Positions outside the line are mirrored with the end sample repeated: -1 reads sample 0, -2
    // reads sample 1 and last + 1 reads last. The filter thus needs nothing beyond the block and
    // one more sample.
    const auto at = [&](int i) { return line(i < 0 ? -1 - i : i > last ? 2 * last + 1 - i : i); };
    const int sum =
        20 * (at(t) + at(t + 1)) - 6 * (at(t - 1) + at(t + 2)) + 3 * (at(t - 2) + at(t + 3)) - at(t - 3) - at(t + 4);
    // The taps add up to 32, hence the shift by 5. The result can overshoot and is clamped before
    // it goes into the average for a quarter position.
    const int half = std::clamp((sum + 16 - rounding) >> 5, 0, 255);
    // One quarter averages with sample t and three quarters with sample t + 1, as 3 / 2 is 1.
    return quarters == 2 ? half : (half + line(t + quarters / 2) + 1 - rounding) >> 1;
}

int quarterSample(const Picture& from, ZynSize block, int x, int y, int dx, int dy, int rounding) {
    // The rows are filtered, rounded and clamped first, and the column runs over these results;
    // the other order could round differently. The shift and mask split negative vectors correctly
    // too: -9 is -3 whole samples and 3 quarters.
    const auto across = [&](int row) {
        return alongLine([&](int i) { return from(i + (dx >> 2), row + (dy >> 2)); }, block.width, x, dx & 3, rounding);
    };
    return alongLine(across, block.height, y, dy & 3, rounding);
}

TEST(QuarterSample, EveryPositionAndRounding) {
    const std::pair<ZynSize, decltype(&zyniCopy8x8QP_MPEG4_8u_C1R)> copies[] = {
        {{16, 16}, zyniCopy16x16QP_MPEG4_8u_C1R},
        {{16, 8}, zyniCopy16x8QP_MPEG4_8u_C1R},
        {{8, 8}, zyniCopy8x8QP_MPEG4_8u_C1R}};
    Random random;
    for (const auto& [size, copy] : copies) {
        for (int trial = 0; trial < 256; ++trial) {
            // The trial number is itself the position argument: bits 0 and 1 give dx, bits 2 and 3
            // give dy, and the bits above must have no effect. Of the rounding argument only the
            // lowest bit counts in the model.
            const int dx = trial % 4, dy = trial / 4 % 4, rounding = trial / 16 % 4;
            // The extra column or row exists only when there is a fraction in that direction.
            const Picture from = randomPicture(random, size.width + (dx > 0), size.height + (dy > 0));
            const Picture to = randomPicture(random, size.width, size.height);
            ASSERT_EQ(copy(from.data(), from.step(), to.data(), to.step(), trial, rounding), zynStatusOk);
            ASSERT_TRUE(
                matches(to, [&](int x, int y) { return quarterSample(from, size, x, y, dx, dy, rounding & 1); }))
                << size.width << "x" << size.height << ", trial " << trial;
        }
    }
}

TEST(QuarterSample, KnownRow) {
    // Nine samples, one more than the block is wide. With steps of 0 all rows read this row and
    // write the same eight results. At t = 3 the half sample is (16 * 255 + 15) >> 5 = 127, and
    // (127 + 255) >> 1 = 191; at t = 2 the filter overshoots to 287 and is clamped to 255.
    const Buffer<uint8_t> row({255, 255, 255, 255, 0, 0, 0, 0, 0}), to(8);
    ASSERT_EQ(zyniCopy8x8QP_MPEG4_8u_C1R(row.data(), 0, to.data(), 0, 1, zynRoundTiesDown), zynStatusOk);
    EXPECT_EQ(to.values(), std::vector<uint8_t>({255, 247, 255, 191, 0, 8, 0, 0}));
}

// The smallest area that holds what the vectors (own, left, right, above, below) may read.
ZynRect areaRead(const ZynMotionVector (&vectors)[5], int side, bool quarter) {
    const int half = side / 2, unit = quarter ? 4 : 2;
    const ZynRect parts[] = {
        {0, 0, side, side}, {0, 0, half, side}, {half, 0, half, side}, {0, 0, side, half}, {0, half, side, half}};
    // Starting from the sample at the origin keeps it inside the area even if all vectors point
    // away from it.
    int left = 0, top = 0, right = 1, bottom = 1;
    for (int i = 0; i < 5; ++i) {
        // A half-sample neighbour is read only in the half it blends into, but the quarter-sample
        // filter mirrors at the ends of the whole block and so needs all of it.
        const ZynRect part = parts[quarter ? 0 : i];
        left = std::min(left, part.x + int(floorQuotient(vectors[i].dx, unit)));
        top = std::min(top, part.y + int(floorQuotient(vectors[i].dy, unit)));
        // Negating twice rounds up: a dx of -9 in half samples starts 5 to the left and ends 4 to
        // the left, which includes the extra column for the fraction.
        right = std::max(right, part.x + part.width - int(floorQuotient(-vectors[i].dx, unit)));
        bottom = std::max(bottom, part.y + part.height - int(floorQuotient(-vectors[i].dy, unit)));
    }
    return {left, top, right - left, bottom - top};
}

TEST(Overlapped, BlendsTheNeighboursOverTheirHalves) {
    const std::tuple<int, bool, decltype(&zyniOBMC8x8HP_MPEG4_8u_C1R)> forms[] = {
        {8, false, zyniOBMC8x8HP_MPEG4_8u_C1R},
        {8, true, zyniOBMC8x8QP_MPEG4_8u_C1R},
        {16, false, zyniOBMC16x16HP_MPEG4_8u_C1R}};
    Random random;
    for (const auto& [side, quarter, predict] : forms) {
        for (int trial = 0; trial < 150; ++trial) {
            ZynMotionVector v[5] = {};
            // Each component of a neighbour's vector repeats that of the block half the time, so
            // equal and partly equal vectors come up often.
            for (int i = 0; i < 5; ++i)
                v[i] = {int16_t(i && random.oneIn(2) ? v[0].dx : random.between(-9, 9)),
                        int16_t(i && random.oneIn(2) ? v[0].dy : random.between(-9, 9))};
            const int rounding = trial % 4;
            const Picture from = randomPicture(random, areaRead(v, side, quarter)),
                          to = randomPicture(random, side, side);
            ASSERT_EQ(predict(from.data(), from.step(), to.data(), to.step(), v, v + 1, v + 2, v + 3, v + 4, rounding),
                      zynStatusOk);
            ASSERT_TRUE(matches(
                to,
                [&](int x, int y) {
                    const auto by = [&](ZynMotionVector m) {
                        return quarter ? quarterSample(from, {8, 8}, x, y, m.dx, m.dy, rounding & 1)
                                       : halfSample(from, x + (m.dx >> 1), y + (m.dy >> 1), m.dx & 1, m.dy & 1,
                                                    rounding & 1);
                    };
                    // The distances from the nearest side and from the nearest of top and bottom, on an 8x8 grid.
                    const int u = std::min(x, side - 1 - x) * 8 / side, w = std::min(y, side - 1 - y) * 8 / side;
                    // The weights of the neighbours are 1 or 2, and the block's own prediction
                    // gets the remaining 4 to 6 of 8. A corner has 2 and 2, leaving 4; the centre
                    // has 1 and 1, leaving 6. In a 16x16 block, groups of 2x2 samples share their
                    // weights.
                    const int sideways = u == 0 || (u == 1 && w > 0) ? 2 : 1,
                              upright = w == 0 || (w == 1 && u > 1) ? 2 : 1;
                    return ((8 - sideways - upright) * by(v[0]) + sideways * by(v[x < side / 2 ? 1 : 2]) +
                            upright * by(v[y < side / 2 ? 3 : 4]) + 4) >>
                           3;
                }))
                << side << (quarter ? " QP" : " HP") << ", trial " << trial;
        }
    }
}

TEST(PBFrame, AveragesDownAtEveryWidth) {
    Random random;
    // Bit 0 selects the half sample across and bit 1 the one down. The values 6 and -1 have higher
    // bits set, which must be ignored, so they act like 2 and 3.
    for (const int acc : {0, 1, 2, 3, 6, -1}) {
        for (int width = 1; width <= 35; ++width) {
            const int height = random.between(1, 9), dx = acc & 1, dy = acc >> 1 & 1;
            const Picture from = randomPicture(random, width + dx, height + dy);
            // The function averages into its destination, so `forward` keeps the first prediction
            // for the model.
            const Picture forward = randomPicture(random, width, height), to = forward;
            ASSERT_EQ(
                zyniAddBackPredPB_H263_8u_C1R(from.data(), from.step(), {width, height}, to.data(), to.step(), acc),
                zynStatusOk);
            ASSERT_TRUE(matches(to, [&](int x, int y) { return (forward(x, y) + halfSample(from, x, y, dx, dy)) / 2; }))
                << "acc " << acc << ", width " << width;
        }
    }
}

}  // namespace
}  // namespace zyn::test
