/*
 * Registers rows that time the measures used in motion estimation: SAD, squared differences,
 * variance, Hadamard sums, prediction errors and edge detection. Two helpers fix the leading
 * arguments, a block alone or a block and a reference, and forward the rest unchanged. Most
 * outputs go to arrays at namespace scope that the rows share and overwrite; nothing here reads
 * them back.
 */
#include "bench/bench.h"

namespace zyn::bench {
namespace {

// Outputs that outlive the rows.
int32_t results[16];
// The candidate rows ask for 32 values, one for each candidate, and the row of 4x4 SADs needs
// sixteen.
uint16_t sads[32];
// `residual` has room for one 16x16 block of differences, and `sums` for one value per 4x4 block
// in it.
int16_t residual[256], sums[16];

const Registration rows([] {
    const Picture<uint8_t> current, reference;
    const Picture<uint16_t> deepCurrent(64, 64, Shape::smooth, 0, 1023), deepReference(64, 64, Shape::smooth, 0, 1023);

    // Every export takes a block first, and most a reference next.
    const auto alone = [](const std::string& name, auto block, auto function, auto... rest) {
        // `rest` is copied into the row and used long after this returns, so a pointer passed
        // there must refer to something that lives as long.
        row("me/" + name, [=] { return function(block.data(), block.step(), rest...); });
    };
    const auto against = [](const std::string& name, auto block, auto other, auto function, auto... rest) {
        // The reference starts one column and one row in, so its address is not aligned like that
        // of the block.
        row("me/" + name,
            [=] { return function(block.data(), block.step(), other.data(1, 1), other.step(), rest...); });
    };
    // `call` is the export followed by its trailing arguments. The pictures are borrowed here and
    // copied when `against` takes them by value.
    const auto bytes = [&](const std::string& name, auto... call) { against(name, current, reference, call...); };
    const auto words = [&](const std::string& name, auto... call) {
        against(name, deepCurrent, deepReference, call...);
    };

    for (const ZynMCPredictionType type : {zynMCFullPel, zynMCHalfPelHorVer}) {
        const std::string position = ", type " + std::to_string(type);
        bytes("SAD 16x16" + position, zyniSAD16x16_8u32s, results, type);
        bytes("SAD 8x8" + position, zyniSAD8x8_8u32s_C1R, results, type);
        bytes("SAD 8x8 pairs" + position, zyniSAD8x8_8u32s_C2R, results, results + 1, type);
        words("SAD 16x16, 10 bit" + position, zyniSAD16x16_16u32s_C1R, results, type);
        bytes("SSD 16x16" + position, zyniSqrDiff16x16_8u32s, type, results);
        // The three outputs start four places apart, which keeps them separate within the sixteen
        // of `results`.
        bytes("error variance 16x16" + position, zyniVarMeanDiff16x16_8u32s_C1R, results, results + 4, results + 8,
              type);
        // Steps of differences are in bytes: 16 * 2 = 32 here. The next row uses 8 * 2 = 16, and
        // its second plane follows the first after 8 * 8 = 64 values.
        bytes("prediction error 16x16" + position, zyniGetDiff16x16_8u16s_C1, residual, 32, nullptr, 0, type, 0);
        bytes("prediction error 8x8 pairs" + position, zyniGetDiff8x8_8u16s_C2P2, residual, 16, residual + 64, 16, type,
              0);
        // The second reference travels as a bare pointer. It stays valid because the row also
        // holds a copy of `reference` as its `other`.
        bytes("two-way prediction error 16x16" + position, zyniGetDiff16x16B_8u16s_C1, type, reference.data(9, 5),
              reference.step(), type, residual, 32, 0);
    }
    bytes("best of 32 candidates 16x16", zyniSAD16x16xNI_8u16u_C1R, sads, 32, results);
    bytes("32 candidates 8x8", zyniSAD8x8xN_8u16u_C1R, sads, 32);
    bytes("32 candidates 4x4", zyniSAD4x4xN_8u16u_C1R, sads, 32);
    bytes("SADs of sixteen 4x4", zyniSAD16x16Blocks4x4_8u16u, sads);
    bytes("SATD 16x16", zyniSATD16x16_8u32s_C1R, results);
    bytes("SATD 4x4", zyniSATD4x4_8u32s_C1R, results);
    bytes("Hadamard 8x8", zyniSAT8x8D_8u32s_C1R, results);
    words("Hadamard 8x8, 10 bit", zyniSAT8x8D_16u32s_C1R, results);
    bytes("subtract 16x16", zyniSub16x16_8u16s_C1R, residual, 32);
    bytes("sums and differences 16x16", zyniSumsDiff16x16Blocks4x4_8u16s_C1, sums, residual);
    alone("variance 16x16", current, zyniVariance16x16_8u32s, results);
    alone("variance 8x8", current, zyniVarSum8x8_8u32s_C1R, results, results + 1);
    alone("deviation 16x16", current, zyniMeanAbsDev16x16_8u32s_C1R, results);
    alone("frame and field activity", current, zyniFrameFieldSAD16x16_8u32s_C1R, results, results + 1);
    row("me/edges", [=] {
        // A local is enough for this output, since it is created anew within each call.
        uint8_t flag = 0;
        return zyniEdgesDetect16x16_8u_C1R(current.data(), current.step(), 20, 100, &flag);
    });
});

}  // namespace
}  // namespace zyn::bench
