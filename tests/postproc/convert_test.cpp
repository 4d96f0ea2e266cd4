/*
 * Checks the 4:2:2 to 4:2:0 conversion and the reduction to 16-bit RGB against slow models that
 * work out one sample at a time. Each test fills its source with noise, calls the library and
 * hands the destination to matchesTurned, which asks the model for the upright sample behind each
 * turned one, so the models need to know nothing of rotation. For RGB, Channel averages one
 * channel of a source block and toRgb packs the three results.
 */
#include "tests/postproc/frames.h"

namespace zyn::test {
namespace {

ZynRect turnedArea(int width, int height, ZynRotation rotation) {
    return rotation == 1 || rotation == 2 ? ZynRect{0, 0, height, width} : ZynRect{0, 0, width, height};
}

// Whether the plane is the picture upright(x, y), turned.
template <class Sample, class Upright>
testing::AssertionResult matchesTurned(const Plane<Sample>& plane, ZynRotation rotation, Upright upright) {
    // These come from the turned plane, so under a quarter turn bottom is the upright width less
    // one. For a 4 x 2 picture, rotation 1 starts with upright(3, 0), the top right corner, and
    // rotation 2 with upright(0, 1), the bottom left one.
    const int right = plane.area().width - 1, bottom = plane.area().height - 1;
    return matches(plane, [&](int x, int y) -> int {
        if (rotation == 1) return upright(bottom - y, x);
        if (rotation == 2) return upright(y, right - x);
        return rotation == 3 ? upright(right - x, bottom - y) : upright(x, y);
    });
}

TEST(Convert, To420) {
    // Below a vector, around one, and just over one and two tiles.
    constexpr ZynSize kSizes[] = {{2, 2},   {5, 3},   {14, 40}, {40, 14},  {16, 16}, {30, 18},
                                  {32, 32}, {35, 34}, {66, 7},  {130, 67}, {6, 134}, {292, 100}};
    Random random;
    for (const ZynSize size : kSizes) {
        for (int trial = 0; trial < 8; ++trial) {
            // Trials 0 to 3 take the planar entry and 4 to 7 the packed one, each under all four
            // rotations. A size of 5 x 3 is passed on as it is but yields a 4 x 2 picture and a
            // warning.
            const int rotation = trial % 4, width = size.width & ~1, height = size.height & ~1;
            SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << ", trial " << trial);
            const Frame luma = noiseFrame(random, {0, 0, width, height}),
                        cb = noiseFrame(random, {0, 0, width / 2, height}), cr = noiseFrame(random, cb.area()),
                        packed(2 * width, height, random.pick(kLayouts));
            // Odd bytes are luma, and even ones alternate between cb and cr: byte 6 is cr(1, y)
            // and byte 7 is luma(3, y).
            packed.forEach([&](int x, int y) { packed(x, y) = x % 2 ? luma(x / 2, y) : (x % 4 ? cr : cb)(x / 4, y); });
            const ZynRect chromaArea = turnedArea(width / 2, height / 2, rotation);
            const Frame out[] = {noiseFrame(random, turnedArea(width, height, rotation)),
                                 noiseFrame(random, chromaArea), noiseFrame(random, chromaArea)};
            const uint8_t* const from[] = {cb.data(), luma.data(), cr.data()};
            uint8_t* const to[] = {out[0].data(), out[1].data(), out[2].data()};
            const int32_t fromSteps[] = {cb.step(), luma.step(), cr.step()};
            const int32_t toSteps[] = {out[0].step(), out[1].step(), out[2].step()};

            EXPECT_EQ(trial < 4 ? zyniCbYCr422ToYCbCr420_Rotate_8u_P3R(from, fromSteps, size, to, toSteps, rotation)
                                : zyniCbYCr422ToYCbCr420_Rotate_8u_C2P3R(packed.data(), packed.step(), size, to,
                                                                         toSteps, rotation),
                      size.width % 2 || size.height % 2 ? zynStatusWarnOddSize : zynStatusOk);
            ASSERT_TRUE(matchesTurned(out[0], rotation, [&](int x, int y) { return luma(x, y); }));
            ASSERT_TRUE(
                matchesTurned(out[1], rotation, [&](int x, int y) { return mean2(cb(x, 2 * y), cb(x, 2 * y + 1)); }));
            ASSERT_TRUE(
                matchesTurned(out[2], rotation, [&](int x, int y) { return mean2(cr(x, 2 * y), cr(x, 2 * y + 1)); }));
        }
    }
}

// Rounds up at both stages, so the order of the arguments matters: 0, 1, 1, 2 gives mean2(1, 2) =
// 2, but 0, 2, 1, 1 gives mean2(1, 1) = 1.
int mean4(int a, int b, int c, int d) { return mean2(mean2(a, b), mean2(c, d)); }

// One channel of a block of the source: sample i of row r.
struct Channel {
    int operator()(int r, int i) const { return source(firstByte + i * distance, top + r); }

