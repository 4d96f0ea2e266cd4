// Reconstruction of the luma of 8-bit macroblocks.
#include "h264/residual/block_walk.h"
#include "h264/residual/intra_whole_block.h"
#include "h264/residual/macroblock_arguments.h"

namespace zyn::h264 {
namespace {

using Grid4x4 = BlockGrid<4>;
using Grid8x8 = BlockGrid<8>;
using Scaled4x4 = TransformedResidual<Saturating16, 4, Leaves::residual>;
using Scaled8x8 = TransformedResidual<Saturating16, 8, Leaves::levels>;

// The 8x8 blocks of a half macroblock are transformed in 32 bits, and each pass is cut to 16.
class HalfScaled8x8 {
public:
    // `reconstructIntra` reads this side to pick the bypass residual, and skips its own mode check
    // because the side is not 4.
    static constexpr int kSide = 8;

    HalfScaled8x8(const int16_t* levelScale, uint32_t qp) : dequantise_(levelScale, qp) {}

    // Returns the residual rows to add to the prediction and also writes to `block`, so the
    // caller's coefficients do not survive the call.
    ZYN_INLINE Vectors<8> operator()(int16_t* block) const {
        Vectors<8> rows = loadBlock<8>(block);
        // With only a DC, both passes merely copy it to all 64 positions, so the transform can be
        // skipped. Every sample is then (dc + 32) >> 6: a scaled DC of 100 gives 132 >> 6 = 2
        // throughout.
        if (!hasAcLevels<int16_t>(rows)) {
            // Only the first row goes through the dequantiser, since the remaining rows hold
            // nothing to scale.
            const __m128i dc = dequantise_(Vectors<1>{rows[0]})[0];
            store<16>(block, dc);
            rows.fill(roundShift16<6>(splat16(_mm_cvtsi128_si32(dc))));
            return rows;
        }
        rows = dequantise_(rows);
        // The row pass works on four rows at a time, but the column pass needs all eight, so both
        // halves must be finished before it starts.
        const Vectors<16> values = inverseColumns8(firstPass(rows, 0), firstPass(rows, 4));
        // Row y lies in two vectors, its left four values in 2y and its right four in 2y + 1.
        // Rounding comes before narrowing because the column sums outgrow 16 bits: the largest
        // gain of a pass is 7.375, so inputs of up to 32768 reach about 241664, which is about
        // 3776 after the shift by 6 and fits again.
        ZYN_UNROLL
        for (int y = 0; y < 8; ++y)
            rows[y] = pack16s({roundShift32<6>(values[2 * y]), roundShift32<6>(values[2 * y + 1])});
        // On this path the buffer ends up holding the rounded residual, whereas the DC path above
        // leaves scaled coefficients in it.
        storeBlock(block, rows);
        return rows;
    }

private:
    // Widens rows `firstRow` to `firstRow` + 3 and runs the row pass on them. `firstRow` is 0 or
    // 4, as eight rows are loaded.
    ZYN_INLINE static Vectors<8> firstPass(const Vectors<8>& rows, int firstRow) {
        Vectors<8> values;
        ZYN_UNROLL
        for (int y = 0; y < 4; ++y) {
            // The halves are stored alternately, left then right for each row, which is the layout
            // `inverseRows8` takes and returns and `inverseColumns8` indexes with a stride of two.
            const Halves row = widen16s(rows[firstRow + y]);
            values[2 * y] = row.low;
            values[2 * y + 1] = row.high;
        }
        values = inverseRows8(values);
        // Keeps the low 16 bits of each value and extends their sign, so the first pass wraps
        // rather than saturates: 40000 becomes 40000 - 65536 = -25536. Dropping this step would
        // change the output for large coefficients only.
        ZYN_UNROLL
        for (__m128i& v : values) v = _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
        return values;
    }

