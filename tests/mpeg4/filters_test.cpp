/*
 * Checks the H.261, H.263 and MPEG-4 loop and post filters sample by sample against models in
 * plain integer arithmetic. The edge filters share one driver: it puts a step into a random
 * picture, runs a model over each line across the edge in a copy, runs the filter over the picture
 * itself and compares the two. A model gets its line from one side of the edge to the other, so
 * the edge is in the middle of the line. The 8x8 smoothing filters and the deringing thresholds
 * are compared directly.
 */
#include "tests/mpeg4/picture_model.h"

namespace zyn::test {
namespace {

using Line = std::vector<int>;

// Filters an edge of `length` samples that has `reach` samples on each side, and each line across it with the model.
template <class Filter, class Model>
testing::AssertionResult filtersLikeModel(Random& random, bool vertical, int length, int reach, Filter filter,
                                          Model model) {
    // The edge lies between the coordinates -1 and 0, and the picture ends `reach` samples away
    // from it on both sides, just as far as the model reads.
    const Picture plane =
        randomPicture(random, vertical ? ZynRect{-reach, 0, 2 * reach, length} : ZynRect{0, -reach, length, 2 * reach});
    // A step at the edge, of a size that the filters take for blocking.
    const int step = random.between(-40, 40) / random.pick({1, 4});
    // Only one of the coordinates can be negative in a given picture, so the step moves the side
    // before the edge and leaves the other side alone.
    plane.forEach(
        [&](int x, int y) { plane(x, y) = uint8_t(std::clamp(plane(x, y) + (x < 0 || y < 0) * step, 0, 255)); });
    // Taken before the filter runs, because the filter overwrites its input.
    const Picture expected = plane;
    for (int along = 0; along < length; ++along) {
        // Sample k of a line, counted from the far end of the side before the edge; k == reach is
        // the first sample past the edge.
        const auto at = [&](int k) -> uint8_t& {
            return vertical ? expected(k - reach, along) : expected(along, k - reach);
        };
        // The line is read in full before any of it is written back, so the model sees unfiltered
        // samples only. Models may return values outside 0..255, which are clamped on the way
        // back.
        Line line(2 * reach);
        for (int k = 0; k < 2 * reach; ++k) line[k] = at(k);
        line = model(line);
        for (int k = 0; k < 2 * reach; ++k) at(k) = uint8_t(std::clamp(line[k], 0, 255));
    }
    EXPECT_EQ(filter(plane.data(), plane.step()), zynStatusOk);
    return matches(plane, expected) << (vertical ? ", vertical edge" : ", horizontal edge");
}

TEST(LoopFilters, H261AlsoInPlace) {
    Random random;
    for (int trial = 0; trial < 40; ++trial) {
        // Odd trials filter `to` in place, starting from the samples of `from`; the model then
        // still has the unfiltered samples to read.
        const Picture from = randomPicture(random, 8, 8), to = trial % 2 ? Picture(from) : randomPicture(random, 8, 8);
        const Picture& source = trial % 2 ? to : from;
        ASSERT_EQ(zyniFilter8x8_H261_8u_C1R(source.data(), source.step(), to.data(), to.step()), zynStatusOk);
        ASSERT_TRUE(matches(to, [&](int x, int y) {
            // The weights 1 2 1 apply in both directions. In the first and last column dx is 0, so
            // the three taps fall on one sample and the row is not smoothed across; dy does the
            // same for the first and last row. The corners thus keep their value.
            const int dx = x % 7 != 0, dy = y % 7 != 0;
            const auto row = [&](int at) { return from(x - dx, at) + 2 * from(x, at) + from(x + dx, at); };
            return (row(y - dy) + 2 * row(y) + row(y + dy) + 8) >> 4;
        }));
    }
}

// The correction d1 grows with d up to the strength, then falls back to 0 at twice the strength,
// so that strong steps count as real edges: with strength 4, d = 6 gives 2 and d = 8 gives 0. The
// outer samples move by at most half of d1. For 100 100 120 120 and strength 8, d = 60 / 8 = 7, d1
// = 7 and d2 = -5 limited to -3, which gives 103 107 113 117.
Line deblockH263(const Line& s, int strength) {
    const int d = (s[0] - 4 * s[1] + 4 * s[2] - s[3]) / 8;
    const int d1 = signOf(d) * std::max(0, std::abs(d) - std::max(0, 2 * (std::abs(d) - strength)));
    const int d2 = std::clamp((s[0] - s[3]) / 4, -std::abs(d1 / 2), std::abs(d1 / 2));
    return {s[0] - d2, s[1] + d1, s[2] - d1, s[3] + d2};
}

TEST(LoopFilters, H263Edges) {
    // The first QP of each strength from 1 on.
    constexpr int kFirstQps[] = {1, 3, 5, 7, 10, 12, 14, 17, 20, 23, 26, 29};
    Random random;
    // 31 and 2 have no common factor, so every QP meets both directions, 12 times each.
    for (int trial = 0; trial < 31 * 2 * 12; ++trial) {
        const bool vertical = trial % 2;
        // The strength is the number of first QPs that are not above qp: QP 8 has 1, 3, 5 and 7
        // below it and gets strength 4.
        const int qp = 1 + trial % 31, strength = int(std::ranges::upper_bound(kFirstQps, qp) - kFirstQps);
        const auto limited =
            vertical ? zyniFilterDeblocking8x8VerEdge_H263_8u_C1IR : zyniFilterDeblocking8x8HorEdge_H263_8u_C1IR;
        const auto unlimited =
            vertical ? zyniFilterDeblocking16x16VerEdge_H263_8u_C1IR : zyniFilterDeblocking16x16HorEdge_H263_8u_C1IR;
        const auto boundary =
            vertical ? zyniFilterBlockBoundaryVerEdge_H263_8u_C1IR : zyniFilterBlockBoundaryHorEdge_H263_8u_C1IR;
        ASSERT_TRUE(filtersLikeModel(
            random, vertical, 8, 2, [&](uint8_t* edge, int step) { return limited(edge, step, qp); },
            [&](const Line& s) { return deblockH263(s, strength); }))
            << "QP " << qp;
        // |d| is at most 5 * 255 / 8 = 159, so a strength of 1000 never limits the correction.
        ASSERT_TRUE(
            filtersLikeModel(random, vertical, 16, 2, unlimited, [](const Line& s) { return deblockH263(s, 1000); }));
        ASSERT_TRUE(filtersLikeModel(random, vertical, 16, 1, boundary, [](const Line& s) {
            return Line{(3 * s[0] + s[1] + 2) / 4, (s[0] + 3 * s[1] + 2) / 4};
        }));
    }
}

// Works on ten samples with the edge between s[4] and s[5]. Enough nearly equal neighbours select
// the smoothing of s[1] to s[8]; otherwise only the two samples at the edge may change.
Line deblockMpeg4(const Line& s, int qp, int thr1, int thr2) {
    Line result = s;
    int equalPairs = 0;
    for (int k = 0; k < 9; ++k) equalPairs += std::abs(s[k] - s[k + 1]) <= thr1;
    if (equalPairs >= thr2) {
        const auto [lowest, highest] = std::minmax_element(&s[1], &s[9]);
        if (*highest - *lowest >= 2 * qp) return s;
        // The outermost sample pads the line only if it is within qp of its neighbour; otherwise
        // the neighbour itself does, so that a real edge further out does not leak in.
        const int before = s[std::abs(s[1] - s[0]) < qp ? 0 : 1], after = s[std::abs(s[9] - s[8]) < qp ? 9 : 8];
        for (int n = 1; n <= 8; ++n) {
            // m runs from n - 4 to n + 4 with the heaviest tap on n. The taps add up to 16, and
            // the 8 rounds.
            int sum = 8, m = n - 4;
            for (const int tap : {1, 1, 2, 2, 4, 2, 2, 1, 1}) sum += tap * (m < 1 ? before : m > 8 ? after : s[m]), ++m;
            result[n] = sum >> 4;
        }
        return result;
    }
    const auto a = [&](int k) {
        return int(roundedQuotient(2 * s[k] - 5 * s[k + 1] + 5 * s[k + 2] - 2 * s[k + 3], 8));
    };
    if (std::abs(a(3)) >= qp) return s;
    // Brings the activity across the edge down to the smallest of the three, keeping its sign. The
    // change goes from 0 to half the step at most, so the two samples cannot cross. For five
    // samples of 10 and five of 20, a(3) = 4 and a(1) = a(5) = 0, so d = -20 / 8 rounds to -3 and
    // the edge becomes 13, 17.
    const int wanted = signOf(a(3)) * std::min({std::abs(a(1)), std::abs(a(3)), std::abs(a(5))}),
              half = (s[4] - s[5]) / 2;
    const int d = std::clamp(int(roundedQuotient(5 * (wanted - a(3)), 8)), std::min(half, 0), std::max(half, 0));
    result[4] -= d;
    result[5] += d;
    return result;
}

TEST(PostFilters, DeblockingInBothModes) {
    Random random;
    for (int trial = 0; trial < 1500; ++trial) {
        const bool vertical = trial % 2;
        // Negative values of thr1 count no pair as equal and values from 255 on count all nine;
        // thr2 up to 0 forces the smoothing mode, and 10 or more rules it out.
        const int qp = random.between(1, 31), thr1 = random.pick({2, 2, 1, 0, -1, 255, 65536, INT32_MIN, INT32_MAX});
        const int thr2 = random.pick({6, 6, 6, 1, 0, 9, 10, 65536, INT32_MIN});
        const auto filter =
            vertical ? zyniFilterDeblocking8x8VerEdge_MPEG4_8u_C1IR : zyniFilterDeblocking8x8HorEdge_MPEG4_8u_C1IR;
        ASSERT_TRUE(filtersLikeModel(
            random, vertical, 8, 5, [&](uint8_t* edge, int step) { return filter(edge, step, qp, thr1, thr2); },
            [&](const Line& s) { return deblockMpeg4(s, qp, thr1, thr2); }))
            << "trial " << trial;
    }
}

TEST(PostFilters, DeringingThresholds) {
    // Block i holds 10 i + 1 as its lowest sample; the chroma blocks have the ranges 3 and 204.
    const struct {
        int ranges[4];
        // A threshold is the rounded-up middle of a block's range, as in (1 + 16 + 1) / 2 = 9. If
        // no luma range reaches 16, all luma thresholds are 0. If the largest reaches 64, blocks
        // with a range below 32 take the threshold of the block with the largest range, the first
        // one on a tie: 43 rather than 63 in the fourth case. Chroma thresholds ignore these
        // rules.
        std::vector<int32_t> thresholds;
    } cases[] = {{{15, 0, 15, 3}, {0, 0, 0, 0, 43, 153}},
                 {{15, 0, 16, 3}, {9, 11, 29, 33, 43, 153}},
                 {{63, 0, 16, 3}, {33, 11, 29, 33, 43, 153}},
                 {{31, 64, 32, 64}, {43, 43, 37, 63, 43, 153}},
                 {{70, 70, 20, 200}, {36, 46, 131, 131, 43, 153}}};
    Random random;
    for (int trial = 0; trial < 100; ++trial) {
        const auto& [ranges, expected] = cases[trial % std::size(cases)];
        const Picture luma = randomPicture(random, 16, 16), cb = randomPicture(random, 8, 8),
                      cr = randomPicture(random, 8, 8);
        for (int i = 0; i < 6; ++i) {
            const int lowest = 10 * i + 1, range = i < 4 ? ranges[i] : i == 4 ? 3 : 204;
            // The offset of 1 to 63 keeps the two positions apart, so both extremes occur in the
            // block.
            const int lowAt = random.between(0, 63), highAt = (lowAt + random.between(1, 63)) % 64;
            for (int k = 0; k < 64; ++k) {
                uint8_t& sample = i < 4 ? luma(i % 2 * 8 + k % 8, i / 2 * 8 + k / 8) : (i == 4 ? cb : cr)(k % 8, k / 8);
                sample = uint8_t(lowest + (k == lowAt ? 0 : k == highAt ? range : range / 2));
            }
        }
        const Buffer<int32_t> thresholds(6);
        ASSERT_EQ(zyniFilterDeringingThreshold_MPEG4_8u_P3R(luma.data(), luma.step(), cb.data(), cb.step(), cr.data(),
                                                            cr.step(), thresholds.data()),
                  zynStatusOk);
        ASSERT_EQ(thresholds.values(), expected);
    }
}

TEST(PostFilters, DeringingSmoothsUniformNeighbourhoods) {
    Random random;
    for (int trial = 0; trial < 310; ++trial) {
        // At QP 1 the change is limited to 1 / 2 = 0, so neighbours cannot matter and the source
        // gets no border; the model then reads the sample itself nine times.
        const int qp = 1 + trial % 31, ring = qp > 1;
        const Picture from = randomPicture(random, {-ring, -ring, 8 + 2 * ring, 8 + 2 * ring}),
                      to = randomPicture(random, 8, 8);
        const int threshold = random.oneIn(2) ? from(4, 4) : random.pick({INT32_MIN, 0, 255, 256, 65536 + 128});
        ASSERT_EQ(
            zyniFilterDeringingSmooth8x8_MPEG4_8u_C1R(from.data(), from.step(), to.data(), to.step(), qp, threshold),
            zynStatusOk);
        ASSERT_TRUE(matches(to,
                            [&](int x, int y) {
                                int sum = 8, marked = 0;
                                for (const int dy : {-1, 0, 1}) {
                                    for (const int dx : {-1, 0, 1}) {
                                        const int sample = from(x + ring * dx, y + ring * dy);
                                        sum += (dx ? 1 : 2) * (dy ? 1 : 2) * sample;
                                        marked += sample < threshold;
                                    }
                                }
                                // Smooths only if none or all nine of the samples are below the
                                // threshold, and moves a sample by at most qp / 2.
                                return marked % 9 ? from(x, y)
                                                  : std::clamp(sum >> 4, from(x, y) - qp / 2, from(x, y) + qp / 2);
                            }))
            << "trial " << trial;
    }
}

}  // namespace
}  // namespace zyn::test
