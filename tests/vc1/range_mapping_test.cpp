/*
 * Compares VC-1 range mapping with its formula for the eight valid values, both into a separate
 * plane and in place.
 */
#include "tests/support/support.h"

namespace zyn::test {
namespace {

TEST(Vc1RangeMapping, MapsEveryWidthApartAndInPlace) {
    Random random;
    for (int value = 0; value <= 7; ++value) {
        for (const int width : {1, 3, 4, 7, 13, 16, 17, 48, 333}) {
            const ZynSize size = {width, 5};
            const auto source = randomPlane<uint8_t>(random, {0, 0, width, 5}, random.pick(kLayouts), Shape::noise);
            // The copy is mapped in place, so source keeps the samples the model reads afterwards.
            const Plane<uint8_t> apart(width, 5, random.pick(kLayouts)), same = source;
            ASSERT_EQ(
                zyniRangeMapping_VC1_8u_C1R(source.data(), source.step(), apart.data(), apart.step(), size, value),
                zynStatusOk);
            ASSERT_EQ(zyniRangeMapping_VC1_8u_C1R(same.data(), same.step(), same.data(), same.step(), size, value),
                      zynStatusOk);
            const auto model = [&](int x, int y) {
                // The distance from 128 grows by (value + 9) / 8. For 200, value 0 gives (72 * 9 +
                // 4 >> 3) + 128 = 209, and value 7 gives 272, clamped to 255.
                return std::clamp((((source(x, y) - 128) * (value + 9) + 4) >> 3) + 128, 0, 255);
            };
            ASSERT_TRUE(matches(apart, model)) << "width " << width << ", value " << value;
            ASSERT_TRUE(matches(same, model)) << "width " << width << ", value " << value;
        }
    }
}

}  // namespace
}  // namespace zyn::test
