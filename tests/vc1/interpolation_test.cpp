/*
 * Compares the VC-1 interpolators, plain and compensated, with models that compute one sample at a
 * time. A model reads its input through a Reference, so the same model serves a plain source block
 * and a frame whose padding, field lines and lookup tables are worked out on the fly. kFilters
 * ties each model to its two library functions, its block sizes and the margins it needs. Two
 * tests compare samples; the last only runs the compensated functions on a frame that holds little
 * more than the block.
 */
#include <functional>

#include "tests/support/support.h"

namespace zyn::test {
namespace {

// The reference by byte and row, seen from the block.
using Reference = std::function<int(int, int)>;

// dx and dy count quarter samples from 0 to 3, and rounding is 0 or 1.
struct Position {
    int dx, dy, rounding;
};

template <int Channels>
int bilinear(const Reference& at, int x, int y, Position p) {
    // The four weights add up to 16. With dx = 1, dy = 0 and neighbours 10 and 20 the sum is 8 +
    // 12 * 10 + 4 * 20 = 208, which gives 13; a rounding of 1 makes it 207 and gives 12.
    int sum = 8 - p.rounding;
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            const int weight = (i ? p.dx : 4 - p.dx) * (j ? p.dy : 4 - p.dy);
            // The neighbour of the same channel is Channels bytes away. A sample of weight 0 must
            // not be read, because the source plane may end before it.
            if (weight) sum += weight * at(x + Channels * i, y + j);
        }
    }
    return sum >> 4;
}

int bicubic(const Reference& at, int x, int y, Position p) {
    const auto filter = [](int fraction, int shift, int less, auto sample) {
        // The rows add up to 64 for the quarter positions and 16 for the half, hence the shifts of
        // 6 and 4 below. Row 0 is never used, since a whole position skips its pass.
        static constexpr int kTaps[4][4] = {{}, {-4, 53, 18, -3}, {-1, 9, 9, -1}, {-3, 18, 53, -4}};
        int sum = (1 << (shift - 1)) - less;
        for (int i = 0; i < 4; ++i) sum += kTaps[fraction][i] * sample(i - 1);
        return sum >> shift;
    };
    const int xShift = p.dx == 2 ? 4 : 6, yShift = p.dy == 2 ? 4 : 6;
    const auto vertical = [&](int i) {
        if (!p.dy) return at(x + i, y);
        // The vertical pass runs first. When a horizontal one follows, it shifts by just enough to
        // leave 7 bits for that pass: 1 for two halves, 3 for a half and a quarter, 5 for two
        // quarters. The two passes take the rounding control in opposite senses.
        return filter(p.dy, p.dx ? xShift + yShift - 7 : yShift, 1 - p.rounding,
                      [&](int j) { return at(x + i, y + j); });
    };
    // Only the final value is clamped; the result of the vertical pass goes on unclipped. Samples
    // 0, 255, 255, 0 at a half position give (8 + 18 * 255) >> 4 = 287, which becomes 255.
    return std::clamp(p.dx ? filter(p.dx, p.dy ? 7 : xShift, p.rounding, vertical) : vertical(0), 0, 255);
}

// before and after are the extra samples the filter needs ahead of the block and behind it, in
// both directions. channels is the number of interleaved bytes per sample position.
struct Filter {
    const char* name;
    ZynStatus (*plain)(const ZynInterpolationParamsVC1*);
    ZynStatus (*compensated)(const ZynICInterpolationParamsVC1*);
    int (*model)(const Reference&, int, int, Position);
    int channels, before, after;
    std::vector<ZynSize> sizes;
};

const Filter kFilters[] = {{"bicubic",
                            zyniInterpolateQPBicubic_VC1_8u_C1R,
                            zyniInterpolateICBicubicBlock_VC1_8u_C1R,
                            bicubic,
                            1,
                            1,
                            2,
                            {{8, 8}, {16, 8}, {16, 16}}},
                           {"bilinear",
                            zyniInterpolateQPBilinear_VC1_8u_C1R,
                            zyniInterpolateICBilinearBlock_VC1_8u_C1R,
                            bilinear<1>,
                            1,
                            0,
                            1,
                            {{4, 4}, {8, 4}, {8, 8}, {16, 16}}},
                           {"pairs",
                            zyniInterpolateQPBilinear_VC1_8u_C2R,
                            zyniInterpolateICBilinearBlock_VC1_8u_C2R,
                            bilinear<2>,
                            2,
                            0,
                            1,
                            {{4, 4}, {8, 4}, {8, 8}}}};