    // Built once per call from the level scale and QP, then applied to every block, either to a
    // whole block or to its first row.
    ScaledDequantiser<int16_t, 8> dequantise_;
};

// The 4x4 blocks follow the DC block in a macroblock's mask.
uint32_t coded4x4(ZynH264CodedBlockMask mask) { return mask / zynH264CodedLumaBlock0 & Grid4x4::kAll; }

// Reads `Count` modes, four to a vector, so `Count` must be a multiple of four.
template <int Count>
bool anyUnknownMode(const int32_t* modes) {
    // Each lane collects the maximum of every fourth mode. The comparison is unsigned, so a
    // negative mode such as -1 counts as 0xFFFFFFFF and one upper bound catches both ends of the
    // range.
    __m128i largest = zero();
    for (const __m128i four : loadBlock<Count / 4>(modes)) largest = _mm_max_epu32(largest, four);
    const __m128i last = splat32(kLumaIntraModes - 1);
    // A lane equals `last` after the maximum only if its modes were all at most `last`. The byte
    // mask is 0xFFFF when all four lanes pass.
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_max_epu32(largest, last), last)) != 0xFFFF;
}

// `Residual` sets the block side and the arithmetic. `levelScale` must not be null even when the
// transform is bypassed and it goes unread.
template <class Residual>
ZYN_INLINE ZynStatus reconstructInter(int16_t** cursor, uint8_t* samples, uint32_t step, uint32_t coded, int32_t qp,
                                      const int16_t* levelScale, uint8_t transformBypass) {
    if (anyNullWithCursor(cursor, samples, levelScale)) return zynStatusNullPointer;
    if (outside(qp, 0, kLargestQp)) return zynStatusOutOfRange;
    // Comes after the checks, so bad arguments are reported even for a macroblock with no coded
    // blocks. The cursor and the samples stay as they were.
    if (!coded) return zynStatusOk;
    if (isBypassed(transformBypass, qp))
        addCodedBlocks(cursor, planeOf(samples, step), coded, BypassResidual<int16_t, Residual::kSide>());
    else
        addCodedBlocks(cursor, planeOf(samples, step), coded, Residual(levelScale, qp));
    return zynStatusOk;
}

// `count` is a run-time argument, so one instance per side serves both whole and half macroblocks.
template <int Side>
[[gnu::noinline]] ZynStatus reconstructBypassedIntra(int16_t** cursor, Rows<uint8_t> plane, const int32_t* modes,
                                                     int count, uint32_t coded, uint8_t edgeFlags) {
    return reconstructIntraBlocks(cursor, plane, modes, count, coded, edgeFlags, BypassResidual<int16_t, Side>());
}

// The first `Count` blocks. Only 4x4 blocks have their modes checked ahead.
template <class Residual, int Count>
ZYN_INLINE ZynStatus reconstructIntra(int16_t** cursor, uint8_t* samples, uint32_t step, const int32_t* modes,
                                      uint32_t coded, int32_t qp, uint8_t edgeFlags, const int16_t* levelScale,
                                      uint8_t transformBypass) {
    if (anyNullWithCursor(cursor, samples, modes, levelScale)) return zynStatusNullPointer;
    if (outside(qp, 0, kLargestQp)) return zynStatusOutOfRange;
    // Runs before anything is predicted, so an unknown 4x4 mode leaves the samples and the cursor
    // untouched.
    if constexpr (Residual::kSide == 4)
        if (anyUnknownMode<Count>(modes)) return zynStatusOutOfRange;
    const Rows<uint8_t> plane = planeOf(samples, step);
    if (isBypassed(transformBypass, qp))
        return reconstructBypassedIntra<Residual::kSide>(cursor, plane, modes, Count, coded, edgeFlags);
    return reconstructIntraBlocks(cursor, plane, modes, Count, coded, edgeFlags, Residual(levelScale, qp));
}

