/*
 * Compares the deblocking filters with a scalar model of the standard's equations. The filter
 * tables describe each export by its geometry, its rule for choosing the strong filter and an
 * adapter that unpacks a common argument record. randomCall sizes planes and buffers from that
 * description, model filters a copy of the plane line by line, and the export then works in place
 * on the original. Further tests pass 32-bit thresholds directly and check short lines with known
 * results.
 */
#include <array>
#include <functional>

#include "tests/support/support.h"

namespace zyn::test {
namespace {

// The arguments of any of the filters.
template <class Sample>
struct Call {
    Plane<Sample> plane;
    // Alpha and beta have one entry for edge 0 and, if there are inner edges, a second that those
    // share. tc0 has four entries per edge.
    Buffer<Sample> alpha, beta, tc0;
    Buffer<uint8_t> strengths;
    int bitDepth;
};

enum Component { luma, chroma, interleaved };
enum Direction { vertical, horizontal };

// Whether a segment takes the strong filter, given the four strengths of its edge.
using Rule = bool (*)(const uint8_t* strengths, int edge, int segment);
bool own(const uint8_t* bS, int, int segment) { return bS[segment] == 4; }
// The segments pair up as 0 with 1 and 2 with 3. With strengths 4, 4, 4, 3 the first pair is
// strong, while segment 2 falls back to the normal filter despite its 4.
bool outerHalf(const uint8_t* bS, int edge, int segment) { return !edge && bS[segment] == 4 && bS[segment ^ 1] == 4; }
bool outerWhole(const uint8_t* bS, int edge, int) { return !edge && std::count(bS, bS + 4, 4) == 4; }
bool outerFirst(const uint8_t* bS, int edge, int) { return !edge && bS[0] == 4; }
// The first strength decides for the whole edge: 4, 0, 0, 0 filters all four segments strongly,
// even those with strength 0.
bool anyFirst(const uint8_t* bS, int, int) { return bS[0] == 4; }

template <class Sample>
struct Filter {
    const char* name;
    std::function<ZynStatus(const Call<Sample>&)> run;
    Component component;
    Direction direction;
    // The length counts lines along the edge. An interleaved filter handles two samples per line,
    // one for each channel.
    int edges, length;
    int lastRead;  // the last column or row of the area, counted across the edges
    Rule isStrong;

    int channels() const { return component == interleaved ? 2 : 1; }
    // With two edges, the second one takes its strengths from index 8, as if every other edge of
    // four were used. Entries 4 to 7 are then skipped.
    int strengthsOf(int edge) const { return (edges == 2 ? 8 : 4) * edge; }

