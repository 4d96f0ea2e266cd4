/*
 * Tests two denoisers on regions placed at varying distances from the picture's border, since
 * their windows may reach beyond the region but not beyond the picture. The adaptive filter
 * averages over three frames, and expectAdaptive runs it through the whole life of its state
 * before comparing with a model. The smoothing filter works within one frame, and its model first
 * builds a low-pass picture, then marks structure in it, and averages just the unmarked samples.
 */
#include <cmath>

#include "tests/postproc/frames.h"

namespace zyn::test {
namespace {

// Multiplies by a rounded reciprocal, as plain division would differ: a lone 255 gives 255 * 65535
// >> 16 = 254. For large counts the reciprocal can round up, so 867 samples of 255 at 76 would
// give 256 without the limit.
int64_t divide(int64_t sum, int count) { return std::min<int64_t>(sum * std::lround(65535.0 / count) >> 16, 255); }

void expectAdaptive(const std::array<Frame, 3>& frames, const Placement& at, ZynSize mask, int threshold, int mode) {
    Random random;
    const Frame out = noiseFrame(random, at.region);
    const uint8_t* const sources[] = {frames[0].data(), frames[1].data(), frames[2].data()};
    ZynDenoiseAdaptiveState* state = nullptr;
    ASSERT_EQ(zyniFilterDenoiseAdaptiveInitAlloc_8u_C1(&state, {at.region.width, at.region.height}, mask), zynStatusOk);
    EXPECT_EQ(zyniFilterDenoiseAdaptive_8u_C1R(sources, frames[0].step(), out.data(), out.step(), at.picture,
                                               &at.region, mask, threshold, mode, state),
              zynStatusOk);
    EXPECT_EQ(zyniFilterDenoiseAdaptiveFree_8u_C1(state), zynStatusOk);

    const auto model = [&](int x, int y) -> int64_t {
        if (at.onBorder(x, y)) return frames[1](x, y);
        int sums[3] = {}, counts[3] = {};
        for (int v = std::max(y - mask.height, 0); v <= std::min(y + mask.height, at.picture.height - 1); ++v) {
            for (int u = std::max(x - mask.width, 0); u <= std::min(x + mask.width, at.picture.width - 1); ++u) {
                for (int k = 0; k < 3; ++k) {
                    // The middle frame counts in full. Samples of the other two count if they are
                    // close to the middle frame's sample at (x, y), not to the one at their own
                    // place.
                    if (k != 1 && std::abs(frames[k](u, v) - frames[1](x, y)) >= threshold) continue;
                    sums[k] += frames[k](u, v);
                    ++counts[k];
                }
            }
        }
        // This has to come before the next two steps, which set counts to 1. Once either outer
        // frame has a match, a frame whose mode bit is clear gives its one sample at (x, y)
        // instead of its window, even if that sample is beyond the threshold.
        if (counts[0] + counts[2] == 0) return divide(sums[1], counts[1]);
        if (!(mode & 1)) sums[0] = frames[0](x, y), counts[0] = 1;
        if (!(mode & 2)) sums[2] = frames[2](x, y), counts[2] = 1;
        return divide(sums[0] + sums[1] + sums[2], counts[0] + counts[1] + counts[2]);
    };
    EXPECT_TRUE(matches(out, model)) << at << ", mask " << mask.width << "x" << mask.height << ", threshold "
                                     << threshold << ", mode " << mode;
}

TEST(DenoiseAdaptive, EveryModeAndWindow) {
    const Allocator allocator;
    Random random;
    // A failed assertion leaves expectAdaptive alone, so the loop has to look for failures itself.
    for (int trial = 0; trial < 600 && !HasFailure(); ++trial) {
        const ZynSize mask = trial % 3 ? ZynSize{1, 1} : random.pick<ZynSize>({{1, 2}, {2, 1}, {3, 3}, {6, 4}});
        const Placement at(random, {std::max(random.pick(kWidths), mask.width), mask.height + random.between(0, 3)}, 7);
        const Frame scene = randomFrame(random, at.whole(), random.pick(kLayouts));
        const int noise = random.pick({4, 40});
        expectAdaptive({disturbed(random, scene, noise, 9), scene, disturbed(random, scene, noise, 3)}, at, mask,
                       random.pick({INT32_MIN, 0, 1, 2, 5, 20, 130, 255, 256, INT32_MAX}), trial % 4);
    }
}

TEST(DenoiseAdaptive, LargeWindowsKeepWhiteBright) {
    Random random;
    for (const ZynSize mask : {ZynSize{8, 8}, {5, 9}, {12, 9}}) {
        const Placement at(random, {44, 22}, 0);
        Frame white(at.whole());
        white.fill(255);
        // Threshold 0 admits no sample of the outer frames, so the middle one is averaged alone;
        // threshold 9 admits all three, with up to 3 * 17 * 17 = 867 samples for the first mask.
        for (const int threshold : {0, 9}) expectAdaptive({white, white, white}, at, mask, threshold, 3);
    }
}

TEST(DenoiseSmooth, RegionsAtEveryDistanceFromTheBorder) {
    const Allocator allocator;
    Random random;
    for (int trial = 0; trial < 800; ++trial) {
        const Placement at(random, {random.pick(kWidths), random.pick({3, 4, 11, 19})}, 4);
        // The low-pass needs an inner column to copy to the border, and std::clamp needs bounds in
        // order.
        if (at.picture.width < 3) continue;
        const int threshold = random.pick({-1, 0, 1, 2, 3, 25, 60, 255, 256});
        const Frame source = randomFrame(random, at.whole(), random.pick(kTopDownLayouts));
        const Frame out = noiseFrame(random, at.region);
        Buffer<uint8_t> work(2 * (at.region.width + 3) * (at.region.height + 3), random.pick(kLayouts));
        // Noise shows up any reliance on what the work buffer held before the call.
        work.fill(random, Shape::noise);
        ASSERT_EQ(zyniFilterDenoiseSmooth_8u_C1R(source.data(), source.step(), out.data(), out.step(), at.picture,
                                                 &at.region, threshold, work.data()),
                  zynStatusOk);

        const Frame lowpass(at.whole());
        lowpass.forEach([&](int x, int y) {
            const int u = std::clamp(x, 1, at.picture.width - 2), v = std::clamp(y, 1, at.picture.height - 2);
            int sum = 0;
            for (int i = 0; i < 9; ++i) sum += source(u + i % 3 - 1, v + i / 3 - 1);
            lowpass(x, y) = uint8_t((sum + 4) / 9);
        });
        const auto isStructure = [&](int x, int y) {
            // The last column and row count as structure, and testing them first keeps the
            // diagonal differences from reading outside.
            return x == at.picture.width - 1 || y == at.picture.height - 1 ||
                   std::abs(lowpass(x, y) - lowpass(x + 1, y + 1)) >= threshold ||
                   std::abs(lowpass(x + 1, y) - lowpass(x, y + 1)) >= threshold;
        };
        ASSERT_TRUE(matches(out,
                            [&](int x, int y) -> int {
                                constexpr int kReciprocals[] = {1,     65535, 32768, 21845, 16384,
                                                                13107, 10923, 9362,  8192,  7282};
                                if (at.onBorder(x, y) || isStructure(x, y)) return source(x, y);
                                int sum = 0, count = 0;
                                for (int i = 0; i < 9; ++i) {
                                    const int u = x + i % 3 - 1, v = y + i / 3 - 1;
                                    if (!isStructure(u, v)) sum += source(u, v), ++count;
                                }
                                // The centre is not structure here, so count is at least 1. The
                                // reciprocals are inexact: nine samples of 200 give 200, but three
                                // give 600 * 21845 >> 16 = 199.
                                return sum * kReciprocals[count] >> 16;
                            }))
            << at << ", threshold " << threshold;
    }
}

}  // namespace
}  // namespace zyn::test