// Yields null when the mask has no DC bit. Otherwise the 16 DC levels come off the cursor, which
// must happen before the 4x4 blocks are walked, as they follow the DC in the coefficients.
int16_t* takeLumaDc(int16_t** cursor, ZynH264CodedBlockMask mask) {
    return mask & zynH264CodedLumaDC ? takeBlock<16>(*cursor) : nullptr;
}

// Transforms and scales a luma DC block. Results saturate.
ZYN_INLINE Vectors<2> ownTransformDequantLumaDC_H264_16s(const Vectors<2>& levels, int16_t scale, ScaleShifts shifts) {
    // The Hadamard transform precedes the scaling and already saturates: sixteen levels of 3000
    // would sum to 48000, but the first output stops at 32767 and only then is scaled.
    return scaleDc16<pack16s>(transformDc4x4<Saturating16>(levels), scale, shifts);
}

}  // namespace
}  // namespace zyn::h264

using namespace zyn;
using namespace zyn::h264;

ZynStatus zyniReconstructLumaInterMB_H264_16s8u_C1R(int16_t** ppCoeffs, uint8_t* pSrcDst, uint32_t srcDstStep,
                                                    ZynH264CodedBlockMask codedBlockMask, int32_t QP) {
    if (anyNullWithCursor(ppCoeffs, pSrcDst)) return zynStatusNullPointer;
    if (outside(QP, 0, kLargestQp)) return zynStatusOutOfRange;
    // `coded4x4` moves the bit of block 0 down to bit 0, which drops the DC bit.
    addCodedBlocks(ppCoeffs, planeOf(pSrcDst, srcDstStep), coded4x4(codedBlockMask), FlatResidual<Leaves::levels>(QP));
    return zynStatusOk;
}

ZynStatus zyniReconstructLumaInter4x4MB_H264_16s8u_C1R(int16_t** ppCoeffs, uint8_t* pSrcDst, uint32_t srcDstStep,
                                                       ZynH264CodedBlockMask codedBlockMask, int32_t QP,
                                                       const ZynH264LevelScale* levelScale, uint8_t transformBypass) {
    return reconstructInter<Scaled4x4>(ppCoeffs, pSrcDst, srcDstStep, coded4x4(codedBlockMask), QP, levelScale,
                                       transformBypass);
}

ZynStatus zyniReconstructLumaInter8x8MB_H264_16s8u_C1R(int16_t** ppCoeffs, uint8_t* pSrcDst, uint32_t srcDstStep,
                                                       ZynH264CodedBlockMask codedBlockMask, int32_t QP,
                                                       const ZynH264LevelScale* levelScale, uint8_t transformBypass) {
    // The 8x8 mask is used from bit 0, without the shift past a DC bit that the 4x4 masks need.
    return reconstructInter<Scaled8x8>(ppCoeffs, pSrcDst, srcDstStep, codedBlockMask & Grid8x8::kAll, QP, levelScale,
                                       transformBypass);
}

ZynStatus zyniReconstructLumaIntraMB_H264_16s8u_C1R(int16_t** ppCoeffs, uint8_t* pSrcDst, uint32_t srcDstStep,
                                                    const ZynH264LumaIntraMode* intraModes,
                                                    ZynH264CodedBlockMask codedBlockMask, int32_t QP,
                                                    ZynH264EdgeFlags edgeFlags) {
    if (anyNullWithCursor(ppCoeffs, pSrcDst, intraModes)) return zynStatusNullPointer;
    // All 16 modes are checked before the first block is predicted, since each block writes
    // samples that later ones may predict from.
    if (outside(QP, 0, kLargestQp) || anyUnknownMode<16>(intraModes)) return zynStatusOutOfRange;
    return reconstructIntraBlocks(ppCoeffs, planeOf(pSrcDst, srcDstStep), intraModes, 16, coded4x4(codedBlockMask),
                                  edgeFlags, FlatResidual<Leaves::levels>(QP));
}