    ZynRect area(bool withOuterSamples) const {
        // Counted in samples of one channel. For a vertical luma edge with lastRead 15, the outer
        // samples make it -4 to 15, a count of 20. Interleaved chroma doubles the horizontal
        // extent in either direction.
        const int first = !withOuterSamples ? 0 : component == luma ? -4 : -2, count = lastRead + 1 - first;
        if (direction == vertical) return {first * channels(), 0, count * channels(), length};
        return {0, first, length * channels(), count};
    }
};

auto viaPointers(decltype(zyniFilterDeblockingLuma_VerEdge_H264_8u_C1IR)* function) {
    return [=](const Call<uint8_t>& c) {
        return function(c.plane.data(), c.plane.step(), c.alpha.data(), c.beta.data(), c.tc0.data(),
                        c.strengths.data());
    };
}

auto viaValues(decltype(zyniFilterDeblockingLuma_VerEdge_MBAFF_H264_8u_C1IR)* function) {
    // Alpha and beta go by value, and one of each is enough because these filters have a single
    // edge.
    return [=](const Call<uint8_t>& c) {
        return function(c.plane.data(), c.plane.step(), c.alpha[0], c.beta[0], c.tc0.data(), c.strengths.data());
    };
}

template <class Params>
auto viaRecord(ZynStatus (*function)(const Params*)) {
    return [=](const auto& c) {
        Params params{};
        params.pSrcDst = c.plane.data();
        params.srcDstStep = c.plane.stepInSamples();
        params.pAlpha = c.alpha.data();
        params.pBeta = c.beta.data();
        params.pThresholds = c.tc0.data();
        params.pBS = c.strengths.data();
        // The 8-bit record has no bitDepth field, so the assignment is compiled only for records
        // that have one.
        if constexpr (requires { params.bitDepth; }) params.bitDepth = c.bitDepth;
        return function(&params);
    };
}

// A lastRead of 14 keeps row 15 out of the plane: the normal filter at edge 12 reads three
// samples, rows 12 to 14.
const Filter<uint8_t> kFilters8u[] = {
    {"luma ver", viaPointers(zyniFilterDeblockingLuma_VerEdge_H264_8u_C1IR), luma, vertical, 4, 16, 15, outerHalf},
    {"luma hor", viaPointers(zyniFilterDeblockingLuma_HorEdge_H264_8u_C1IR), luma, horizontal, 4, 16, 14, outerWhole},
    {"luma MBAFF", viaValues(zyniFilterDeblockingLuma_VerEdge_MBAFF_H264_8u_C1IR), luma, vertical, 1, 8, 3, own},
    {"4:2:0 ver", viaPointers(zyniFilterDeblockingChroma_VerEdge_H264_8u_C1IR), chroma, vertical, 2, 8, 5, outerWhole},
    {"4:2:0 hor", viaPointers(zyniFilterDeblockingChroma_HorEdge_H264_8u_C1IR), chroma, horizontal, 2, 8, 5,
     outerWhole},
    {"C2 ver", viaPointers(zyniFilterDeblockingChroma_VerEdge_H264_8u_C2IR), interleaved, vertical, 2, 8, 5,
     outerWhole},
    {"C2 hor", viaPointers(zyniFilterDeblockingChroma_HorEdge_H264_8u_C2IR), interleaved, horizontal, 2, 8, 5,
     outerHalf},
    {"4:2:0 MBAFF", viaValues(zyniFilterDeblockingChroma_VerEdge_MBAFF_H264_8u_C1IR), chroma, vertical, 1, 4, 1, own},
    {"4:2:2 ver", viaRecord(zyniFilterDeblockingChroma422VerEdge_H264_8u_C1IR), chroma, vertical, 2, 16, 5, own},
    {"4:2:2 hor", viaRecord(zyniFilterDeblockingChroma422HorEdge_H264_8u_C1IR), chroma, horizontal, 4, 8, 13, anyFirst},
};

const Filter<uint16_t> kFilters16u[] = {
    {"luma ver", viaRecord(zyniFilterDeblockingLumaVerEdge_H264_16u_C1IR), luma, vertical, 4, 16, 15, own},
    {"luma hor", viaRecord(zyniFilterDeblockingLumaHorEdge_H264_16u_C1IR), luma, horizontal, 4, 16, 15, own},
    {"luma MBAFF", viaRecord(zyniFilterDeblockingLumaVerEdgeMBAFF_H264_16u_C1IR), luma, vertical, 1, 8, 3, own},
    {"4:2:0 ver", viaRecord(zyniFilterDeblockingChromaVerEdge_H264_16u_C1IR), chroma, vertical, 2, 8, 5, own},
    {"4:2:0 hor", viaRecord(zyniFilterDeblockingChromaHorEdge_H264_16u_C1IR), chroma, horizontal, 2, 8, 5, outerFirst},
    {"4:2:0 MBAFF", viaRecord(zyniFilterDeblockingChromaVerEdgeMBAFF_H264_16u_C1IR), chroma, vertical, 1, 4, 1, own},
    {"4:2:2 ver", viaRecord(zyniFilterDeblockingChroma422VerEdge_H264_16u_C1IR), chroma, vertical, 2, 16, 5, own},
    {"4:2:2 hor", viaRecord(zyniFilterDeblockingChroma422HorEdge_H264_16u_C1IR), chroma, horizontal, 4, 8, 13,
     anyFirst},
};

// These refer to rows by position, so inserting or moving a row in the tables above means
// adjusting the indices.
const auto& kLumaMbaff = kFilters8u[2];
const auto& kChromaMbaff = kFilters8u[7];
const auto& kChromaMbaff16u = kFilters16u[5];

struct LineParameters {
    bool isLuma, strong;
    int alpha, beta, tc0, highest;
};

// ITU-T H.264, 8.7.2.3 and 8.7.2.4. at(i) is qi, and at(-1 - i) is pi.
template <class Sample, class At>
void modelLine(At at, const LineParameters& line) {
    std::array<int, 4> p{}, q{};
    // Reads no more than the chosen filter needs, since further samples may lie outside the plane.
    // The copies also let both sides be computed from unfiltered samples. Entries left at 0 do no
    // harm, because smooth is false for chroma.
    for (int i = 0; i < (!line.isLuma ? 2 : line.strong ? 4 : 3); ++i) p[i] = at(-1 - i), q[i] = at(i);
    if (abs(p[0] - q[0]) >= line.alpha || abs(p[1] - p[0]) >= line.beta || abs(q[1] - q[0]) >= line.beta) return;

    const auto smooth = [&](const auto& side) { return line.isLuma && abs(side[2] - side[0]) < line.beta; };
    // Luma adds 1 for each smooth side, chroma adds a fixed 1. The cast wraps in the sample type:
    // a chroma tc0 of 255 in bytes gives 0, and delta is then 0.
    const int tc = Sample(line.tc0 + (line.isLuma ? smooth(p) + smooth(q) : 1));
    const int delta = std::clamp((4 * (q[0] - p[0]) + p[1] - q[1] + 4) >> 3, -tc, tc);
    for (const bool pSide : {true, false}) {
        const auto &a = pSide ? p : q, &b = pSide ? q : p;
        const auto set = [&](int i, int value) { at(pSide ? -1 - i : i) = Sample(value); };
        // Each side chooses its own variant. In the strong case a smooth side changes three
        // samples if the step is small enough: alpha 20 allows differences below (20 >> 2) + 2 =
        // 7. Otherwise only the sample next to the edge changes.
        if (!line.strong) {
            set(0, std::clamp(a[0] + (pSide ? delta : -delta), 0, line.highest));
            // The second sample is limited by tc0 itself, not by the larger tc.
            const int change = (a[2] + ((a[0] + b[0] + 1) >> 1) - 2 * a[1]) >> 1;
            if (smooth(a)) set(1, a[1] + std::clamp(change, -line.tc0, line.tc0));
        } else if (smooth(a) && abs(p[0] - q[0]) < (line.alpha >> 2) + 2) {
            set(0, (a[2] + 2 * a[1] + 2 * a[0] + 2 * b[0] + b[1] + 4) >> 3);
            set(1, (a[2] + a[1] + a[0] + b[0] + 2) >> 2);
            set(2, (2 * a[3] + 3 * a[2] + a[1] + a[0] + b[0] + 4) >> 3);
        } else {
            set(0, (2 * a[1] + a[0] + b[1] + 2) >> 2);
        }
    }
}

template <class Sample>
Plane<Sample> model(const Filter<Sample>& filter, const Call<Sample>& call, std::array<int, 2> alpha,
                    std::array<int, 2> beta) {
    Plane<Sample> plane = call.plane;
    const int channels = filter.channels();
    // The edges must go in ascending order on the same plane, because each one reads samples that
    // the edge before it may have changed.
    for (int edge = 0; edge < filter.edges; ++edge) {
        const uint8_t* strengths = &call.strengths[filter.strengthsOf(edge)];
        for (int i = 0; i < filter.length * channels; ++i) {
            const int line = i / channels, channel = i % channels, segment = 4 * line / filter.length;
            const bool strong = filter.isStrong(strengths, edge, segment);
            if (!strong && strengths[segment] == 0) continue;
            const auto at = [&](int offset) -> Sample& {
                // For interleaved samples at a vertical edge 1, offset -1 of channel 1 is column 3
                // * 2 + 1 = 7.
                const int across = 4 * edge + offset;
                return filter.direction == vertical ? plane(across * channels + channel, line) : plane(i, across);
            };
            // tc0 is packed by edge, unlike the strengths: segment 2 of the second of two edges
            // uses tc0[6] but strengths[10].
            modelLine<Sample>(at, {filter.component == luma, strong, alpha[edge != 0], beta[edge != 0],
                                   call.tc0[4 * edge + segment], (1 << call.bitDepth) - 1});
        }
    }
    return plane;
}

// Buffers of exactly the documented sizes, and values from the standard's ranges up to the limits of their types.
template <class Sample>
Call<Sample> randomCall(Random& random, const Filter<Sample>& filter) {
    constexpr int kTypeLimit = std::numeric_limits<Sample>::max();
    const int bitDepth = sizeof(Sample) == 1 ? 8 : random.pick({8, 9, 10, 12, 14, 15, 16, 16});
    // The usual limit grows with the depth, so 80 becomes 320 at 10 bits. It is listed twice to be
    // drawn more often than the tiny values and those near the type's limit.
    const auto thresholds = [&](int count, int usualLimit) {
        Buffer<Sample> values(count);
        for (int i = 0; i < count; ++i)
            values[i] = Sample(random.pick({random.between(0, usualLimit << (bitDepth - 8)), random.between(0, 3),
                                            random.between(0, usualLimit << (bitDepth - 8)),
                                            random.between(0, kTypeLimit), kTypeLimit - random.between(0, 2)}));
        return values;
    };

    Buffer<uint8_t> strengths(filter.strengthsOf(filter.edges - 1) + 4);
    for (int first = 0; first < strengths.size(); first += 4) {
        // Mostly uniform groups are needed, as independent draws would seldom give the four 4s
        // that some rules ask for. An exceptions value of 1 makes the whole group random.
        const int usual = random.pick({0, 0, 1, 3, 4, 4}), exceptions = random.pick({1, 3, 100});
        for (int i = 0; i < 4; ++i)
            strengths[first + i] = uint8_t(random.oneIn(exceptions) ? random.between(0, 4) : usual);
    }

    // An idle edge 0 lies at the picture's border. Now and then the samples exceed their bit depth.
    const ZynRect area = filter.area(std::count(&strengths[0], &strengths[4], 0) < 4);
    const int highest = random.oneIn(10) ? kTypeLimit : (1 << bitDepth) - 1;
    // Small spreads keep differences under the thresholds, so that lines do get filtered. Placing
    // the range at 0 or at the top exercises the clipping: with highest 255 and spread 3, the top
    // range is 252 to 255.
    const int spread = random.pick({3, 20, highest, highest});
    const int lowest = random.pick({0, highest - spread, random.between(0, highest - spread)});
    const int classes = std::min(filter.edges, 2);
    return {randomPlane<Sample>(random, area, random.pick(kLayouts), random.pick(kShapes), lowest, lowest + spread),
            thresholds(classes, 80),
            thresholds(classes, 18),
            thresholds(4 * filter.edges, 25),
            std::move(strengths),
            bitDepth};
}

template <class Sample>
void expectModel(const Filter<Sample>& filter) {
    Random random;
    for (int trial = 0; trial < 600; ++trial) {
        const Call<Sample> call = randomCall(random, filter);
        // With a single entry, last is 0 and the same value stands for both edge classes.
        const int last = call.alpha.size() - 1;
        // The model must run first, because the export overwrites call.plane.
        const Plane<Sample> expected =
            model(filter, call, {call.alpha[0], call.alpha[last]}, {call.beta[0], call.beta[last]});
        ASSERT_EQ(filter.run(call), zynStatusOk) << filter.name;
        ASSERT_TRUE(matches(call.plane, expected)) << filter.name << ", trial " << trial;
    }
}

TEST(H264Deblock, Filters8uFollowTheModel) {
    for (const auto& filter : kFilters8u) expectModel(filter);
}

TEST(H264Deblock, Filters16uFollowTheModel) {
    for (const auto& filter : kFilters16u) expectModel(filter);
}

TEST(H264Deblock, MbaffThresholdsCountWithAll32Bits) {
    Random random;
    for (const auto& [filter, function] :
         {std::pair{kLumaMbaff, &zyniFilterDeblockingLuma_VerEdge_MBAFF_H264_8u_C1IR},
          std::pair{kChromaMbaff, &zyniFilterDeblockingChroma_VerEdge_MBAFF_H264_8u_C1IR}}) {
        for (int trial = 0; trial < 300; ++trial) {
            const Call<uint8_t> call = randomCall(random, filter);
            // Cut to 8 or 16 bits, many of these would become small or 0. The values 1012 and 1016
            // straddle a limit: (alpha >> 2) + 2 is 255 for the first, which a difference of 255
            // still fails, and 256 for the second, which every byte difference passes.
            const uint32_t alpha = random.pick({256u, 700u, 1012u, 1016u, 0x80000000u, 0xFFFFFFFFu});
            const uint32_t beta = random.pick({255u, 256u, 0x10000u, 0xFFFFFFFFu});
            // Beyond 2000 and 256 the thresholds no longer affect bytes, so the model gets capped
            // values that fit an int. The minimum is taken unsigned, as 0x80000000 would turn
            // negative.
            const Plane<uint8_t> expected =
                model(filter, call, {int(std::min(alpha, 2000u))}, {int(std::min(beta, 256u))});
            function(call.plane.data(), call.plane.step(), alpha, beta, call.tc0.data(), call.strengths.data());
            ASSERT_TRUE(matches(call.plane, expected)) << filter.name << ", trial " << trial;
        }
    }
}

// Filters an MBAFF edge whose rows are all `line`, and returns the first.
template <class Sample>
std::vector<Sample> filteredLine(const Filter<Sample>& filter, const std::vector<Sample>& line, Sample alpha,
                                 Sample beta, Sample tc0, uint8_t strength, int bitDepth = 8) {
    const Call<Sample> call = {
        filter.area(true),           std::vector<Sample>(1, alpha),     std::vector<Sample>(1, beta),
        std::vector<Sample>(4, tc0), std::vector<uint8_t>(4, strength), bitDepth};
    const int left = call.plane.area().x;
    call.plane.forEach([&](int x, int y) { call.plane(x, y) = line[x - left]; });
    EXPECT_EQ(filter.run(call), zynStatusOk);
    // The area starts at -4 for luma and -2 for chroma, so this range is the first row across the
    // edge, 8 or 4 samples long.
    return {call.plane.data(left), call.plane.data(-left)};
}

TEST(H264Deblock, KnownLines) {
    using Bytes = std::vector<uint8_t>;
    const Bytes step = {100, 100, 100, 100, 104, 104, 104, 104}, shortStep = {100, 100, 104, 104};
    // Strong luma: the sample before the edge is (100 + 200 + 200 + 208 + 104 + 4) >> 3 = 102.
    EXPECT_EQ(filteredLine<uint8_t>(kLumaMbaff, step, 20, 5, 1, 4), (Bytes{100, 101, 101, 102, 103, 103, 104, 104}));
    // Normal luma: both sides are smooth, so tc is 3. Delta is (16 - 4 + 4) >> 3 = 2 and moves
    // both inner samples to 102, while their neighbours move by 1.
    EXPECT_EQ(filteredLine<uint8_t>(kLumaMbaff, step, 20, 5, 1, 3), (Bytes{100, 100, 101, 102, 102, 103, 104, 104}));
    EXPECT_EQ(filteredLine<uint8_t>(kChromaMbaff, shortStep, 20, 5, 1, 4), (Bytes{100, 101, 103, 104}));
    EXPECT_EQ(filteredLine<uint8_t>(kChromaMbaff, shortStep, 20, 5, 1, 2), (Bytes{100, 102, 102, 104}));
    // Delta is (4 + 16 + 4) >> 3 = 3. It would lift 1022 to 1025, which is clipped to 1023 at 10
    // bits, and it lowers 1023 to 1020.
    EXPECT_EQ(filteredLine<uint16_t>(kChromaMbaff16u, {1023, 1022, 1023, 1007}, 8, 20, 4, 2, 10),
              (std::vector<uint16_t>{1023, 1023, 1020, 1007}));
}

}  // namespace
}  // namespace zyn::test
