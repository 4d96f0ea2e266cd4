/*
 * Checks the status codes the VC-1 functions return for arguments they must refuse, and for a few
 * empty sizes they must accept. One test hands a list of functions to expectNullsRefused; the
 * others go through the quantisers, range mapping and interpolation with chosen bad values. There
 * a single Untouched object serves as source, destination and tables, as there is nothing to
 * process. Several cases break two rules at once, which pins down the check that must come first.
 */
#include "tests/support/support.h"

namespace zyn::test {
namespace {

// expectNullsRefused gets only the function, whatever its signature, so covering a new function
// takes one more line. Nothing here enumerates the library: a function left off the list is not
// tried.
TEST(Vc1Arguments, NullPointers) {
    expectNullsRefused(zyniTransform4x4Inv_VC1_16s_C1IR);
    expectNullsRefused(zyniTransform4x4Inv_VC1_16s_C1R);
    expectNullsRefused(zyniTransform4x8Inv_VC1_16s_C1IR);
    expectNullsRefused(zyniTransform4x8Inv_VC1_16s_C1R);
    expectNullsRefused(zyniTransform8x4Inv_VC1_16s_C1IR);
    expectNullsRefused(zyniTransform8x4Inv_VC1_16s_C1R);
    expectNullsRefused(zyniTransform8x8Inv_VC1_16s_C1IR);
    expectNullsRefused(zyniTransform8x8Inv_VC1_16s_C1R);
    expectNullsRefused(zyniTransform4x4Fwd_VC1_16s_C1IR);
    expectNullsRefused(zyniTransform4x4Fwd_VC1_16s_C1R);
    expectNullsRefused(zyniTransform4x8Fwd_VC1_16s_C1IR);
    expectNullsRefused(zyniTransform4x8Fwd_VC1_16s_C1R);
    expectNullsRefused(zyniTransform8x4Fwd_VC1_16s_C1IR);
    expectNullsRefused(zyniTransform8x4Fwd_VC1_16s_C1R);
    expectNullsRefused(zyniTransform8x8Fwd_VC1_16s_C1IR);
    expectNullsRefused(zyniTransform8x8Fwd_VC1_16s_C1R);
    expectNullsRefused(zyniQuantInvInterNonuniform_VC1_16s_C1IR);
    expectNullsRefused(zyniQuantInvInterNonuniform_VC1_16s_C1R);
    expectNullsRefused(zyniQuantInvInterUniform_VC1_16s_C1IR);
    expectNullsRefused(zyniQuantInvInterUniform_VC1_16s_C1R);
    expectNullsRefused(zyniQuantInvIntraNonuniform_VC1_16s_C1IR);
    expectNullsRefused(zyniQuantInvIntraNonuniform_VC1_16s_C1R);
    expectNullsRefused(zyniQuantInvIntraUniform_VC1_16s_C1IR);
    expectNullsRefused(zyniQuantInvIntraUniform_VC1_16s_C1R);
    expectNullsRefused(zyniQuantInterNonuniform_VC1_16s_C1IR);
    expectNullsRefused(zyniQuantInterUniform_VC1_16s_C1IR);
    expectNullsRefused(zyniQuantIntraNonuniform_VC1_16s_C1IR);
    expectNullsRefused(zyniQuantIntraUniform_VC1_16s_C1IR);
    expectNullsRefused(zyniRangeMapping_VC1_8u_C1R);
    expectNullsRefused(zyniHadamard8x8Sum_VC1_16s);
    expectNullsRefused(zyniHadamard8x8Sum_VC1_8u16s);
    // The interpolators take one pointer to a parameter struct, so these lines cover only that
    // pointer. The null pointers inside the struct are tried by the Interpolation test below.
    expectNullsRefused(zyniInterpolateQPBicubic_VC1_8u_C1R);
    expectNullsRefused(zyniInterpolateQPBilinear_VC1_8u_C1R);
    expectNullsRefused(zyniInterpolateQPBilinear_VC1_8u_C2R);
    expectNullsRefused(zyniInterpolateICBicubicBlock_VC1_8u_C1R);
    expectNullsRefused(zyniInterpolateICBilinearBlock_VC1_8u_C1R);
    expectNullsRefused(zyniInterpolateICBilinearBlock_VC1_8u_C2R);
    expectNullsRefused(zyniFilterDeblockingChroma_HorEdge_VC1_8u_C1IR);
    expectNullsRefused(zyniFilterDeblockingChroma_HorEdge_VC1_8u_C2IR);
    expectNullsRefused(zyniFilterDeblockingChroma_VerEdge_VC1_8u_C1IR);
    expectNullsRefused(zyniFilterDeblockingChroma_VerEdge_VC1_8u_C2IR);
    expectNullsRefused(zyniFilterDeblockingLuma_HorEdge_VC1_8u_C1IR);
    expectNullsRefused(zyniFilterDeblockingLuma_VerEdge_VC1_8u_C1IR);
    expectNullsRefused(zyniSmoothingChroma_HorEdge_VC1_16s8u_C1R);
    expectNullsRefused(zyniSmoothingChroma_HorEdge_VC1_16s8u_P2C2R);
    expectNullsRefused(zyniSmoothingChroma_VerEdge_VC1_16s8u_C1R);
    expectNullsRefused(zyniSmoothingChroma_VerEdge_VC1_16s8u_P2C2R);
    expectNullsRefused(zyniSmoothingLuma_HorEdge_VC1_16s8u_C1R);
    expectNullsRefused(zyniSmoothingLuma_VerEdge_VC1_16s8u_C1R);
}

TEST(Vc1Arguments, Quantisers) {
    Untouched memory;
    // One side of each size is neither 4 nor 8: the height in 8x2 and 4x16, the width in 0x4 and
    // 12x8. The step of 2 is valid, so the size alone explains the refusal. Naming ZynSize once
    // lets the remaining braces convert to it.
    for (const ZynSize size : {ZynSize{8, 2}, {0, 4}, {4, 16}, {12, 8}}) {
        for (const auto call : {zyniQuantInvInterUniform_VC1_16s_C1IR, zyniQuantInvInterNonuniform_VC1_16s_C1IR})
            EXPECT_EQ(call(memory, 16, 2, size, memory), zynStatusSizeError);
        for (const auto call : {zyniQuantInvInterUniform_VC1_16s_C1R, zyniQuantInvInterNonuniform_VC1_16s_C1R})
            EXPECT_EQ(call(memory, 16, memory, 16, 2, size, memory), zynStatusSizeError);
        for (const auto call : {zyniQuantInterUniform_VC1_16s_C1IR, zyniQuantInterNonuniform_VC1_16s_C1IR})
            EXPECT_EQ(call(memory, 16, 2, size), zynStatusSizeError);
    }
    // Valid steps run from 2 to 62, so 1 and 63 lie just outside. The low 16 bits of 0x10002 are
    // 2, so narrowing the step before the check would let it through. The inverse quantisers have
    // no such range and use just those low bits.
    for (const int step : {1, 63, 0x10002}) {
        for (const auto call : {zyniQuantIntraUniform_VC1_16s_C1IR, zyniQuantIntraNonuniform_VC1_16s_C1IR})
            EXPECT_EQ(call(memory, 16, step), zynStatusOutOfRange);
        // The size 8x3 is wrong too, so the step must be checked before the size.
        for (const auto call : {zyniQuantInterUniform_VC1_16s_C1IR, zyniQuantInterNonuniform_VC1_16s_C1IR})
            EXPECT_EQ(call(memory, 16, step, {8, 3}), zynStatusOutOfRange);
    }
}

TEST(Vc1Arguments, RangeMapping) {
    Untouched memory;
    // These lie just below and above the valid 0 to 7. The size is empty, yet the call must not
    // return early with success: the value is checked first.
    for (const int value : {-1, 8})
        EXPECT_EQ(zyniRangeMapping_VC1_8u_C1R(memory, 16, memory, 16, {0, 0}, value), zynStatusOutOfRange);
    // With a valid value, a zero or negative side means there is nothing to map, which counts as
    // success and not as a size error.
    for (const ZynSize size : {ZynSize{0, 16}, {16, 0}, {-1, 16}, {16, -1}})
        EXPECT_EQ(zyniRangeMapping_VC1_8u_C1R(memory, 16, memory, 16, size, 7), zynStatusOk);
}

TEST(Vc1Arguments, Interpolation) {
    // Joins the two entry points of one filter, which must agree on the status for the same size,
    // position and rounding.
    struct Filter {
        ZynStatus (*plain)(const ZynInterpolationParamsVC1*);
        ZynStatus (*compensated)(const ZynICInterpolationParamsVC1*);
    };
    const Filter bilinear = {zyniInterpolateQPBilinear_VC1_8u_C1R, zyniInterpolateICBilinearBlock_VC1_8u_C1R};
    const Filter pairs = {zyniInterpolateQPBilinear_VC1_8u_C2R, zyniInterpolateICBilinearBlock_VC1_8u_C2R};
    const Filter bicubic = {zyniInterpolateQPBicubic_VC1_8u_C1R, zyniInterpolateICBicubicBlock_VC1_8u_C1R};
    // A size is judged as a whole and per filter: 16x8 is wrong for bilinear but right for
    // bicubic. The bicubic 8x16 case also has a dx of 4, outside 0 to 3, so the size check must
    // win. Bad positions and roundings are tried on bicubic alone, because the plain bilinear
    // functions accept them and ignore the higher bits.
    const struct {
        Filter filter;
        ZynSize size;
        int dx, dy, rounding;
        ZynStatus status;
    } cases[] = {{bilinear, {16, 8}, 0, 0, 0, zynStatusSizeError},   {bilinear, {4, 8}, 0, 0, 0, zynStatusSizeError},
                 {bilinear, {16, 99}, 0, 0, 0, zynStatusSizeError},  {pairs, {16, 16}, 0, 0, 0, zynStatusSizeError},
                 {pairs, {8, 99}, 0, 0, 0, zynStatusSizeError},      {bicubic, {8, 16}, 4, 0, 0, zynStatusSizeError},
                 {bicubic, {8, 4}, 0, 0, 0, zynStatusSizeError},     {bicubic, {32, 99}, 0, 0, 0, zynStatusSizeError},
                 {bicubic, {8, 8}, 4, 0, 0, zynStatusBadArgument},   {bicubic, {16, 8}, 1, -1, 0, zynStatusBadArgument},
                 {bicubic, {16, 16}, 0, 0, 2, zynStatusBadArgument}, {bicubic, {8, 8}, 1, 1, -1, zynStatusBadArgument}};
    Untouched memory;
    for (const auto& c : cases) {
        const auto expectStatus = [&](const uint8_t* from, uint8_t* to, ZynStatus status) {
            const ZynInterpolationParamsVC1 plain = {from, 32, to, 32, c.dx, c.dy, c.size, c.rounding};
            // The structs are filled by position, so the values must follow the order of the
            // fields. The frame is 32x32 with the block at its corner, which leaves only the case
            // and the two pointers as grounds for refusal.
            const ZynICInterpolationParamsVC1 compensated = {from, 32, to,   32,   memory, memory, {32, 32},   c.size,
                                                             0,    0,  c.dx, c.dy, 0,      0,      c.rounding, 0};
            EXPECT_EQ(c.filter.plain(&plain), status) << "case " << &c - cases;
            EXPECT_EQ(c.filter.compensated(&compensated), status) << "case " << &c - cases;
        };
        expectStatus(memory, memory, c.status);
        // The case keeps its bad size or argument here, so the null check has to come before the
        // others.
        expectStatus(nullptr, memory, zynStatusNullPointer);
        expectStatus(memory, nullptr, zynStatusNullPointer);
    }
}

}  // namespace
}  // namespace zyn::test