ZynStatus zyniReconstructLumaIntraHalfMB_H264_16s8u_C1R(int16_t** ppCoeffs, uint8_t* pSrcDst, uint32_t srcDstStep,
                                                        const ZynH264LumaIntraMode* intraModes,
                                                        ZynH264CodedBlockMask codedBlockMask, int32_t QP,
                                                        ZynH264EdgeFlags edgeFlags) {
    if (anyNullWithCursor(ppCoeffs, pSrcDst, intraModes)) return zynStatusNullPointer;
    // A step of zero or one above `INT32_MAX` is refused here, ahead of the QP check, so a call
    // with both wrong reports the step.
    if (outside(srcDstStep, 1, INT32_MAX)) return zynStatusStepError;
    if (outside(QP, 0, kLargestQp)) return zynStatusOutOfRange;
    // The mask is passed on unshifted, so bit 0 stands for the first of the eight blocks.
    return reconstructIntraBlocks(ppCoeffs, planeOf(pSrcDst, srcDstStep), intraModes, 8, codedBlockMask, edgeFlags,
                                  FlatResidual<Leaves::residual>(QP));
}

ZynStatus zyniReconstructLumaIntra4x4MB_H264_16s8u_C1R(int16_t** ppCoeffs, uint8_t* pSrcDst, uint32_t srcDstStep,
                                                       const ZynH264LumaIntraMode* intraModes,
                                                       ZynH264CodedBlockMask codedBlockMask, int32_t QP,
                                                       ZynH264EdgeFlags edgeFlags, const ZynH264LevelScale* levelScale,
                                                       uint8_t transformBypass) {
    return reconstructIntra<Scaled4x4, 16>(ppCoeffs, pSrcDst, srcDstStep, intraModes, coded4x4(codedBlockMask), QP,
                                           edgeFlags, levelScale, transformBypass);
}

ZynStatus zyniReconstructLumaIntraHalf4x4MB_H264_16s8u_C1R(int16_t** ppCoeffs, uint8_t* pSrcDst, uint32_t srcDstStep,
                                                           const ZynH264LumaIntraMode* intraModes,
                                                           ZynH264CodedBlockMask codedBlockMask, int32_t QP,
                                                           ZynH264EdgeFlags edgeFlags,
                                                           const ZynH264LevelScale* levelScale,
                                                           uint8_t transformBypass) {
    // Eight blocks, hence eight modes checked, and a mask that starts at bit 0 rather than after a
    // DC bit.
    return reconstructIntra<Scaled4x4, 8>(ppCoeffs, pSrcDst, srcDstStep, intraModes, codedBlockMask, QP, edgeFlags,
                                          levelScale, transformBypass);
}

ZynStatus zyniReconstructLumaIntra8x8MB_H264_16s8u_C1R(int16_t** ppCoeffs, uint8_t* pSrcDst, uint32_t srcDstStep,
                                                       const ZynH264LumaIntraMode* intraModes,
                                                       ZynH264CodedBlockMask codedBlockMask, int32_t QP,
                                                       ZynH264EdgeFlags edgeFlags, const ZynH264LevelScale* levelScale,
                                                       uint8_t transformBypass) {
    return reconstructIntra<Scaled8x8, 4>(ppCoeffs, pSrcDst, srcDstStep, intraModes, codedBlockMask, QP, edgeFlags,
                                          levelScale, transformBypass);
}

ZynStatus zyniReconstructLumaIntraHalf8x8MB_H264_16s8u_C1R(int16_t** ppCoeffs, uint8_t* pSrcDst, uint32_t srcDstStep,
                                                           const ZynH264LumaIntraMode* intraModes,
                                                           ZynH264CodedBlockMask codedBlockMask, int32_t QP,
                                                           ZynH264EdgeFlags edgeFlags,
                                                           const ZynH264LevelScale* levelScale,
                                                           uint8_t transformBypass) {
    // Uses the 32-bit transform with wrapping between passes, unlike the whole-macroblock entry
    // and its saturating 16-bit lanes. The two can differ on coefficients that overflow, so their
    // residual types are not interchangeable.
    return reconstructIntra<HalfScaled8x8, 2>(ppCoeffs, pSrcDst, srcDstStep, intraModes, codedBlockMask, QP, edgeFlags,
                                              levelScale, transformBypass);
}