TEST(Vc1Interpolation, EveryPositionMatchesTheModelAndReadsOnlyWhatItNeeds) {
    Random random;
    for (const Filter& filter : kFilters) {
        for (const ZynSize size : filter.sizes) {
            // The trial number encodes the case: 32 combinations of position and rounding for each
            // layout. Trial 27 has dx = 3, dy = 6 % 4 = 2 and rounding 1.
            for (int trial = 0; trial < 32 * int(std::size(kLayouts)); ++trial) {
                const Position p = {trial % 4, trial / 4 % 4, trial / 16 % 2};
                const int margins = filter.before + filter.after;
                // A margin is there only in a direction with a fraction, so a whole position gets
                // a source no larger than the block.
                const ZynRect area = {p.dx ? -filter.before : 0, p.dy ? -filter.before : 0,
                                      filter.channels * (size.width + (p.dx ? margins : 0)),
                                      size.height + (p.dy ? margins : 0)};
                const auto source = randomPlane<uint8_t>(random, area, kLayouts[trial / 32], kShapes[trial / 32 % 3]);
                const Plane<uint8_t> block(filter.channels * size.width, size.height, random.pick(kLayouts));
                // Bilinear looks only at the low two bits of dx and dy and the lowest bit of the
                // rounding control, so multiples of 4 and 2 may be added. Bicubic refuses such
                // values and gets 0.
                const int ignoredBits = filter.model == bicubic ? 0 : 4 * random.between(-2, 2);
                const ZynInterpolationParamsVC1 params = {
                    source.data(),      source.step(),      block.data(), block.step(),
                    p.dx + ignoredBits, p.dy - ignoredBits, size,         p.rounding + ignoredBits / 2};
                ASSERT_EQ(filter.plain(&params), zynStatusOk);
                // The reference wraps the plane by std::cref, so no copy is made and source must
                // outlive it.
                const Reference reference = std::cref(source);
                ASSERT_TRUE(matches(block, [&](int x, int y) { return filter.model(reference, x, y, p); }))
                    << filter.name << " " << size.width << "x" << size.height << " at " << p.dx << ", " << p.dy;
            }
        }
    }
}

// The frame line that stands for line y of the predicted frame or field.
int frameLine(const ZynICInterpolationParamsVC1& params, int64_t y) {
    const int height = params.frameSize.height, bottom = params.isPredBottom != 0;
    // Frame prediction without field padding repeats the first and last line.
    if (!params.fieldPrediction && !params.fieldPadding) return int(std::clamp<int64_t>(y, 0, height - 1));
    if (!params.fieldPrediction) return int(y < 0 ? y & 1 : y >= height ? height - 2 + ((y - height) & 1) : y);
    // Here y counts lines of one field, so padding stays within that field.
    if (!params.fieldPadding) return 2 * int(std::clamp<int64_t>(y, 0, height / 2 - 1)) + bottom;
    return int(y < 0 ? 0 : y >= height / 2 ? height - 1 : 2 * y + bottom);
}

// Mostly about where a block meets an end of the frame.
int32_t drawCoordinate(Random& random, int block, int frame, int channels) {
    // Both extremes are even, so they remain valid starts for interleaved pairs. The test's own
    // sums need 64 bits because of them.
    if (random.oneIn(12)) return random.pick({INT32_MIN, INT32_MAX - 1});
    if (random.oneIn(3)) return channels * random.between(-40, frame + 20);
    const int end = random.pick({1, frame - block - 1});
    return channels * (end + random.between(-2, 2));
}

