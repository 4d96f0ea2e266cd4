/*
 * Runs the VC-1 smoothing kernels on random 16-bit sources and checks the results against a scalar
 * model. Each trial builds an `Edge`, makes one kernel call on it, applies `model` to the lines
 * that the flags select, and compares last. Kernel and model work on separate copies of the same
 * data, so neither sees what the other wrote. Sources are compared as well as the picture, because
 * one edge direction rewrites them and the other must leave them alone.
 */
#include "tests/support/support.h"

namespace zyn::test {
namespace {

using Values = Plane<int16_t>;

// The sources and the destination of one call, with copies for the model.
class Edge {
public:
    // The edge lies at coordinate 0 of the picture, with two samples of each channel on either
    // side. Sources hold one channel each, while the picture interleaves them.
    Edge(Random& random, bool vertical, int lines, int channels)
        : vertical_(vertical),
          channels_(channels),
          picture_(randomPlane<uint8_t>(
              random, vertical ? ZynRect{-2 * channels, 0, 4 * channels, lines} : ZynRect{0, -2, channels * lines, 4},
              random.pick(kLayouts), Shape::noise)),
          expectedPicture_(picture_) {
        // Even the wider range keeps the model's sums within 16 bits: the largest is 9 * 3276 +
        // 3021 + 4 = 32509.
        const int overshoot = random.pick({20, 3021});
        for (int i = 0; i < 2 * channels; ++i) {
            sources_.emplace_back(vertical ? 2 : lines, vertical ? lines : 2, random.pick(kTopDownLayouts));
            sources_.back().fill(random, random.pick({Shape::noise, Shape::extremes}), -overshoot, 255 + overshoot);
            expectedSources_.push_back(sources_.back());
        }
    }

    template <class Smooth, class... Flags>
    ZynStatus call(Smooth smooth, Flags... flags) const {
        return smooth(sources_[0].data(), sources_[0].step(), sources_[1].data(), sources_[1].step(), picture_.data(),
                      picture_.step(), flags...);
    }

    template <class Smooth>
    ZynStatus callPairs(Smooth smooth) const {
        return smooth(sources_[0].data(), sources_[0].step(), sources_[1].data(), sources_[1].step(),
                      sources_[2].data(), sources_[2].step(), sources_[3].data(), sources_[3].step(), picture_.data(),
                      picture_.step());
    }

    // Runs the model on one line. Bit 1 of `fields` puts the first source in field order, bit 0 the second.
    void model(int line, int fields = 0) {
        for (int channel = 0; channel < channels_; ++channel) {
            const auto x = [&](int i) -> int16_t& {
                const int row = fields & (i < 2 ? 2 : 1) ? line / 2 + line % 2 * 8 : line;
                const Values& source = expectedSources_[2 * channel + i / 2];
                return vertical_ ? source(i % 2, row) : source(row, i % 2);
            };
            // The rounding terms swap on every other line. On an even line, 0, 0, 80, 80 becomes
            // 10, 20, 60, 70. All four results are computed before any is stored, since `x` refers
            // to the sources themselves.
            const int r0 = line % 2 ? 3 : 4, r1 = 7 - r0;
            const int y[] = {(7 * x(0) + x(3) + r0) >> 3, (-x(0) + 7 * x(1) + x(2) + x(3) + r1) >> 3,
                             (x(0) + x(1) + 7 * x(2) - x(3) + r0) >> 3, (x(0) + 7 * x(3) + r1) >> 3};
            for (int i = 0; i < 4; ++i) {
                expectedPicture_(channels_ * (vertical_ ? i - 2 : line) + channel, vertical_ ? line : i - 2) =
                    uint8_t(std::clamp(y[i], 0, 255));
                // Only a vertical edge writes back to its sources, and it does so without the
                // clamp that the picture gets.
                if (vertical_) x(i) = int16_t(y[i]);
            }
        }
    }

    testing::AssertionResult matchesModel() const {
        for (size_t i = 0; i < sources_.size(); ++i)
            if (auto result = matches(sources_[i], expectedSources_[i]); !result) return result << " in source " << i;
        return matches(picture_, expectedPicture_);
    }

private:
    bool vertical_;
    int channels_;
    // The declaration order matters: `expectedPicture_` is initialised from `picture_`.
    Plane<uint8_t> picture_, expectedPicture_;
    std::vector<Values> sources_, expectedSources_;
};

TEST(Vc1Smoothing, Chroma) {
    Random random;
    for (int trial = 0; trial < 80; ++trial) {
        const bool vertical = trial & 1, pairs = trial & 2;
        Edge edge(random, vertical, 8, pairs ? 2 : 1);
        if (pairs)
            ASSERT_EQ(vertical ? edge.callPairs(zyniSmoothingChroma_VerEdge_VC1_16s8u_P2C2R)
                               : edge.callPairs(zyniSmoothingChroma_HorEdge_VC1_16s8u_P2C2R),
                      zynStatusOk);
        else
            ASSERT_EQ(vertical ? edge.call(zyniSmoothingChroma_VerEdge_VC1_16s8u_C1R)
                               : edge.call(zyniSmoothingChroma_HorEdge_VC1_16s8u_C1R),
                      zynStatusOk);
        for (int line = 0; line < 8; ++line) edge.model(line);
        ASSERT_TRUE(edge.matchesModel()) << "trial " << trial;
    }
}

TEST(Vc1Smoothing, HorizontalLumaEdgeFollowsItsFlags) {
    Random random;
    for (uint32_t flags = 0; flags < 32; ++flags) {
        Edge edge(random, false, 16, 1);
        ASSERT_EQ(edge.call(zyniSmoothingLuma_HorEdge_VC1_16s8u_C1R, flags), zynStatusOk);
        // Bits 0 and 1 each enable the first eight lines, bits 2 and 3 the last eight. Bit 4 alone
        // filters nothing.
        for (int line = 0; line < 16; ++line)
            if (flags & (line < 8 ? 3 : 12)) edge.model(line);
        ASSERT_TRUE(edge.matchesModel()) << "flags " << flags;
    }
}

TEST(Vc1Smoothing, VerticalLumaEdgeFollowsItsFlagsAndFieldOrder) {
    Random random;
    for (int fields = -1; fields <= 5; ++fields) {
        for (uint32_t flags = 0; flags < 32; ++flags) {
            Edge edge(random, true, 16, 1);
            ASSERT_EQ(edge.call(zyniSmoothingLuma_VerEdge_VC1_16s8u_C1R, fields, flags), zynStatusOk);
            // Without field order the flags select halves as for the horizontal edge. With
            // `fields` in 1..3, any nonzero flags, even bit 4 alone, filter all 16 lines. Other
            // values filter nothing, yet the call still returns `zynStatusOk`.
            for (int line = 0; line < 16; ++line)
                if (fields == 0 ? flags & (line < 8 ? 3 : 12) : flags && fields >= 1 && fields <= 3)
                    edge.model(line, fields);
            ASSERT_TRUE(edge.matchesModel()) << "fields " << fields << ", flags " << flags;
        }
    }
}

}  // namespace
}  // namespace zyn::test
