/*
 * Compares each deinterlacer with a model that computes one sample from the formula the library
 * has to follow. The first three tests work on a single frame and vary which rows exist around the
 * picture, while the motion adaptive and blending tests draw several related frames through
 * Sequence. Its rebuilds method settles the kept, first and last rows, so their models deal with
 * inner missing rows alone. The blend tests also inspect the state that the init call makes, which
 * has to be freed after its last use.
 */
#include <cmath>

#include "tests/postproc/frames.h"

namespace zyn::test {
namespace {

// Averages along the direction in which the two rows differ least. A slant has to beat the
// vertical strictly, and of two equal slants +1 wins: differences of 4, 4 and 9 for -1, +1 and
// vertical give +1, but 4, 4 and 4 give the vertical. It reads columns x - 1 and x + 1, so callers
// must keep away from the edge columns.
int edgeDirected(const Frame& source, int x, int above, int below) {
    const auto difference = [&](int slant) { return std::abs(source(x + slant, above) - source(x - slant, below)); };
    const int d1 = difference(-1), d2 = difference(1), dv = difference(0);
    const int slant = d1 < d2 && d1 < dv ? -1 : d2 <= d1 && d2 < dv ? 1 : 0;
    return mean2(source(x + slant, above), source(x - slant, below));
}

int verticalMedian(const Frame& source, int x, int y) {
    return medianOf<3>({source(x, y - 1), source(x, y), source(x, y + 1)});
}

TEST(Deinterlace, EdgeDirected) {
    Random random;
    for (int trial = 0; trial < 300; ++trial) {
        // copy is 0 or 2 and goes to the library in that form, so any non-zero value has to count
        // as true.
        const int width = random.pick(kWidths), height = random.between(1, 4), field = trial & 1, copy = trial & 2;
        const Frame source =
            randomFrame(random, {0, copy ? 0 : field - 1, width, height + !copy}, random.pick(kLayouts));
        const Frame out = noiseFrame(random, {0, 0, width, height});
        ASSERT_EQ(zyniDeinterlaceEdgeDetect_8u_C1R(source.data(), source.step(), out.data(), out.step(),
                                                   {width, height}, field, copy),
                  zynStatusOk);
        ASSERT_TRUE(matches(out,
                            [&](int x, int y) {
                                // The edge columns lack a neighbour for the slants, so widths 1
                                // and 2 are copied entirely. The copied row is the first for field
                                // 0 and the last for field 1.
                                const bool copied = x == 0 || x == width - 1 || (copy && y == field * (height - 1));
                                return copied ? source(x, y) : edgeDirected(source, x, y + field - 1, y + field);
                            }))
            << "trial " << trial;
    }
}

TEST(Deinterlace, TriangleForEachLayoutAndWeight) {
    Random random;
    for (const uint32_t layout : {0, 1, 2, 4, 16, 32}) {
        for (const uint32_t weight : {0u, 1u, 77u, 128u, 255u, 256u, 257u, 0x80000080u}) {
            for (const int width : kWidths) {
                const int height = random.between(3, 5), last = height - 1;
                // Layouts 4 and 16 begin one row above the picture, and 1 and 4 stop before its
                // last row. A start at row -1 makes the filter read row -2, hence the source
                // begins at 2 * top.
                const int top = layout == 4 || layout == 16 ? -1 : 0,
                          bottom = layout == 1 || layout == 4 ? last : height;
                const Frame source = randomFrame(random, {0, 2 * top, width, height - 2 * top}, random.pick(kLayouts));
                const Frame out = noiseFrame(random, {0, top, width, bottom - top});
                ASSERT_EQ(zyniDeinterlaceFilterTriangle_8u_C1R(source.data(), source.step(), out.data(), out.step(),
                                                               {width, height}, weight, layout),
                          zynStatusOk);
                // Weights above 256 count as 256, which leaves the sides nothing. An odd remainder
                // loses a bit: weight 77 gives sides of 89 and a total of 255, so a flat 200 comes
                // out as 200 * 255 >> 8 = 199.
                const int centre = int(std::min(weight, 256u)), side = (256 - centre) >> 1;
                ASSERT_TRUE(matches(out,
                                    [&](int x, int y) -> int {
                                        if (y == last || (y == 0 && top == 0)) return source(x, y);
                                        return ((source(x, y - 1) + source(x, y + 1)) * side + source(x, y) * centre) >>
                                               8;
                                    }))
                    << "layout " << layout << ", weight " << weight << ", width " << width;
            }
        }
    }
}

TEST(Deinterlace, MedianThreshold) {
    Random random;
    for (int trial = 0; trial < 400; ++trial) {
        const int width = random.pick(kWidths), height = random.between(2, 7), field = trial & 1, copy = trial & 2;
        const int threshold = random.pick({INT32_MIN, 0, 1, 2, 3, 60, 255, 256, INT32_MAX});
        // Rows outside the picture are supplied just where a filtered row touches the border. With
        // height 4, field 1 and no copy, row 3 is filtered and needs row 4, while row 0 is merely
        // copied.
        const int above = !copy && field == 0, below = !copy && (height - 1) % 2 == field;
        const Frame source = randomFrame(random, {0, -above, width, above + height + below}, random.pick(kLayouts));
        const Frame out = noiseFrame(random, {0, 0, width, height});
        ASSERT_EQ(zyniDeinterlaceMedianThreshold_8u_C1R(source.data(), source.step(), out.data(), out.step(),
                                                        {width, height}, threshold, field, copy),
                  zynStatusOk);
        ASSERT_TRUE(matches(out,
                            [&](int x, int y) -> int {
                                if (y % 2 != field || (copy && (y == 0 || y == height - 1))) return source(x, y);
                                const int median = verticalMedian(source, x, y);
                                // The median replaces a sample that differs from it by the
                                // threshold or more. Thresholds up to 0 thus always take the
                                // median, and 256 or more never do.
                                return std::abs(median - source(x, y)) < threshold ? source(x, y) : median;
                            }))
            << "trial " << trial;
    }
}

// The arguments of the deinterlacers that take several frames.
struct Sequence {
    Sequence(Random& random, ZynSize frameSize, int count)
        : size(frameSize),
          firstField(random.between(0, 1)),
          keptField(random.between(0, 1)),
          copyKept(random.pick({0, 2})),
          out(noiseFrame(random, {0, 0, size.width, size.height})),
          before(out) {
        const Frame scene = randomFrame(random, out.area(), random.pick(kLayouts));
        const int noise = random.pick({3, 20, 120});
        // All frames derive from one scene because the calls take a single step for all of them.
        // Each pointer is taken before the vector grows further, so it relies on a frame's samples
        // staying put when the frame moves.
        for (int i = 0; i < count; ++i)
            pointers.push_back(frames.emplace_back(disturbed(random, scene, noise, 20)).data());
    }