TEST(Vc1Interpolation, CompensatedPredictionPadsAndMapsTheFrame) {
    Random random;
    const auto topMap = randomPlane<uint8_t>(random, {0, 0, 256, 1}, {}, Shape::noise);
    const auto bottomMap = randomPlane<uint8_t>(random, {0, 0, 256, 1}, {}, Shape::noise);
    for (const Filter& filter : kFilters) {
        for (int trial = 0; trial < 1500; ++trial) {
            const int channels = filter.channels;
            const Position p = {random.between(0, 3), random.between(0, 3), random.between(0, 1)};
            // The low three bits of the trial go through all eight combinations.
            const bool field = trial & 1, fieldPadding = trial & 2, mapped = trial & 4;
            const ZynSize size = random.pick(filter.sizes);
            const int width = random.pick({1, 7, 8, 15, 16, 21, 40, 40});
            // Field prediction keeps the height even. Otherwise half of the frames get an odd one:
            // a line less as a rule, a line more with field padding, which needs at least two
            // lines to repeat.
            const int height = random.pick({2, 6, 42, 42}) - (field || random.oneIn(2) ? 0 : fieldPadding ? -1 : 1);
            const auto frame =
                randomPlane<uint8_t>(random, {0, 0, channels * width, height}, random.pick(kLayouts), Shape::noise);
            const Plane<uint8_t> block(channels * size.width, size.height, random.pick(kLayouts));
            // Any non-zero value is true, and frame prediction ignores this one.
            const int isBottom = random.pick({0, 0, 1, 2, -1});
            const ZynICInterpolationParamsVC1 params = {
                .pSrc = frame.data(0, field && isBottom),
                .srcStep = frame.step(),
                .pDst = block.data(),
                .dstStep = block.step(),
                .pLUTTop = mapped && !random.oneIn(4) ? topMap.data() : nullptr,
                .pLUTBottom = mapped && !random.oneIn(4) ? bottomMap.data() : nullptr,
                .frameSize = {width, height},
                .blockSize = size,
                .blockX = drawCoordinate(random, size.width, width, channels),
                .blockY = drawCoordinate(random, size.height, field ? height / 2 : height, 1),
                .dx = p.dx,
                .dy = p.dy,
                .fieldPadding = fieldPadding * random.pick({1, -2}),
                .fieldPrediction = field * random.pick({1, 4}),
                .roundControl = p.rounding,
                .isPredBottom = isBottom};
            ASSERT_EQ(filter.compensated(&params), zynStatusOk);

            const Reference reference = [&](int x, int y) {
                // Widening to 64 bits keeps the sum from overflowing at the extreme coordinates.
                // The division rounds towards 0, but the clamp sends any negative column to 0
                // anyway.
                const int64_t column = std::clamp<int64_t>((int64_t{params.blockX} + x) / channels, 0, width - 1);
                const int line = frameLine(params, int64_t{params.blockY} + y);
                const uint8_t sample = frame(int(column) * channels + x % channels, line);
                // The parity of the padded frame line picks the table, even in frame prediction.
                // Samples are mapped before they are filtered, and a null table leaves them as
                // they are.
                const uint8_t* map = line % 2 ? params.pLUTBottom : params.pLUTTop;
                return map ? map[sample] : sample;
            };
            ASSERT_TRUE(matches(block, [&](int x, int y) { return filter.model(reference, x, y, p); }))
                << filter.name << ", trial " << trial;
        }
    }
}

// Another thread may still be writing the rest of the frame. Here only the block and its margins exist.
TEST(Vc1Interpolation, CompensatedPredictionReadsOnlyAroundTheBlock) {
    // From row 20 even the tallest block and its margins stay inside the 64 lines, so only the
    // columns meet an end of the frame.
    constexpr int kFrameSide = 64, kY = 20;
    const Buffer<uint8_t> map(256);
    for (const Filter& filter : kFilters) {
        for (const ZynSize size : filter.sizes) {
            for (const int x : {-30, -2, 20, kFrameSide - 2, kFrameSide + 30}) {
                // A block beyond the frame needs just the nearest column: 8 wide at x = -30, both
                // ends clamp to 0. At x = 62 with the bicubic margins, columns 61 to 63 remain.
                const int channels = filter.channels, first = std::clamp(x - filter.before, 0, kFrameSide - 1);
                const int last = std::clamp(x + size.width - 1 + filter.after, 0, kFrameSide - 1);
                const ZynRect area = {channels * first, kY - filter.before, channels * (last - first + 1),
                                      filter.before + size.height + filter.after};
                for (const Layout layout : kTopDownLayouts) {
                    const Plane<uint8_t> frame(area, layout), block(channels * size.width, size.height);
                    // The position stays at 0, yet the area has room for the margins, so the
                    // function may read them without needing them. Only the status is compared,
                    // not the samples.
                    ZynICInterpolationParamsVC1 params{};
                    params.pSrc = frame.data();
                    params.srcStep = frame.step();
                    params.pDst = block.data();
                    params.dstStep = block.step();
                    params.pLUTTop = map.data();
                    params.frameSize = {kFrameSide, kFrameSide};
                    params.blockSize = size;
                    params.blockX = channels * x;
                    params.blockY = kY;
                    EXPECT_EQ(filter.compensated(&params), zynStatusOk);
                }
            }
        }
    }
}

}  // namespace
}  // namespace zyn::test
