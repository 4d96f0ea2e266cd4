/*
 * Checks the in-place 8-bit intra predictors for 4x4 luma, 16x16 luma and 8x8 chroma against
 * IntraModel. For each mode and availability, in several layouts, expectPredictions draws a plane,
 * copies it, lets the export write to one and the model to the other, and compares status and
 * samples. The tests supply the export and a small adapter from the model's result to a status.
 * The last test works without the model: it claims every neighbour, passes planes that lack some,
 * and checks the status.
 */
#include "tests/h264/residual/intra_model.h"

namespace zyn::test {
namespace {

// Every mode under every availability, in a picture that ends at the available neighbours.
template <class Model>
void expectPredictions(ZynStatus (*predict)(uint8_t*, int32_t, int32_t, int32_t), int side, int modes, Model model) {
    Random random;
    for (int mode = 0; mode < modes; ++mode)
        for (int groups = 0; groups < 16; ++groups)
            for (const Layout layout : kLayouts) {
                if (layout.bottomUp && side != 16) continue;
                const Neighbours has{bool(groups & 1), bool(groups & 2), bool(groups & 4), bool(groups & 8)};
                // Bits 0, 1, 5 and 6, whose values add up to 99, carry the availability. The
                // others get noise, which the predictor has to ignore.
                const int availability =
                    has.top | has.left << 1 | has.topLeft << 5 | has.topRight << 6 | (random.bits() & ~99);
                SCOPED_TRACE(testing::Message() << "mode " << mode << ", groups " << groups << ", " << layout);
                const auto picture = randomPlane<uint8_t>(random, areaWith(has, side, side, side == 4 ? 4 : 0), layout,
                                                          random.pick(kShapes));
                const Plane<uint8_t> expected = picture;
                ASSERT_EQ(predict(picture.data(), picture.step(), mode, availability),
                          model(IntraModel<uint8_t>{expected, 0, 0, has}, mode));
                // A mode that the model refuses leaves its plane as drawn, so the export must not
                // have written either.
                ASSERT_TRUE(matches(picture, expected));
            }
}

TEST(H264IntraPrediction, Luma4x4) {
    expectPredictions(zyniPredictIntra_4x4_H264_8u_C1IR, 4, 9, [](const auto& model, int mode) {
        return model.predictBlock(4, mode) ? zynStatusWarnNoNeighbour : zynStatusOk;
    });
}

TEST(H264IntraPrediction, Luma16x16) {
    expectPredictions(zyniPredictIntra_16x16_H264_8u_C1IR, 16, 4,
                      [](const auto& model, int mode) { return model.predictWhole(16, 16, mode, model.has.left); });
}

TEST(H264IntraPrediction, Chroma) {
    expectPredictions(zyniPredictIntraChroma8x8_H264_8u_C1IR, 8, 4,
                      [](const auto& model, int mode) { return model.predictWhole(8, 8, mode, model.has.left); });
}

TEST(H264IntraPrediction, Luma4x4ReadsOnlyWhatItsModeUses) {
    constexpr int kAll = zynH264HasTop | zynH264HasLeft | zynH264HasTopLeft | zynH264HasTopRight;
    for (const int mode : {zynH264LumaHorizontal, zynH264LumaHorizontalUp}) {
        // The plane starts at row 0, so it holds the left column but no row above.
        const Plane<uint8_t> withoutTop({-1, 0, 5, 4}, {.flushAtEnd = false});
        EXPECT_EQ(zyniPredictIntra_4x4_H264_8u_C1IR(withoutTop.data(), withoutTop.step(), mode, kAll), zynStatusOk);
    }
    for (const int mode : {zynH264LumaVertical, zynH264LumaDC, zynH264LumaDiagonalDownLeft, zynH264LumaVerticalLeft}) {
        const Plane<uint8_t> withoutCorner({0, -1, 8, 5}, {.flushAtEnd = false});
        EXPECT_EQ(zyniPredictIntra_4x4_H264_8u_C1IR(withoutCorner.data(), withoutCorner.step(), mode, kAll),
                  zynStatusOk);
    }
}

}  // namespace
}  // namespace zyn::test