    template <class Rebuild>
    testing::AssertionResult rebuilds(const Frame& kept, Rebuild rebuild) const {
        return matches(out, [&](int x, int y) -> int {
            // Without copyKept the library must leave the kept rows as they were, which before
            // shows. The first and last rows are taken from the kept frame, so rebuild can read y
            // - 1 and y + 1 freely.
            if (y % 2 == keptField) return copyKept ? kept(x, y) : before(x, y);
            return y == 0 || y == size.height - 1 ? kept(x, y) : rebuild(x, y);
        });
    }

    ZynSize size;
    int firstField, keptField, copyKept;
    Frame out, before;
    std::vector<Frame> frames;
    std::vector<const uint8_t*> pointers;
};

TEST(Deinterlace, MotionAdaptive) {
    Random random;
    for (int trial = 0; trial < 800; ++trial) {
        const Sequence s(random, {random.pick(kWidths), random.between(1, 8)}, 4);
        const int threshold = random.pick({-1, 0, 5, 6, 30, 150, 255, 256}), combCheck = trial & 1;
        ASSERT_EQ(
            zyniDeinterlaceMotionAdaptive_8u_C1(s.pointers.data(), s.frames[0].step(), s.out.data(), s.out.step(),
                                                s.size, threshold, s.firstField, s.keptField, s.copyKept, combCheck),
            zynStatusOk);
        // The missing row is woven in from the frame just before the kept one: 0 before 1, or 1
        // before 2. Stepping back from the reference works because a vector's elements are
        // contiguous.
        const Frame &kept = s.frames[s.keptField == s.firstField ? 1 : 2], &weave = (&kept)[-1];
        ASSERT_TRUE(s.rebuilds(kept,
                               [&](int x, int y) {
                                   const int p = weave(x, y), a = kept(x, y - 1), b = kept(x, y + 1);
                                   bool still = std::abs(kept(x, y) - p) < threshold;
                                   for (const int row : {y - 1, y + 1})
                                       for (const auto& [i, j] : {std::pair{1, 0}, {1, 2}, {1, 3}, {0, 2}, {2, 3}})
                                           still &= std::abs(s.frames[i](x, row) - s.frames[j](x, row)) < threshold;
                                   if (still && !combCheck) return p;
                                   // A woven sample is dropped when both neighbours lie beyond the
                                   // same side of its margin. With p = 100, a = 90 and b = 92,
                                   // moving content has low = 94 and gives 91, but still content
                                   // has low = 70 and keeps 100. The cap of 235 narrows the upper
                                   // margin for bright samples.
                                   const int margin = still ? 30 : 6, low = std::max(p - margin, 0),
                                             high = std::min(p + margin, 235);
                                   return (low > a && low > b) || (high < a && high < b) ? mean2(a, b) : p;
                               }))
            << "trial " << trial;
    }
}

struct Ramp {
    std::array<int32_t, 2> thresholds;
    std::array<double, 2> weights;
    std::vector<std::pair<int, int>> points;  // an index and its weight
};

const Ramp kRamps[] = {
    {{50, 10}, {1, 0}, {{0, 0}, {10, 0}, {11, 2}, {53, 254}, {54, 256}, {255, 256}}},
    {{0, 0}, {0, 1}, {{0, 256}, {255, 256}}},
    {{9, 9}, {0.5, 0.5}, {{8, 0}, {9, 256}}},
    {{256, 256}, {0, 1}, {{0, 0}, {255, 0}}},
    {{INT32_MIN, INT32_MIN}, {0, 1}, {{0, 256}}},
    {{3, 90}, {0.25, 0.25}, {{0, 64}, {255, 64}}},
    {{0, 255}, {0.5, 1}, {{0, 128}, {127, 255}, {128, 256}}},
    {{0, 10}, {2, 3}, {{0, 256}, {255, 256}}},
    {{300, 310}, {0, 1}, {{0, 0}, {255, 0}}},
    // Steep: anchored anew, unless that would divide by zero or make the line level or fall.
    {{200, 201}, {0, 1}, {{199, 0}, {200, 89}, {201, 252}, {202, 256}}},
    {{0, 2}, {-130, -127}, {{86, 0}, {87, 128}, {88, 256}}},
    {{-1, 0}, {-210, -200}, {{20, 0}, {21, 256}}},
    {{0, 1}, {-200, -199}, {{0, 0}, {200, 0}, {201, 256}}},
    {{0, 1}, {40000, -40000}, {{0, 0}, {1, 256}, {255, 256}}},
    {{INT32_MIN, INT32_MAX}, {-1e300, 1e300}, {{0, 0}, {255, 0}}},
    {{INT32_MAX - 1, INT32_MAX}, {-40000, 40000}, {{0, 0}, {255, 0}}},
};

TEST(Deinterlace, BlendFollowsItsRamp) {
    const Allocator allocator;
    Random random;
    // A copy, since the init call sorts and clamps the thresholds and weights in place.
    for (Ramp ramp : kRamps) {
        SCOPED_TRACE(testing::PrintToString(ramp.thresholds));
        ZynDeinterlaceBlendState* state = nullptr;
        ASSERT_EQ(zyniDeinterlaceBlendInitAlloc_8u_C1({3, 3}, ramp.thresholds.data(), ramp.weights.data(), &state), 0);
        for (const auto& [index, weight] : ramp.points) EXPECT_EQ(state->pWeight[index], weight) << "index " << index;

        for (int trial = 0; trial < 60; ++trial) {
            const Sequence s(random, {std::max(random.pick(kWidths), 3), random.between(3, 8)}, 3);
            ASSERT_EQ(zyniDeinterlaceBlend_8u_C1(s.pointers.data(), s.frames[0].step(), s.out.data(), s.out.step(),
                                                 s.size, s.firstField, s.keptField, s.copyKept, state),
                      zynStatusOk);
            const Frame& current = s.frames[1];
            ASSERT_TRUE(s.rebuilds(
                current,
                [&](int x, int y) {
                    const auto change = [&](int frame, int row) {
                        return std::abs(s.frames[frame](x, row) - current(x, row));
                    };
                    const auto keptChange = [&](int row) { return mean2(change(0, row), change(2, row)); };
                    // The larger of two changes: that of the missing row against one neighbouring
                    // frame, and the average change of the kept rows above and below against both
                    // frames. Neither exceeds 255, so the index stays in the first half of the
                    // table.
                    const int index = std::max(change(s.keptField == s.firstField ? 0 : 2, y),
                                               mean2(keptChange(y - 1), keptChange(y + 1)));
                    // In the edge columns edgeDirected would read outside, so the kept row above
                    // is repeated when even rows are kept, and the one below when odd rows are.
                    const int spatial = x == 0 || x == s.size.width - 1 ? current(x, s.keptField ? y + 1 : y - 1)
                                                                        : edgeDirected(current, x, y - 1, y + 1);
                    // The first 256 entries weight the spatial value, and those from 256 on weight
                    // the median.
                    return (spatial * state->pWeight[index] +
                            verticalMedian(current, x, y) * state->pWeight[256 + index]) >>
                           8;
                }))
                << "trial " << trial;
        }
        EXPECT_EQ(zyniDeinterlaceBlendFree_8u_C1(state), zynStatusOk);
    }
}

TEST(Deinterlace, BlendSortsAndClampsItsArguments) {
    using Weights = std::array<double, 2>;
    // Each pair is sorted and limited to the range of a 16-bit integer, infinity included.
    const std::pair<Weights, Weights> cases[] = {{{1, 0}, {0, 1}},
                                                 {{40000, -40000}, {-32768, 32767}},
                                                 {{50000, INFINITY}, {32767, 32767}},
                                                 {{-50000, -40000}, {-32768, -32768}}};
    for (auto [weights, expected] : cases) {
        std::array thresholds = {50, 10};
        ZynDeinterlaceBlendState* state = nullptr;
        ASSERT_EQ(zyniDeinterlaceBlendInitAlloc_8u_C1({3, 3}, thresholds.data(), weights.data(), &state), zynStatusOk);
        EXPECT_EQ(thresholds, (std::array{10, 50}));
        EXPECT_EQ(weights, expected);
        if (expected[1] == 1) {
            // The line is 6 * index - 64 between the bounds: 11 gives 2 and 53 gives 254, while 10
            // would give -4 and 54 would give 260, both outside 0 to 256.
            EXPECT_EQ(std::tie(state->slope, state->intercept, state->upperBound, state->lowerBound),
                      std::tuple(6, -64, 53, 11));
        }
        zyniDeinterlaceBlendFree_8u_C1(state);
    }
}

}  // namespace
}  // namespace zyn::test
