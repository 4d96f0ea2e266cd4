/*
 * Checks which status the picture functions return for null pointers, bad ranges, bad sizes and
 * unprepared warp specifications, and that empty areas are accepted where the functions allow
 * them. Most calls pass one Untouched object for the pointers, since they should return before
 * they need any samples. Real buffers appear only where a call has to get past its first checks.
 * Several cases break two rules at once and so also fix the order of the checks.
 */
#include "tests/support/support.h"

namespace zyn::test {
namespace {

constexpr ZynRect kRect{0, 0, 16, 16};

// The last argument is null, so no call gets as far as resampling. Sizes that are accepted end in
// a null pointer status and refused ones in a size error, which shows that the sizes are checked
// before that last pointer.
ZynStatus resample(ZynSize from, ZynSize to) {
    Untouched m;
    return zyniResample_H263_8u_P3R(m, 16, from, m, 8, m, 8, m, 16, to, m, 8, m, 8, m, 0, 0, zynFillColor, nullptr);
}

TEST(Mpeg4PictureArguments, NullPointers) {
    expectNullsRefused(zyniWarpGetSize_MPEG4);
    expectNullsRefused(zyniCalcGlobalMV_MPEG4);
    expectNullsRefused(zyniWarpLuma_MPEG4_8u_C1R);
    expectNullsRefused(zyniWarpChroma_MPEG4_8u_P2R);
    expectNullsRefused(zyniChangeSpriteBrightness_MPEG4_8u_C1IR);
    expectNullsRefused(zyniCopy16x16QP_MPEG4_8u_C1R);
    expectNullsRefused(zyniCopy16x8QP_MPEG4_8u_C1R);
    expectNullsRefused(zyniCopy8x8QP_MPEG4_8u_C1R);
    expectNullsRefused(zyniOBMC8x8HP_MPEG4_8u_C1R);
    expectNullsRefused(zyniOBMC8x8QP_MPEG4_8u_C1R);
    expectNullsRefused(zyniOBMC16x16HP_MPEG4_8u_C1R);
    expectNullsRefused(zyniAddBackPredPB_H263_8u_C1R);
    expectNullsRefused(zyniFilter8x8_H261_8u_C1R);
    expectNullsRefused(zyniFilterBlockBoundaryHorEdge_H263_8u_C1IR);
    expectNullsRefused(zyniFilterBlockBoundaryVerEdge_H263_8u_C1IR);
    expectNullsRefused(zyniFilterDeblocking8x8HorEdge_H263_8u_C1IR);
    expectNullsRefused(zyniFilterDeblocking8x8VerEdge_H263_8u_C1IR);
    expectNullsRefused(zyniFilterDeblocking16x16HorEdge_H263_8u_C1IR);
    expectNullsRefused(zyniFilterDeblocking16x16VerEdge_H263_8u_C1IR);
    expectNullsRefused(zyniFilterDeblocking8x8HorEdge_MPEG4_8u_C1IR);
    expectNullsRefused(zyniFilterDeblocking8x8VerEdge_MPEG4_8u_C1IR);
    expectNullsRefused(zyniFilterDeringingThreshold_MPEG4_8u_P3R);
    expectNullsRefused(zyniFilterDeringingSmooth8x8_MPEG4_8u_C1R);
    expectNullsRefused(zyniUpsampleFour_H263_8u_C1R);
    expectNullsRefused(zyniSpatialInterpolation_H263_8u_C1R);
    expectNullsRefused(zyniDownsampleFour_H263_8u_C1R);
    expectNullsRefused(zyniUpsampleFour8x8_H263_16s_C1R);
    expectNullsRefused(zyniDownsampleFour16x16_H263_16s_C1R);

    Untouched m;
    // These two get their arguments spelled out. The 9 points, the zero fcode and the empty sizes
    // are themselves invalid, so a null pointer has to be noticed before them.
    expectNullsRefused(zyniWarpInit_MPEG4, {m, nullptr, nullptr, 9, 0, 0, 0, 0, 0, m, m});
    expectNullsRefused(zyniResample_H263_8u_P3R, {m, 0, {}, m, 0, m, 0, m, 0, {}, m, 0, m, 0, m, 0, 0, 0, nullptr});
    // Valid sizes leave the null last argument as the only thing to refuse.
    EXPECT_EQ(resample({4, 4}, {4, 4}), zynStatusNullPointer);
}

TEST(Mpeg4PictureArguments, WarpInit) {
    // The next power of two from here is 2^31, which no longer fits a 32-bit int.
    constexpr int kTooLong = (1 << 30) + 1;
    const struct {
        // The refused values sit right next to the ends of the ranges, such as -1 and 5 points.
        // Four points are refused with type 2, though a static sprite takes them. The range cases
        // have empty rectangles as well and still expect the range status, so ranges are checked
        // before sizes. In the size cases one side at a time is zero or too long; the long height
        // comes with three points, the long width with two.
        int points, type, accuracy, fcode;
        ZynRect sprite, vop;
        ZynStatus status;
    } cases[] = {{-1, 1, 0, 1, {}, {}, zynStatusOutOfRange},
                 {5, 1, 0, 1, {}, {}, zynStatusOutOfRange},
                 {4, 2, 0, 1, {}, {}, zynStatusOutOfRange},
                 {1, 1, -1, 1, {}, {}, zynStatusOutOfRange},
                 {1, 1, 4, 1, {}, {}, zynStatusOutOfRange},
                 {1, 1, 0, 0, {}, {}, zynStatusOutOfRange},
                 {1, 1, 0, 8, {}, {}, zynStatusOutOfRange},
                 {1, 1, 0, 1, {0, 0, 0, 1}, kRect, zynStatusSizeError},
                 {1, 1, 0, 1, {0, 0, 1, 0}, kRect, zynStatusSizeError},
                 {1, 1, 0, 1, kRect, {0, 0, 0, 1}, zynStatusSizeError},
                 {1, 1, 0, 1, kRect, {0, 0, 1, 0}, zynStatusSizeError},
                 {2, 1, 0, 1, kRect, {0, 0, kTooLong, 1}, zynStatusSizeError},
                 {3, 1, 0, 1, kRect, {0, 0, 1, kTooLong}, zynStatusSizeError}};
    Untouched m;
    // Both vector arrays are null in all cases, and yet the range or size status is expected.
    for (const auto& c : cases)
        EXPECT_EQ(
            zyniWarpInit_MPEG4(m, nullptr, nullptr, c.points, c.type, c.accuracy, 0, 0, c.fcode, &c.sprite, &c.vop),
            c.status)
            << "case " << &c - cases;
}

TEST(Mpeg4PictureArguments, WarpUsers) {
    Untouched m;
    // The specification was never initialised, which the functions have to notice before they use
    // the pictures.
    EXPECT_EQ(zyniCalcGlobalMV_MPEG4(0, 0, m, m), zynStatusContextMismatch);
    EXPECT_EQ(zyniWarpLuma_MPEG4_8u_C1R(m, 16, m, 16, &kRect, m), zynStatusContextMismatch);
    EXPECT_EQ(zyniWarpChroma_MPEG4_8u_P2R(m, 16, m, 16, m, 16, m, 16, &kRect, m), zynStatusContextMismatch);

    const Buffer<uint8_t> spec(384);
    // Four points with both coordinates zero, enough for the largest count in the loop.
    const int32_t still[4] = {};
    for (int points = 0; points <= 4; ++points) {
        ASSERT_EQ(zyniWarpInit_MPEG4(spec.data(), still, still, points, zynSpriteStatic, 0, 0, 0, 1, &kRect, &kRect),
                  zynStatusOk);
        // A width of 0 or a height of -1 means there is nothing to warp, which is a success for
        // every number of points. The pictures are not real here, so the calls must return without
        // touching them.
        for (const ZynRect empty : {ZynRect{0, 0, 0, 8}, ZynRect{0, 0, 8, -1}}) {
            EXPECT_EQ(zyniWarpLuma_MPEG4_8u_C1R(m, 16, m, 16, &empty, spec.data()), zynStatusOk);
            EXPECT_EQ(zyniWarpChroma_MPEG4_8u_P2R(m, 16, m, 16, m, 16, m, 16, &empty, spec.data()), zynStatusOk);
        }
    }
    // The specification still holds the static sprite with four points from the last round, and
    // the global motion vector is refused for it. The check therefore has to follow the loop.
    EXPECT_EQ(zyniCalcGlobalMV_MPEG4(0, 0, m, spec.data()), zynStatusOutOfRange);
}

TEST(Mpeg4PictureArguments, Ranges) {
    Untouched m;
    // One value beyond each end of the range.
    for (const int change : {-113, 1649})
        EXPECT_EQ(zyniChangeSpriteBrightness_MPEG4_8u_C1IR(m, 8, 8, 8, change), zynStatusOutOfRange);
    // The neighbours of the valid QPs 1 to 31. They have a status of their own, apart from the
    // general range error.
    for (const int qp : {0, 32}) {
        EXPECT_EQ(zyniFilterDeblocking8x8HorEdge_H263_8u_C1IR(m, 16, qp), zynStatusQuantError);
        EXPECT_EQ(zyniFilterDeblocking8x8VerEdge_H263_8u_C1IR(m, 16, qp), zynStatusQuantError);
        EXPECT_EQ(zyniFilterDeblocking8x8HorEdge_MPEG4_8u_C1IR(m, 16, qp, 2, 6), zynStatusQuantError);
        EXPECT_EQ(zyniFilterDeblocking8x8VerEdge_MPEG4_8u_C1IR(m, 16, qp, 2, 6), zynStatusQuantError);
        EXPECT_EQ(zyniFilterDeringingSmooth8x8_MPEG4_8u_C1R(m, 16, m, 16, qp, 0), zynStatusQuantError);
    }
}

TEST(Mpeg4PictureArguments, Sizes) {
    Untouched m;
    // A side of 2 is even but too small, and a side of 5 is odd; either one in width or height is
    // enough for a refusal. The resampler is tried with the bad size as its source and as its
    // destination, each time against a valid 4x4.
    for (const ZynSize size : {ZynSize{2, 8}, ZynSize{8, 2}, ZynSize{5, 6}, ZynSize{6, 5}}) {
        EXPECT_EQ(resample(size, {4, 4}), zynStatusSizeError);
        EXPECT_EQ(resample({4, 4}, size), zynStatusSizeError);
        EXPECT_EQ(zyniUpsampleFour_H263_8u_C1R(m, 8, size, m, 16, 0, 0), zynStatusSizeError);
        EXPECT_EQ(zyniSpatialInterpolation_H263_8u_C1R(m, 8, size, m, 16, zynDoubleBoth), zynStatusSizeError);
    }
    // An empty picture is an error for the first two functions but a success with nothing to do
    // for the brightness change.
    for (const ZynSize size : {ZynSize{0, 8}, ZynSize{8, 0}}) {
        EXPECT_EQ(zyniDownsampleFour_H263_8u_C1R(m, 8, size, m, 8, 0), zynStatusSizeError);
        EXPECT_EQ(zyniAddBackPredPB_H263_8u_C1R(m, 8, size, m, 8, 0), zynStatusSizeError);
        EXPECT_EQ(zyniChangeSpriteBrightness_MPEG4_8u_C1IR(m, 8, size.width, size.height, 100), zynStatusOk);
    }
    // A single row or column is accepted, unlike an empty picture. The source gets real samples,
    // and 64 of them hold either shape at a step of 8.
    for (const ZynSize size : {ZynSize{1, 8}, ZynSize{8, 1}}) {
        const Buffer<uint8_t> black(64);
        EXPECT_EQ(zyniDownsampleFour_H263_8u_C1R(black.data(), 8, size, m, 8, 0), zynStatusOk);
    }
}

}  // namespace
}  // namespace zyn::test
