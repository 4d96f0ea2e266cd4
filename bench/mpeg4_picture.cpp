/*
 * Times the picture-level steps of MPEG-4, H.263 and H.261: sprite warping, motion-compensated
 * prediction, filters and resampling. Each add function prepares pictures and parameters, then
 * gives row() closures that capture them by value, so only the call itself and small locals are
 * timed. Constants whose addresses go into a call are static, since the closures are used after
 * the function has returned. Where a codec function wants several planes, they are often laid out
 * side by side in one picture.
 */
#include <array>

#include "bench/bench.h"

namespace zyn::bench {
namespace {

// CIF is exactly twice QCIF in both directions, which the doubling and halving rows rely on.
constexpr ZynSize kCif{352, 288}, kQcif{176, 144};

// `points` says how many entries of du and dv count. The arrays hold four, and those left out of a
// braced list are zero: {-5} becomes {-5, 0, 0, 0}.
void addWarp(const std::string& name, int points, std::array<int32_t, 4> du, std::array<int32_t, 4> dv) {
    // The chroma block is the luma block halved: 160, 128, 16, 16 becomes 80, 64, 8, 8.
    static constexpr ZynRect kVop{0, 0, kCif.width, kCif.height}, kLuma{160, 128, 16, 16}, kChroma{80, 64, 8, 8};
    const Picture<uint8_t> from(kCif.width, kCif.height), to, spec(384, 1);
    // The spec must be filled before the closures below capture it.
    zyniWarpInit_MPEG4(spec.data(), du.data(), dv.data(), points, zynSpriteStatic, 3, 0, 0, 2, &kVop, &kVop);
    row("mpeg4/warp luma, " + name,
        [=] { return zyniWarpLuma_MPEG4_8u_C1R(from.data(), from.step(), to.data(), to.step(), &kLuma, spec.data()); });
    // Both chroma sources lie in the one 352-wide picture, at columns 0 and 176, and the two
    // 8-wide results go to columns 0 and 8.
    row("mpeg4/warp chroma, " + name, [=] {
        return zyniWarpChroma_MPEG4_8u_P2R(from.data(), from.step(), from.data(176, 0), from.step(), to.data(),
                                           to.step(), to.data(8, 0), to.step(), &kChroma, spec.data());
    });
    // The next row's name lacks the warp's name, so it is added for just one of the warps, the one
    // with two points.
    if (points != 2) return;
    row("mpeg4/global vector", [=] {
        ZynMotionVector vector;
        return zyniCalcGlobalMV_MPEG4(kLuma.x, kLuma.y, &vector, spec.data());
    });
}

void addPrediction() {
    static constexpr ZynMotionVector kVectors[] = {{3, 1}, {2, 1}, {3, 1}, {5, -2}, {0, 0}};
    const Picture<uint8_t> from, to;
    const auto copy = [&](const std::string& size, auto predict) {
        // 1 + 4 * 3 is 13: 1 in the two lowest bits and 3 in the two above them.
        row("mpeg4/quarter-sample " + size,
            [=] { return predict(from.data(), from.step(), to.data(), to.step(), 1 + 4 * 3, zynRoundTiesDown); });
    };
    copy("16x16", zyniCopy16x16QP_MPEG4_8u_C1R);
    copy("8x8", zyniCopy8x8QP_MPEG4_8u_C1R);
    const auto overlapped = [&](const std::string& form, auto predict) {
        // `v = kVectors` captures a pointer, not the array, so kVectors has to be static. The five
        // vectors are passed as v to v + 4.
        row("mpeg4/overlapped " + form, [=, v = kVectors] {
            return predict(from.data(), from.step(), to.data(), to.step(), v, v + 1, v + 2, v + 3, v + 4,
                           zynRoundTiesUp);
        });
    };
    overlapped("8x8, half samples", zyniOBMC8x8HP_MPEG4_8u_C1R);
    overlapped("8x8, quarter samples", zyniOBMC8x8QP_MPEG4_8u_C1R);
    overlapped("16x16", zyniOBMC16x16HP_MPEG4_8u_C1R);
    row("mpeg4/PB-frame add 7x8", [=] {
        return zyniAddBackPredPB_H263_8u_C1R(from.data(), from.step(), {7, 8}, to.data(), to.step(), 3);
    });
}

void addFilters() {
    const Picture<uint8_t> from, to;
    // These filters work in place, so every row owns a plane. It is not restored between calls: a
    // filter carries on from what its previous call left. `arguments` may be empty, as for the
    // block boundary.
    const auto edge = [](const std::string& name, auto filter, auto... arguments) {
        row("mpeg4/" + name,
            [=, plane = Picture<uint8_t>()] { return filter(plane.data(), plane.step(), arguments...); });
    };
    edge("block boundary, vertical edge", zyniFilterBlockBoundaryVerEdge_H263_8u_C1IR);
    edge("H.263 deblocking, horizontal edge", zyniFilterDeblocking8x8HorEdge_H263_8u_C1IR, 12);
    edge("H.263 deblocking, vertical edge", zyniFilterDeblocking8x8VerEdge_H263_8u_C1IR, 12);
    edge("post-deblocking, horizontal edge", zyniFilterDeblocking8x8HorEdge_MPEG4_8u_C1IR, 12, 2, 6);
    edge("post-deblocking, vertical edge", zyniFilterDeblocking8x8VerEdge_MPEG4_8u_C1IR, 12, 2, 6);
    edge("sprite brightness 64x64", zyniChangeSpriteBrightness_MPEG4_8u_C1IR, 64, 64, 5);
    row("mpeg4/H.261 loop filter",
        [=] { return zyniFilter8x8_H261_8u_C1R(from.data(), from.step(), to.data(), to.step()); });
    // The thresholds are dropped after the call. The deringing row below uses a fixed 12 instead,
    // so neither row depends on the other.
    row("mpeg4/deringing thresholds", [=] {
        int32_t thresholds[6];
        return zyniFilterDeringingThreshold_MPEG4_8u_P3R(from.data(), from.step(), to.data(), to.step(), to.data(8, 0),
                                                         to.step(), thresholds);
    });
    row("mpeg4/deringing", [=] {
        return zyniFilterDeringingSmooth8x8_MPEG4_8u_C1R(from.data(), from.step(), to.data(), to.step(), 12, 128);
    });
}

void addResampling() {
    // The destination is 576 rows high to hold a whole CIF picture: luma in rows 0 to 287, and
    // below it the two chroma planes at columns 0 and 176.
    const Picture<uint8_t> from(kCif.width, kCif.height), to(kCif.width, 2 * kCif.height);
    // -255 to 255 is the full range of a difference between two 8-bit samples. 16x16 suits both
    // rows: one turns 8x8 into 16x16, the other the reverse.
    const Picture<int16_t> error(16, 16, Shape::noise, -255, 255), resized(16, 16);
    // The three QCIF source planes share one picture: luma takes 176x144 at the origin, one chroma
    // plane starts to its right and the other below it.
    row("mpeg4/resample QCIF to CIF", [=] {
        static constexpr int16_t kWarp[] = {1, -1, 3, 2, -2, 4, 1, 0};
        return zyniResample_H263_8u_P3R(from.data(), from.step(), kQcif, from.data(176, 0), from.step(),
                                        from.data(0, 144), from.step(), to.data(), to.step(), kCif, to.data(0, 288),
                                        to.step(), to.data(176, 288), to.step(), kWarp, 1, 0, zynFillBlack, nullptr);
    });
    row("mpeg4/double QCIF",
        [=] { return zyniUpsampleFour_H263_8u_C1R(from.data(), from.step(), kQcif, to.data(), to.step(), 1, -1); });
    row("mpeg4/halve CIF",
        [=] { return zyniDownsampleFour_H263_8u_C1R(from.data(), from.step(), kCif, to.data(), to.step(), 1); });
    row("mpeg4/double prediction error",
        [=] { return zyniUpsampleFour8x8_H263_16s_C1R(error.data(), error.step(), resized.data(), resized.step()); });
    row("mpeg4/halve prediction error", [=] {
        return zyniDownsampleFour16x16_H263_16s_C1R(error.data(), error.step(), resized.data(), resized.step());
    });
}

const Registration rows([] {
    addWarp("translation", 1, {-5}, {3});
    addWarp("slow zoom", 3, {-5, 7, -2}, {3, 3, 6});
    // The one warp with two points, and so the one that adds the global vector row.
    addWarp("sharp turn", 2, {0, -90}, {0, 350});
    addWarp("perspective", 4, {-5, 7, -2, 4}, {3, 3, 6, -5});
    addPrediction();
    addFilters();
    addResampling();
});

}  // namespace
}  // namespace zyn::bench
