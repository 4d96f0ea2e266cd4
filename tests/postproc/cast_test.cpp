/*
 * Compares the two CAST denoising filters, for single planes and for interleaved 4:2:2 rows, with
 * a plain model on random pictures and parameters. The model decides for each block whether it
 * moved since the previous picture, then either smooths it spatially or blends it with that
 * picture, and updates one history byte per block. checkCast runs the filter, replays the same
 * blocks through the model in the order of the history bytes, and requires output and history to
 * match exactly. The filters must do all this without allocating.
 */
#include "tests/postproc/frames.h"

namespace zyn::test {
namespace {

// The samples of one channel: every `distance`th byte of a row, from `first` on.
struct Channel {
    int first, distance, width, range;

    // Indices outside the row repeat its end samples. For first 1 and distance 4, sample 2 is byte
    // 9 and sample -1 is byte 1.
    int byte(int i) const { return first + distance * std::clamp(i, 0, width - 1); }
};

struct Model {
    // Filters the block at (left, top) of its channel.
    void block(const Channel& channel, int left, int top, uint8_t* history) const {
        const int height = current.area().height;
        int moved = 0;
        // Counting covers the full block even where it overhangs the picture, so edge samples
        // count repeatedly. In a row of 5 with blocks of 4, the second block sees sample 4 four
        // times, and one changed sample already exceeds a count threshold of 3. Without a previous
        // picture nothing is counted.
        for (int y = top; previous && y < top + params.blockHeight; ++y) {
            for (int i = left; i < left + params.blockWidth; ++i) {
                const int x = channel.byte(i), row = std::min(y, height - 1);
                moved += std::abs(current(x, row) - (*previous)(x, row)) > params.diffThreshold;
            }
        }
        const bool moving = !previous || moved > params.countThreshold;
        int weight = params.startWeight;
        // A history below 128 restarts at 128, moving or not. Otherwise motion halves it and
        // stillness adds 4 up to 200: 198 becomes 200 when still and 99 when moving, and 99 then
        // restarts at 128.
        if (history && previous) weight = *history < 128 ? 128 : moving ? *history >> 1 : std::min(*history + 4, 200);
        if (history) *history = uint8_t(weight);

        // Unlike the counting, the output is clipped to samples that exist.
        for (int y = top; y < std::min(top + params.blockHeight, height); ++y) {
            for (int i = left; i < std::min(left + params.blockWidth, channel.width); ++i) {
                const int x = channel.byte(i), c = current(x, y);
                // A still block with weight 0 writes nothing, so the output keeps its former
                // content rather than a copy of the source. Otherwise weight is the previous
                // picture's share of 256: current 100, previous 120 and weight 192 give 29568 >> 8
                // = 115.
                if (moving)
                    out(x, y) = uint8_t(spatial(channel, i, y));
                else if (weight)
                    out(x, y) = uint8_t((c * (256 - weight) + (*previous)(x, y) * weight + 128) >> 8);
            }
        }
    }

    // Averages those samples of the 3x3 neighbourhood that differ from the centre by less than the
    // range, then mixes the centre back in. With centre 100, eight neighbours of 106 and range 12,
    // the mean is (948 + 4) / 9 = 105, and a centre weight of 128 gives 103.
    int spatial(const Channel& channel, int i, int y) const {
        const int c = current(channel.byte(i), y);
        int sum = 0, count = 0;
        for (int k = 0; k < 9; ++k) {
            const int n = current(channel.byte(i + k % 3 - 1), std::clamp(y + k / 3 - 1, 0, current.area().height - 1));
            if (std::abs(n - c) < channel.range) sum += n, ++count;
        }
        // Only a range of 0 gets here, as it shuts out even the centre; this also avoids dividing
        // by zero.
        if (count == 0) return c;
        const int k = edges(channel.byte(i), y) > params.edgeThreshold ? params.edgeWeight : params.flatWeight;
        return (c * k + (sum + count / 2) / count * (256 - k) + 128) >> 8;
    }