    // Averages zoom x zoom samples. In luma these fill one output pixel, but chroma samples lie
    // twice as far apart and span two pixels, which share the result. Luma and chroma are paired
    // differently, and mean4 makes that order part of the result.
    int pairMean(int zoom) const {
        const Channel& s = *this;
        const bool luma = distance == 2;
        if (zoom == 2) return mean4(s(0, 0), s(0, 1), s(1, 0), s(1, 1));
        if (zoom == 4) {
            const auto row = [&](int r) { return mean4(s(r, 0), s(r, luma ? 2 : 1), s(r, luma ? 1 : 2), s(r, 3)); };
            return mean4(row(0), row(1), row(2), row(3));
        }
        const auto v = [&](int i) {
            return mean2(mean4(s(0, i), s(1, i), s(2, i), s(3, i)), mean4(s(4, i), s(5, i), s(6, i), s(7, i)));
        };
        return luma ? mean2(mean4(v(0), v(4), v(2), v(6)), mean4(v(1), v(5), v(3), v(7)))
                    : mean2(mean4(v(0), v(2), v(1), v(3)), mean4(v(4), v(6), v(5), v(7)));
    }

    // For the last column of an odd width, which has no partner. It takes zoom / 2 chroma samples
    // per row, as more would lie beyond the source, and rounds once per row and once over the
    // rows.
    int loneMean(int zoom) const {
        const int count = distance == 2 ? zoom : zoom / 2;
        int total = 0;
        for (int r = 0; r < zoom; ++r) {
            int sum = 0;
            for (int i = 0; i < count; ++i) sum += (*this)(r, i);
            total += (sum + count / 2) / count;
        }
        return (total + zoom / 2) / zoom;
    }

    const Frame& source;
    int firstByte, distance, top;
};

int toRgb(int luma, int cb, int cr, bool sixGreenBits) {
    // Fixed point with 10 fraction bits; 1192 * 16 = 19072 brings luma 16 to zero. Shifting by 13
    // leaves five bits of a channel and by 12 six. Luma 235 with neutral chroma gives l = 261048,
    // hence 31, 63 and 31.
    const int l = 1192 * luma - 19072, u = cb - 128, v = cr - 128, green = l - 401 * u - 833 * v;
    const int red = std::clamp((1634 * v + l) >> 13, 0, 31), blue = std::clamp((2065 * u + l) >> 13, 0, 31);
    return sixGreenBits ? red << 11 | std::clamp(green >> 12, 0, 63) << 5 | blue
                        : red << 10 | std::clamp(green >> 13, 0, 31) << 5 | blue;
}

TEST(Convert, ReducedRgb) {
    constexpr ZynSize kReducedSizes[] = {{1, 1}, {2, 9}, {3, 2}, {7, 8}, {8, 7}, {11, 17}, {129, 3}, {170, 34}};
    Random random;
    for (const ZynSize reduced : kReducedSizes) {
        for (int trial = 0; trial < 24; ++trial) {
            // Three zooms, four rotations and two reductions make up the 24 trials, so each
            // combination occurs once per size.
            const int zoom = 2 << trial % 3, rotation = trial / 3 % 4, reduction = 1 + trial / 12;
            const int packing = random.pick({0, 0, 1, -7}), rest = random.between(0, zoom - 1);
            const ZynSize size = {reduced.width * zoom + rest, reduced.height * zoom + random.between(0, zoom - 1)};
            const Frame source = noiseFrame(random, {0, 0, 2 * reduced.width * zoom, reduced.height * zoom});
            const Plane<uint16_t> out(turnedArea(reduced.width, reduced.height, rotation), random.pick(kLayouts));
            const int oddStep = out.step() + (out.step() < 0 ? -1 : 1);
            EXPECT_EQ(zyniResizeCCRotate_8u_C2R(source.data(), source.step(), size, out.data(),
                                                random.pick({out.step(), oddStep}), zoom, reduction, packing, rotation),
                      size.width % 2 || size.height % 2 ? zynStatusWarnOddSize : zynStatusOk);
            ASSERT_TRUE(matchesTurned(
                out, rotation,
                [&](int x, int y) {
                    const auto reduce = [&](int firstByte, int distance) {
                        const Channel channel{source, firstByte, distance, zoom * y};
                        if (reduction == zynReduceDecimate) return channel(0, 0);
                        // True for the last column of an odd width alone: with width 3, x = 2
                        // gives 3, but x = 1 gives 1.
                        return (x | 1) == reduced.width ? channel.loneMean(zoom) : channel.pairMean(zoom);
                    };
                    // Both pixels of a pair start from the same chroma: at zoom 4, x = 3 has its
                    // luma from byte 25, but cb from 16 and cr from 18.
                    const int pair = 2 * zoom * (x & ~1);
                    return toRgb(reduce(2 * zoom * x + 1, 2), reduce(pair, 4), reduce(pair + 2, 4), packing == 0);
                }))
                << reduced.width << "x" << reduced.height << ", trial " << trial;
        }
    }
}

}  // namespace
}  // namespace zyn::test
