/*
 * Compares the VC-1 deblocking filters with a plain model, on random pictures and on a few lines
 * worked out by hand. An Edge describes one library function and hides its direction and channel
 * count, so that filterLine can address the samples across an edge as P1 to P8, with the edge
 * between P4 and P5. Model and library both work in place, so the random test copies the picture
 * first, runs the model on the copy, and compares the two at the end.
 */
#include "tests/support/support.h"

namespace zyn::test {
namespace {

using Picture = Plane<uint8_t>;

struct Edge {
    bool vertical;
    int lines, channels;
    ZynStatus (*plane)(uint8_t*, int32_t, int32_t, uint32_t);
    ZynStatus (*pairs)(uint8_t*, int32_t, int32_t, uint32_t, uint32_t) = nullptr;

    bool isOn(uint32_t flags, int line) const { return !(flags >> (line / 4 + (lines == 8)) & 1); }

    // Sample P`index` of a line.
    uint8_t& sample(const Picture& picture, int channel, int line, int index) const {
        // An index of 1 to 8 becomes an offset of -4 to 3, so P5 sits at 0. In interleaved pairs,
        // P4 of channel 1 is at 2 * -1 + 1 = -1.
        return vertical ? picture(channels * (index - 5) + channel, line)
                        : picture(channels * line + channel, index - 5);
    }

    ZynRect area(int firstLine, int count) const {
        return vertical ? ZynRect{-4 * channels, firstLine, 8 * channels, count}
                        : ZynRect{channels * firstLine, -4, channels * count, 8};
    }

    ZynStatus filter(const Picture& picture, int quant, uint32_t flags, uint32_t vFlags) const {
        return pairs ? pairs(picture.data(), quant, picture.step(), flags, vFlags)
                     : plane(picture.data(), quant, picture.step(), flags);
    }
};

// The two-channel rows leave plane null and set pairs, which is what filter() chooses by. vFlags
// reaches only those functions.
const Edge kEdges[] = {{false, 16, 1, zyniFilterDeblockingLuma_HorEdge_VC1_8u_C1IR},
                       {true, 16, 1, zyniFilterDeblockingLuma_VerEdge_VC1_8u_C1IR},
                       {false, 8, 1, zyniFilterDeblockingChroma_HorEdge_VC1_8u_C1IR},
                       {true, 8, 1, zyniFilterDeblockingChroma_VerEdge_VC1_8u_C1IR},
                       {false, 8, 2, nullptr, zyniFilterDeblockingChroma_HorEdge_VC1_8u_C2IR},
                       {true, 8, 2, nullptr, zyniFilterDeblockingChroma_VerEdge_VC1_8u_C2IR}};

// Returns whether the line passes the tests.
bool filterLine(const Edge& edge, const Picture& picture, int channel, int line, int quant) {
    const auto p = [&](int index) -> uint8_t& { return edge.sample(picture, channel, line, index); };
    // a(3) measures the step across the edge from P3 to P6, a(1) and a(5) the activity on either
    // side. For 100, 100, 80, 80 around the edge, a(3) is (2 * 20 - 5 * 20 + 4) >> 3 = -7.
    const auto a = [&](int i) { return (2 * (p(i) - p(i + 3)) - 5 * (p(i + 1) - p(i + 2)) + 4) >> 3; };
    const int clip = (p(4) - p(5)) / 2, a0 = a(3), a3 = std::min(std::abs(a(1)), std::abs(a(5)));
    if (clip == 0 || std::abs(a0) >= quant || a3 >= std::abs(a0)) return false;
    // The correction must lie between 0 and clip, so one of the wrong sign becomes 0. With a0 =
    // -7, a3 = 0 and clip = 10 it is 5 * 7 / 8 = 4.
    const int d = std::clamp(5 * ((a0 < 0 ? -a3 : a3) - a0) / 8, std::min(clip, 0), std::max(clip, 0));
    p(4) = uint8_t(p(4) - d);
    p(5) = uint8_t(p(5) + d);
    // A line passes even when d is 0, and the caller then still filters the rest of its segment.
    return true;
}

TEST(Vc1Deblocking, MatchesTheModelAndLeavesDisabledSegmentsUntouched) {
    Random random;
    for (const Edge& edge : kEdges) {
        int changed = 0;
        for (int trial = 0; trial < 600; ++trial) {
            const uint32_t flags[] = {random.oneIn(3) ? 0 : random.bits(), random.oneIn(3) ? 0 : random.bits()};
            // Only the low 16 bits count, as a signed number: 0x10008 acts as 8, and 0x8000 as
            // -32768, which refuses every line. 400 is above any a0 that 8-bit samples can give.
            const int quant = random.pick({random.between(-1, 31), 31, 400, 0x10008, 0x8000});
            // The picture ends where the enabled segments do.
            const auto isOn = [&](int line) {
                return edge.isOn(flags[0], line) || edge.isOn(flags[edge.channels - 1], line);
            };
            int first = 0, end = edge.lines;
            while (first < end && !isOn(first)) ++first;
            while (first < end && !isOn(end - 1)) --end;
            const Picture picture =
                randomPlane<uint8_t>(random, edge.area(first, end - first), random.pick(kTopDownLayouts),
                                     random.pick(kShapes), 0, random.pick({40, 255}));

            const Picture expected = picture;
            for (int channel = 0; channel < edge.channels; ++channel)
                for (int line = first; line < end; line += 4)
                    if (edge.isOn(flags[channel], line) &&
                        filterLine(edge, expected, channel, line + 2, int16_t(quant)))
                        for (const int other : {0, 1, 3})
                            filterLine(edge, expected, channel, line + other, int16_t(quant));
            changed += expected.values() != picture.values();

            ASSERT_EQ(edge.filter(picture, quant, flags[0], flags[1]), zynStatusOk);
            ASSERT_TRUE(matches(picture, expected)) << "edge " << &edge - kEdges << ", trial " << trial;
        }
        // Guards against a comparison that passes because hardly any picture was altered.
        EXPECT_GT(changed, 50);
    }
}

TEST(Vc1Deblocking, KnownLines) {
    // In order: d is 4; the 7 of a0 is not below a quant of 7; a rising edge gives -5; a d of -1
    // meets a clip of 1 and becomes 0; a d of 4 is cut to a clip of 1.
    const struct {
        uint8_t line[8];
        int quant, p4, p5;
    } cases[] = {{{100, 100, 100, 100, 80, 80, 80, 80}, 10, 96, 84},
                 {{100, 100, 100, 100, 80, 80, 80, 80}, 7, 100, 80},
                 {{80, 80, 80, 80, 100, 100, 100, 100}, 10, 85, 95},
                 {{100, 112, 112, 102, 100, 100, 100, 100}, 10, 102, 100},
                 {{101, 90, 90, 103, 100, 110, 110, 102}, 10, 102, 101}};
    const Edge& edge = kEdges[0];
    for (const auto& c : cases) {
        const Picture picture(edge.area(0, edge.lines));
        picture.forEach([&](int x, int y) { picture(x, y) = c.line[y + 4]; });
        ASSERT_EQ(edge.filter(picture, c.quant, 0, 0), zynStatusOk);
        EXPECT_TRUE(matches(picture, [&](int, int y) { return y == -1 ? c.p4 : y == 0 ? c.p5 : c.line[y + 4]; }));
    }
}

}  // namespace
}  // namespace zyn::test