ZynStatus zyniReconstructLumaIntra16x16MB_H264_16s8u_C1R(int16_t** ppCoeffs, uint8_t* pSrcDst, uint32_t srcDstStep,
                                                         ZynH264Intra16x16Mode mode,
                                                         ZynH264CodedBlockMask codedBlockMask, int32_t QP,
                                                         ZynH264EdgeFlags edgeFlags) {
    if (anyNullWithCursor(ppCoeffs, pSrcDst)) return zynStatusNullPointer;
    if (outside(QP, 0, kLargestQp)) return zynStatusOutOfRange;
    const Rows<uint8_t> plane = planeOf(pSrcDst, srcDstStep);
    // Prediction overwrites the plane, so it must precede the residual. If it fails, the cursor
    // has not moved yet.
    if (const ZynStatus status = predictLuma16x16(plane, mode, availabilityOf(edgeFlags))) return status;
    const auto scaleDc = [QP](const Vectors<2>& levels) {
        // The first argument follows QP up to 12 and then stays there: QP 5 passes 5, QP 30 passes
        // 12. The table is still indexed by the full QP, which the range check above has bounded.
        const ScaleShifts shifts(std::min(QP, 12), 2);  // from QP 12 on, the factor includes the shift
        return ownTransformDequantLumaDC_H264_16s(levels, int16_t(ownH264FlatDequantLumaDC[QP]), shifts);
    };
    // `takeLumaDc` is evaluated before the call begins, so the walk over the 4x4 blocks starts
    // with the cursor already past the DC levels.
    addResidualWithDc<Grid4x4, FlatResidual<Leaves::levels>>(ppCoeffs, plane, takeLumaDc(ppCoeffs, codedBlockMask),
                                                             coded4x4(codedBlockMask), {}, scaleDc, QP);
    return zynStatusOk;
}

ZynStatus zyniReconstructLumaIntra_16x16MB_H264_16s8u_C1R(int16_t** ppCoeffs, uint8_t* pSrcDst, uint32_t srcDstStep,
                                                          ZynH264Intra16x16Mode mode,
                                                          ZynH264CodedBlockMask codedBlockMask, int32_t QP,
                                                          ZynH264EdgeFlags edgeFlags,
                                                          const ZynH264LevelScale* levelScale,
                                                          uint8_t transformBypass) {
    if (anyNullWithCursor(ppCoeffs, pSrcDst, levelScale)) return zynStatusNullPointer;
    if (outside(QP, 0, kLargestQp)) return zynStatusOutOfRange;
    const Rows<uint8_t> plane = planeOf(pSrcDst, srcDstStep);
    if (const ZynStatus status = predictLuma16x16(plane, mode, availabilityOf(edgeFlags))) return status;
    // Taken ahead of the branch because both paths need the cursor past the DC levels.
    int16_t* dc = takeLumaDc(ppCoeffs, codedBlockMask);
    const uint32_t coded = coded4x4(codedBlockMask);
    // All 16 DC values share the scale of position 0, since each is the DC coefficient of its own
    // 4x4 block.
    const auto scaleDc = [=](const Vectors<2>& levels) {
        return ownTransformDequantLumaDC_H264_16s(levels, levelScale[0], ScaleShifts(QP, kUnitShiftDc));
    };
    // The bypass path is not given `scaleDc`, so the DC levels are neither transformed nor scaled
    // there.
    if (isBypassed(transformBypass, QP))
        addBypassedWithDc<Grid4x4, Leaves::levels>(ppCoeffs, plane, dc, coded, {});
    else
        addResidualWithDc<Grid4x4, Scaled4x4>(ppCoeffs, plane, dc, coded, {}, scaleDc, levelScale, QP);
    return zynStatusOk;
}
