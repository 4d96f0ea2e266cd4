/*
 * Checks the four AVS deblocking filters against a model that works on one line of six samples
 * across an edge. The model first decides from the limits whether the line is filtered at all,
 * then applies a strong or a weak filter. Known lines pin down the arithmetic, while random planes
 * run through all combinations of strengths for luma and chroma and for both directions. The
 * filters work in place, so the model edits a copy made beforehand.
 */
#include "tests/support/support.h"

namespace zyn::test {
namespace {

using Line = std::array<int, 6>;  // p2 p1 p0 q0 q1 q2

struct Limits {
    int alpha, beta, threshold;
};

Line filterLine(const Line& line, bool luma, bool strong, Limits limits) {
    const auto [p2, p1, p0, q0, q1, q2] = line;
    const auto [alpha, beta, threshold] = limits;
    if (std::abs(p0 - q0) >= alpha || std::abs(p1 - p0) >= beta || std::abs(q1 - q0) >= beta) return line;
    // Strong filtering counts a side as smooth only if the step is also small against alpha. With
    // alpha 60 the bound is 15 + 2 = 17, so a step from 40 to 80 fails it and both sides take the
    // shorter formula, giving 50 and 70.
    const bool near = !strong || std::abs(p0 - q0) < (alpha >> 2) + 2;
    const bool ap = near && std::abs(p2 - p0) < beta, aq = near && std::abs(q2 - q0) < beta;
    Line out = line;
    if (strong) {
        out[2] = (ap ? p1 + 2 * p0 + q0 + 2 : 2 * p1 + p0 + q0 + 2) >> 2;
        out[3] = (aq ? q1 + 2 * q0 + p0 + 2 : 2 * q1 + q0 + p0 + 2) >> 2;
        if (luma && ap) out[1] = (2 * p1 + p0 + q0 + 2) >> 2;
        if (luma && aq) out[4] = (2 * q1 + q0 + p0 + 2) >> 2;
        return out;
    }
    // For 40, 40, 40, 80, 80, 80 the sum is 3 * 40 + 40 - 80 = 80, which gives 84 >> 3 = 10. A
    // threshold of 2 cuts that to 2, so the samples at the edge become 42 and 78.
    const auto delta = [&](int sum) { return std::clamp((sum + 4) >> 3, -threshold, threshold); };
    out[2] = std::clamp(p0 + delta(3 * (q0 - p0) + p1 - q1), 0, 255);
    out[3] = std::clamp(q0 - delta(3 * (q0 - p0) + p1 - q1), 0, 255);
    // The outer samples are computed from the inner ones just filtered, so these two lines must
    // come after the previous two. The smoothness tests still refer to the original values.
    if (luma && ap) out[1] = std::clamp(p1 + delta(3 * (out[2] - p1) + p2 - out[3]), 0, 255);
    if (luma && aq) out[4] = std::clamp(q1 - delta(3 * (q1 - out[3]) + out[2] - q2), 0, 255);
    return out;
}

const struct {
    ZynStatus (*filter)(const ZynDeblockEdgeParams*);
    bool luma, vertical;
} kFilters[] = {{zyniFilterDeblockingLuma_HorEdge_AVS_8u_C1IR, true, false},
                {zyniFilterDeblockingLuma_VerEdge_AVS_8u_C1IR, true, true},
                {zyniFilterDeblockingChroma_HorEdge_AVS_8u_C1IR, false, false},
                {zyniFilterDeblockingChroma_VerEdge_AVS_8u_C1IR, false, true}};

TEST(AvsDeblock, KnownLines) {
    const struct {
        Line before;
        Limits limits;
        uint8_t strengths[2];
        Line after;
    } cases[] = {{{40, 40, 40, 80, 80, 80}, {60, 10, 2}, {2, 2}, {40, 40, 50, 70, 80, 80}},
                 {{40, 40, 40, 80, 80, 80}, {60, 10, 2}, {2, 1}, {40, 38, 42, 78, 82, 80}},
                 {{40, 40, 40, 50, 50, 50}, {60, 10, 0}, {2, 2}, {40, 43, 43, 48, 48, 50}},
                 {{50, 50, 50, 66, 66, 66}, {40, 10, 10}, {1, 1}, {50, 50, 54, 62, 66, 66}},
                 {{0, 0, 2, 250, 250, 250}, {255, 5, 50}, {1, 0}, {0, 0, 52, 200, 255, 250}}};
    for (const auto& [before, limits, strengths, after] : cases) {
        const Plane<uint8_t> plane({0, -3, 16, 6});
        for (int i = 0; i < 6; ++i) plane(0, i - 3) = uint8_t(before[i]);
        // The second edge has zero limits and zero strengths and stays unfiltered, which is why
        // the plane can end three rows below the first.
        const uint8_t alpha[2] = {uint8_t(limits.alpha)}, beta[2] = {uint8_t(limits.beta)};
        const uint8_t thresholds[2] = {uint8_t(limits.threshold)}, all[4] = {strengths[0], strengths[1]};
        const ZynDeblockEdgeParams params{plane.data(), plane.step(), alpha, beta, thresholds, all};
        ASSERT_EQ(zyniFilterDeblockingLuma_HorEdge_AVS_8u_C1IR(&params), zynStatusOk);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(plane(0, i - 3), after[i]);
    }
}

// Every combination of strengths, on a plane that ends where the filtered edges stop reading.
TEST(AvsDeblock, MatchesModel) {
    Random random;
    for (const auto& [filter, luma, vertical] : kFilters) {
        for (int trial = 0; trial < 81 * 8; ++trial) {
            const int edges = luma ? 2 : 1, lines = 8 * edges;
            // Strengths of a vertical edge are two entries apart, so the single chroma edge uses
            // entries 0 and 2 and needs an array of three.
            Buffer<uint8_t> alpha(edges), beta(edges), thresholds(edges), strengths(luma ? 4 : 2 + vertical);
            // The trial number in base 3 supplies the strengths: trial 5 gives 2, 1, 0, 0. Four
            // digits make 81 combinations, each met eight times.
            for (int i = 0, digits = trial; i < strengths.size(); ++i, digits /= 3) strengths[i] = uint8_t(digits % 3);
            for (Buffer<uint8_t>* limit : {&alpha, &beta, &thresholds})
                limit->fill(random, Shape::noise, 0, random.pick({4, 12, 255, 255}));
            const auto strength = [&](int edge, int half) {
                return strengths[vertical ? edge + 2 * half : 2 * edge + half];
            };

            // Samples before the first edge exist only if that edge is filtered. Luma then spans
            // -3 to 10, which is 14 samples, since the second edge at 8 reads up to 10.
            const int start = strength(0, 0) || strength(0, 1) ? -3 : 0, across = 8 * edges - 5 - start;
            const ZynRect area = vertical ? ZynRect{start, 0, across, lines} : ZynRect{0, start, lines, across};
            const auto plane = randomPlane<uint8_t>(random, area, random.pick(kLayouts), random.pick(kShapes),
                                                    random.between(0, 2), 255);
            const Plane<uint8_t> expected = plane;
            for (int edge = 0; edge < edges; ++edge) {
                for (int along = 0; along < lines; ++along) {
                    if (strength(edge, 2 * along / lines) == 0) continue;
                    const auto sample = [&](int i) -> uint8_t& {
                        return vertical ? expected(8 * edge + i - 3, along) : expected(along, 8 * edge + i - 3);
                    };
                    // Strengths go up to 2, so a sum of 4 means that both halves of the edge have
                    // strength 2. With 2 and 1 even the first half gets the weak filter.
                    const Line line = filterLine({sample(0), sample(1), sample(2), sample(3), sample(4), sample(5)},
                                                 luma, strength(edge, 0) + strength(edge, 1) == 4,
                                                 {alpha[edge], beta[edge], thresholds[edge]});
                    for (int i = 0; i < 6; ++i) sample(i) = uint8_t(line[i]);
                }
            }
            const ZynDeblockEdgeParams params{plane.data(), plane.step(),      alpha.data(),
                                              beta.data(),  thresholds.data(), strengths.data()};
            ASSERT_EQ(filter(&params), zynStatusOk);
            ASSERT_TRUE(matches(plane, expected))
                << "luma " << luma << ", vertical " << vertical << ", trial " << trial;
        }
    }
}

}  // namespace
}  // namespace zyn::test
