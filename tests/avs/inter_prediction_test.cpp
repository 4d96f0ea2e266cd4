/*
 * Checks AVS luma interpolation and weighted prediction against direct formulas. The interpolation
 * model computes one output sample at a time from a function that supplies reference samples, so a
 * test decides whether coordinates address the plane directly or are clamped to its edges.
 * Separate tests cover each quarter position with no spare reference area, patterns that push the
 * filter sums to extremes, and blocks far outside the frame. Weighting is tested for each scale,
 * both in place and into a separate plane.
 */
#include <functional>

#include "tests/support/support.h"

namespace zyn::test {
namespace {

constexpr ZynSize kPartitions[] = {{8, 8}, {8, 16}, {16, 8}, {16, 16}};

using Samples = std::function<int(int64_t, int64_t)>;

// GB/T 20090.2 builds the quarter positions from the whole, half and centre values.
int interpolated(const Samples& p, int64_t x, int64_t y, int dx, int dy) {
    // The value at half-sample coordinates (u, v) from (x, y), scaled by 64.
    const auto grid = [&](int u, int v) {
        // The first row stands for a whole position and the second for a half position. Both sum
        // to 8, so the product over two directions scales a sample by 64.
        constexpr int kTaps[2][4] = {{0, 8, 0, 0}, {-1, 5, 5, -1}};
        int sum = 0;
        // Taps of zero are skipped before the sample is fetched. Without that, a whole position
        // would read neighbours that the tightly cut reference planes do not have.
        for (int i = 0; i < 16; ++i)
            if (const int tap = kTaps[u & 1][i % 4] * kTaps[v & 1][i / 4])
                sum += tap * p(x + (u >> 1) + i % 4 - 1, y + (v >> 1) + i / 4 - 1);
        return sum;
    };
    // In halves, (u, v) is the grid point at or just before the position, and i and j tell whether
    // a quarter remains. For dx 1 and dy 0 the points -1, 0, 1 and 2 are weighted 1, 7, 7, 1. A
    // diagonal position averages the nearest whole sample and the centre: dx 1 and dy 3 use (0, 2)
    // and (1, 1). The weights sum to 16, hence the total scale of 1024.
    const int u = dx / 2, v = dy / 2, i = dx % 2, j = dy % 2;
    const int sum = i && j ? 8 * (grid(2 * u, 2 * v) + grid(1, 1))
                           : grid(u - i, v - j) + 7 * (grid(u, v) + grid(u + i, v + j)) + grid(u + 2 * i, v + 2 * j);
    return std::clamp((sum + 512) >> 10, 0, 255);
}

void expectPrediction(Random& random, const Plane<uint8_t>& reference, ZynSize frame, ZynSize size, int32_t blockX,
                      int32_t blockY, int32_t mvX, int32_t mvY, const Samples& samples) {
    const Plane<uint8_t> block(size.width, size.height, random.pick(kLayouts));
    const ZynBlockInterpolationParams params{
        {reference.data()}, reference.step(), {block.data()}, block.step(), frame, size, blockX, blockY, mvX, mvY};
    ASSERT_EQ(zyniInterpolateLumaBlock_AVS_8u_P1R(&params), zynStatusOk);
    ASSERT_TRUE(matches(block,
                        [&](int64_t x, int64_t y) {
                            // The shift rounds down and the mask keeps the rest positive, so -3
                            // means one sample back and one quarter forward.
                            return interpolated(samples, x + blockX + (mvX >> 2), y + blockY + (mvY >> 2), mvX & 3,
                                                mvY & 3);
                        }))
        << size.width << "x" << size.height << ", vector " << mvX << ", " << mvY;
}

// The frame is just the area that the position may read. The zero vector does not even look at its size.
TEST(AvsInterpolation, EveryPositionInsideTheFrame) {
    Random random;
    for (const ZynSize size : kPartitions) {
        for (int position = 0; position < 16; ++position) {
            for (const Shape shape : {Shape::noise, Shape::extremes, Shape::extremes, Shape::extremes}) {
                const int dx = position % 4, dy = position / 4;
                // A quarter position reads up to two samples before the block and three after it,
                // which makes five more in each direction that has a fraction.
                const ZynSize area{size.width + (dx ? 5 : 0), size.height + (dy ? 5 : 0)};
                const auto reference =
                    randomPlane<uint8_t>(random, {0, 0, area.width, area.height}, random.pick(kLayouts), shape);
                // Horizontal vectors are negative here: for dx 1, a block at 3 with vector -3
                // starts at 2, quarter 1. Vertically the block starts at 2 with a positive vector.
                ASSERT_NO_FATAL_FAILURE(expectPrediction(
                    random, reference, position ? area : ZynSize{}, size, dx ? 3 : 0, dy ? 2 : 0, dx ? dx - 4 : 0, dy,
                    [&](int64_t x, int64_t y) { return reference(int(x), int(y)); }));
            }
        }
    }
}

// Samples that follow the signs of the taps, in either sense, drive every partial sum to its limit.
TEST(AvsInterpolation, PeaksDoNotOverflow) {
    Random random;
    for (int pattern = 0; pattern < 8; ++pattern) {
        // One or two of every five samples stand out, across and down.
        const int across = 1 + pattern % 2, down = 1 + pattern / 2 % 2, inverted = pattern / 4;
        const Plane<uint8_t> reference(21, 21);
        reference.forEach(
            [&](int x, int y) { reference(x, y) = ((x % 5 < across) ^ (y % 5 < down) ^ inverted) * 255; });
        // The block starts at 2 and is 16 wide, so reads run from 0 to 20 and stay within the 21
        // samples without any clamping.
        for (int position = 0; position < 16; ++position)
            ASSERT_NO_FATAL_FAILURE(expectPrediction(random, reference, {21, 21}, {16, 16}, 2, 2, position % 4,
                                                     position / 4,
                                                     [&](int64_t x, int64_t y) { return reference(int(x), int(y)); }));
    }
}

TEST(AvsInterpolation, EdgesRepeatOnAllSides) {
    Random random;
    for (int trial = 0; trial < 500; ++trial) {
        const ZynSize frame{random.pick({1, 7, 16, 40}), random.pick({1, 16, 24})};
        const auto reference =
            randomPlane<uint8_t>(random, {0, 0, frame.width, frame.height}, random.pick(kLayouts), Shape::noise);
        const auto component = [&] { return random.oneIn(10) ? int32_t(random.bits()) : random.between(-70, 70); };
        const int32_t mvX = component(), mvY = component();
        // A zero vector ignores the frame size, so it would read past a small frame instead of
        // repeating its edge.
        if (mvX == 0 && mvY == 0) continue;
        ASSERT_NO_FATAL_FAILURE(expectPrediction(random, reference, frame, random.pick(kPartitions),
                                                 random.pick({0, 8, 24, INT32_MAX}), random.pick({0, 8}), mvX, mvY,
                                                 [&](int64_t x, int64_t y) {
                                                     // Coordinates are 64 bits wide because a block at
                                                     // INT32_MAX plus its vector goes beyond 32 bits.
                                                     return reference(int(std::clamp<int64_t>(x, 0, frame.width - 1)),
                                                                      int(std::clamp<int64_t>(y, 0, frame.height - 1)));
                                                 }));
    }
}

TEST(AvsWeighting, EveryScaleAndWidth) {
    Random random;
    for (int scale = 0; scale < 256; ++scale) {
        for (int width = 4; width <= 28; width += 4) {
            const int height = random.pick({4, 8, 12, 16, 20}), offset = random.pick({-128, -5, 0, 9, 127});
            const auto original =
                randomPlane<uint8_t>(random, {0, 0, width, height}, random.pick(kTopDownLayouts), random.pick(kShapes));
            // The destination may be the source itself, so the expected values come from the
            // untouched original.
            const Plane<uint8_t> source = original, apart(width, height, random.pick(kTopDownLayouts));
            const Plane<uint8_t>& destination = random.oneIn(2) ? source : apart;
            ASSERT_EQ(zyniWeightPrediction_AVS_8u_C1R(source.data(), source.step(), destination.data(),
                                                      destination.step(), scale, offset, {width, height}),
                      zynStatusOk);
            // A sample of 100 with scale 48 and offset 9 gives 4816 >> 5 = 150, then 159. Scale 32
            // with offset 0 changes nothing.
            ASSERT_TRUE(matches(
                destination,
                [&](int x, int y) { return std::clamp(((original(x, y) * scale + 16) >> 5) + offset, 0, 255); }))
                << width << "x" << height << ", scale " << scale << ", offset " << offset;
        }
    }
}

}  // namespace
}  // namespace zyn::test
