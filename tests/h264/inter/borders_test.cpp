/*
 * Expands small random planes in place as a frame, a top field or a bottom field, then compares
 * the whole plane, border included, with a clamped lookup in a copy taken before the call.
 */
#include "tests/support/support.h"

namespace zyn::test {
namespace {

TEST(H264Borders, RepeatTheNearestSampleOfTheFrameOrField) {
    Random random;
    for (const ZynH264FrameStructure structure : {zynH264Frame, zynH264TopField, zynH264BottomField}) {
        for (int pels = 1; pels <= 35; ++pels) {
            const int width = random.between(1, 40), height = 2 * random.between(1, 4);
            const ZynRect area{-pels, -pels, width + 2 * pels, height + 2 * pels};
            const auto plane = randomPlane<uint8_t>(random, area, random.pick(kLayouts), Shape::noise), before = plane;
            ASSERT_EQ(zyniExpandPlane_H264_8u_C1R(plane.data(), width, height, plane.step(), pels, structure),
                      zynStatusOk);

            // Both limits have the parity of the field, so clamping stays within it: with height
            // 4, the top field spans rows 0 to 2 and the bottom field rows 1 to 3.
            const int firstRow = structure == zynH264BottomField, lastRow = height - 1 - (structure == zynH264TopField);
            const auto expected = [&](int x, int y) {
                if (structure != zynH264Frame && (y & 1) != firstRow) return before(x, y);
                return before(std::clamp(x, 0, width - 1), std::clamp(y, firstRow, lastRow));
            };
            ASSERT_TRUE(matches(plane, expected)) << "structure " << structure << ", border " << pels;
        }
    }
}

}  // namespace
}  // namespace zyn::test