    // The order matters to the brace initialisation in checkCast. Only previous is a pointer,
    // since it may be absent.
    const Frame &current, *previous, &edges, &out;
    ZynDenoiseCastParams params;
};

// Favours limits such as 0 and 255. Block sides start at 1, because the filters refuse 0.
ZynDenoiseCastParams randomParams(Random& random) {
    const auto pick = [&](std::initializer_list<int> choices) { return uint8_t(random.pick(choices)); };
    return {.diffThreshold = pick({0, 3, 16, 255}),
            .countThreshold = pick({0, 1, 3, 9, 255}),
            .edgeThreshold = pick({0, 128, 255}),
            .blockWidth = pick({1, 2, 3, 4, 4, 4, 5, 8, 17, 255}),
            .blockHeight = pick({1, 3, 4, 8, 255}),
            .edgeWeight = pick({0, 128, 255}),
            .flatWeight = pick({0, 16, 255}),
            .lumaRange = pick({0, 2, 12, 140, 255}),
            .chromaRange = pick({0, 1, 6, 255}),
            .startWeight = pick({0, 0, 1, 192, 255})};
}

void checkCast(bool interleaved) {
    constexpr ZynDenoiseCastParams kDefaults = {16, 0, 8, 4, 4, 128, 16, 12, 6, 192};
    const Allocator allocator;
    Random random;
    for (int trial = 0; trial < 700; ++trial) {
        const bool defaults = random.oneIn(5), hasPrevious = !random.oneIn(6), hasHistory = random.oneIn(2);
        const ZynDenoiseCastParams params = defaults ? kDefaults : randomParams(random);
        // Now and then a row is longer than the filter takes at a time.
        const int unit = interleaved ? 4 : 1, height = random.between(1, 10);
        // A unit is one sample, or four interleaved bytes that hold two pixels. Every twentieth
        // trial takes a row of about 2030 to 2100 bytes.
        const int units = trial % 20 ? random.pick(kWidths) : random.between(2030, 2100) / unit;
        const int width = interleaved ? 2 * units : units, groups = (units - 1) / params.blockWidth + 1;

        const Frame current = randomFrame(random, {0, 0, unit * units, height}, random.pick(kLayouts));
        const Frame previous = disturbed(random, current, 3, random.pick({4, 30}));
        // The expected picture starts with the same noise as the output, so bytes the filter
        // should leave alone are compared too.
        const Frame edges = noiseFrame(random, current.area()), out = noiseFrame(random, current.area()),
                    expected = out;
        Buffer<uint8_t> history(unit * groups * ((height - 1) / params.blockHeight + 1));
        history.fill(random, Shape::noise);
        const Buffer<uint8_t> expectedHistory = history;
        const auto denoise = interleaved ? zyniFilterDenoiseCASTYUV422_8u_C2R : zyniFilterDenoiseCAST_8u_C1R;
        ASSERT_EQ(denoise(current.data(), hasPrevious ? previous.data() : nullptr, current.step(), edges.data(),
                          edges.step(), {width, height}, out.data(), out.step(), hasHistory ? history.data() : nullptr,
                          defaults ? nullptr : &params),
                  zynStatusOk);

        const Model model{current, hasPrevious ? &previous : nullptr, edges, expected, params};
        const Channel luma{0, interleaved ? 2 : 1, width, params.lumaRange};
        int index = 0;
        for (int top = 0; top < height; top += params.blockHeight) {
            // The history index advances with each block, so the calls below must follow the
            // filter's own order.
            const auto block = [&](const Channel& channel, int column) {
                model.block(channel, column * params.blockWidth, top, hasHistory ? &expectedHistory[index++] : nullptr);
            };
            // An interleaved group is luma, chroma, luma, chroma. With blocks of 4, group 1 covers
            // luma samples 8 to 15 and samples 4 to 7 of both chroma channels, all within bytes 16
            // to 31. In a narrow picture the second luma block can lie wholly outside; it writes
            // no samples but still updates its history byte.
            for (int group = 0; group < groups; ++group) {
                block(luma, interleaved ? 2 * group : group);
                if (!interleaved) continue;
                block({1, 4, units, params.chromaRange}, group);
                block(luma, 2 * group + 1);
                block({3, 4, units, params.chromaRange}, group);
            }
        }
        ASSERT_TRUE(matches(out, expected)) << "trial " << trial;
        ASSERT_TRUE(matches(history, expectedHistory)) << "trial " << trial;
    }
    EXPECT_EQ(allocator.allocations(), 0);
}

TEST(DenoiseCast, Plane) { checkCast(false); }
TEST(DenoiseCast, Interleaved) { checkCast(true); }

TEST(DenoiseCast, Defaults) {
    const Buffer<uint8_t> params(sizeof(ZynDenoiseCastParams));
    ASSERT_EQ(zyniFilterDenoiseCASTInit(reinterpret_cast<ZynDenoiseCastParams*>(params.data())), zynStatusOk);
    // Compared as raw bytes, which also pins the order of the fields; a null parameter pointer has
    // to act like these same values in checkCast.
    EXPECT_EQ(params.values(), (std::vector<uint8_t>{16, 0, 8, 4, 4, 128, 16, 12, 6, 192}));
}

}  // namespace
}  // namespace zyn::test
