/*
 * Registers rows that time motion compensation: copying and averaging blocks at half-sample
 * positions, adding a residual, and the combined one-way and two-way predictions. All rows share
 * the same source pictures, residual and destination, because captured pictures share their
 * samples. Those that average or add in place work on whatever the destination holds.
 */
#include "bench/bench.h"

namespace zyn::bench {
namespace {

const Registration rows([] {
    const Picture<uint8_t> forward, backward, to;
    // Steps are in bytes, so this one is (16 + 2 * 32) * 2 = 160, against 128 for the 8-bit
    // pictures.
    const Picture<int16_t> residual(16, 16, Shape::noise, -20, 20);

    for (const ZynHalfPelFlags acc : {0, 1, 2, 3}) {
        const std::string position = ", position " + std::to_string(acc);
        row("mc/copy 16x16" + position,
            [=] { return zyniCopy16x16HP_8u_C1R(forward.data(), forward.step(), to.data(), to.step(), acc, 0); });
        row("mc/interpolate and average 8x8" + position, [=] {
            return zyniInterpolateAverage8x8_8u_C1IR(forward.data(), forward.step(), to.data(), to.step(), acc, 0);
        });
    }
    row("mc/average 16x16", [=] {
        return zyniAverage16x16_8u_C1R(forward.data(), forward.step(), backward.data(), backward.step(), to.data(),
                                       to.step());
    });
    row("mc/add 8x8", [=] { return zyniAdd8x8_16s8u_C1IRS(residual.data(), residual.step(), to.data(), to.step()); });

    // Registers a pair of rows for one block size. The exports come in as function pointers and
    // are copied into the rows, which outlive this lambda.
    const auto bothWays = [&](const std::string& size, auto oneWay, auto twoWay) {
        row("mc/one-way " + size, [=] {
            return oneWay(forward.data(), forward.step(), residual.data(), residual.step(), to.data(), to.step(),
                          zynMCHalfPelHorVer, 0);
        });
        row("mc/two-way " + size, [=] {
            // The directions use different half-sample flags, so the two sources are not
            // interpolated alike.
            return twoWay(forward.data(), forward.step(), zynMCHalfPelHor, backward.data(), backward.step(),
                          zynMCHalfPelHorVer, residual.data(), residual.step(), to.data(), to.step(), 0);
        });
    };
    bothWays("16x16", zyniMC16x16_8u_C1, zyniMC16x16B_8u_C1);
    bothWays("8x8", zyniMC8x8_8u_C1, zyniMC8x8B_8u_C1);
    bothWays("4x4", zyniMC4x4_8u_C1, zyniMC4x4B_8u_C1);
    bothWays("16x8 interleaved", zyniMC16x8UV_8u_C1, zyniMC16x8BUV_8u_C1);
    row("mc/one-way 8x8 from two planes", [=] {
        // The two residual planes are 8x8 and lie side by side in the 16x16 residual, the second
        // from column 8.
        return zyniMC8x8_16s8u_P2C2R(forward.data(), forward.step(), residual.data(), residual.data(8), residual.step(),
                                     to.data(), to.step(), zynMCHalfPelHorVer, 0);
    });
});

}  // namespace
}  // namespace zyn::bench
