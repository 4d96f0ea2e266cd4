/*
 * Times the VC-1 building blocks: transforms and quantisation of residuals, bicubic and bilinear
 * prediction, and the loop and smoothing filters. Each add function makes its own pictures and
 * passes row() closures that capture them by value. Small helper lambdas cover functions with a
 * common signature, so such rows differ only in the function and its parameters. Nothing is shared
 * between the three groups.
 */
#include "bench/bench.h"

namespace zyn::bench {
namespace {

void addResidualRows() {
    const Picture<int16_t> from(8, 8, Shape::noise, -9, 9), to(8, 8);
    // Captures by reference here, which is fine because it is only called within this function.
    // The inner closure, which outlives it, copies everything.
    const auto inverse = [&](const std::string& name, auto transform, ZynSize sizeNZ) {
        row("vc1/inverse transform " + name,
            [=] { return transform(from.data(), from.step(), to.data(), to.step(), sizeNZ); });
    };
    inverse("8x8", zyniTransform8x8Inv_VC1_16s_C1R, {8, 8});
    // Same function and same input as the row above. Only sizeNZ differs, so comparing the two
    // shows what a smaller occupied area saves.
    inverse("8x8, 4x4 occupied", zyniTransform8x8Inv_VC1_16s_C1R, {4, 4});
    inverse("4x4", zyniTransform4x4Inv_VC1_16s_C1R, {4, 4});
    row("vc1/forward transform 8x8",
        [=] { return zyniTransform8x8Fwd_VC1_16s_C1R(from.data(), from.step(), to.data(), to.step()); });
    row("vc1/dequantise 8x8", [=] {
        // Filled in by the call and then dropped.
        ZynSize sizeNZ;
        return zyniQuantInvIntraNonuniform_VC1_16s_C1R(from.data(), from.step(), to.data(), to.step(), 12, &sizeNZ);
    });
    // Works in place on `to`, which the rows above use as their destination, so its input is not a
    // fixed block.
    row("vc1/quantise 8x8", [=] { return zyniQuantIntraNonuniform_VC1_16s_C1IR(to.data(), to.step(), 12); });
    row("vc1/Hadamard sum", [=] {
        uint32_t sum = 0;
        return zyniHadamard8x8Sum_VC1_16s(from.data(), from.step(), to.data(), &sum);
    });
}

void addPredictionRows() {
    // `map` has 256 entries, one for each value of an 8-bit sample.
    const Picture<uint8_t> from, to, map(256, 1);
    const auto plain = [&](const std::string& name, auto interpolate, ZynSize size, int dx, int dy) {
        row("vc1/" + name, [=] {
            // The parameters are rebuilt in each call, so filling the structure is part of the
            // time measured.
            const ZynInterpolationParamsVC1 params = {from.data(), from.step(), to.data(), to.step(), dx, dy, size, 1};
            return interpolate(&params);
        });
    };
    // The next three rows use one function and size, with an offset in x, in y and in both, to
    // time each direction apart.
    plain("bicubic 16x16, horizontal", zyniInterpolateQPBicubic_VC1_8u_C1R, {16, 16}, 1, 0);
    plain("bicubic 16x16, vertical", zyniInterpolateQPBicubic_VC1_8u_C1R, {16, 16}, 0, 1);
    plain("bicubic 16x16, both axes", zyniInterpolateQPBicubic_VC1_8u_C1R, {16, 16}, 1, 3);
    plain("bilinear 8x8", zyniInterpolateQPBilinear_VC1_8u_C1R, {8, 8}, 1, 3);
    // Eight pairs make 16 bytes per row, twice as many as in the row above.
    plain("bilinear 8x8 pairs", zyniInterpolateQPBilinear_VC1_8u_C2R, {8, 8}, 1, 3);
    for (const bool mapped : {false, true}) {
        row(mapped ? "vc1/bicubic 16x16, intensity compensated" : "vc1/bicubic 16x16, over the edge", [=] {
            // A null table means no intensity compensation. Otherwise the same table is passed for
            // both table arguments.
            const uint8_t* table = mapped ? map.data() : nullptr;
            // At -5, -5 a 16x16 block has its first 5 columns and rows outside the 64x64 picture
            // and the other 11 inside. This holds for both rows, so they differ only in the table.
            const ZynICInterpolationParamsVC1 params = {from.data(), from.step(), to.data(), to.step(), table, table,
                                                        {64, 64},    {16, 16},    -5,        -5,        1,     3,
                                                        0,           0,           1,         0};
            return zyniInterpolateICBicubicBlock_VC1_8u_C1R(&params);
        });
    }
}

void addFilterRows() {
    const Picture<uint8_t> from, to;
    const Picture<int16_t> before, after;
    row("vc1/range mapping 64x64", [=] {
        return zyniRangeMapping_VC1_8u_C1R(from.data(), from.step(), to.data(), to.step(), {64, 64}, 3);
    });
    // The deblocking rows filter `to` in place. Range mapping and smoothing write to that picture
    // as well.
    row("vc1/deblock luma, horizontal edge",
        [=] { return zyniFilterDeblockingLuma_HorEdge_VC1_8u_C1IR(to.data(), 12, to.step(), 0); });
    row("vc1/deblock luma, vertical edge",
        [=] { return zyniFilterDeblockingLuma_VerEdge_VC1_8u_C1IR(to.data(), 12, to.step(), 0); });
    // Smoothing takes 16-bit samples from both sides of the edge, `before` and `after`, and the
    // 8-bit picture `to`.
    row("vc1/smooth luma, horizontal edge", [=] {
        return zyniSmoothingLuma_HorEdge_VC1_16s8u_C1R(before.data(), before.step(), after.data(), after.step(),
                                                       to.data(), to.step(), 15);
    });
    row("vc1/smooth luma, vertical edge", [=] {
        // Unlike the horizontal form, this one takes an extra argument for the order of the
        // samples, ahead of the final 15.
        return zyniSmoothingLuma_VerEdge_VC1_16s8u_C1R(before.data(), before.step(), after.data(), after.step(),
                                                       to.data(), to.step(), zynVC1BothInFrameOrder, 15);
    });
}

const Registration rows([] {
    addResidualRows();
    addPredictionRows();
    addFilterRows();
});

}  // namespace
}  // namespace zyn::bench
