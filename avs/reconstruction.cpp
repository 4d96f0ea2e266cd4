// Reconstruction of intra and inter macroblocks from their coefficient blocks.
#include <bit>

#include "avs/intra_prediction.h"
#include "avs/transform.h"

namespace zyn::avs {
namespace {

// The coded blocks of one call.
struct Residuals {
    // Points to the next coded block. Uncoded blocks take no space here, so it moves by 64 only
    // when one is added.
    const int16_t* levels;
    // Indexed by block number, not by order among the coded blocks, so uncoded blocks keep an
    // entry that is not read.
    const int32_t* counts;
    uint32_t coded;  // a bit for each block
    int32_t qp;

    // The counts may be null when no block is coded, but the levels may not. Callers run this
    // before they touch a sample or the cursor, so an error leaves both as they were.
    ZYN_INLINE ZynStatus check(int32_t largestQp) const {
        if (anyNull(levels) || (anyNull(counts) && coded != 0)) return zynStatusNullPointer;
        return outside(qp, 0, largestQp) ? zynStatusOutOfRange : zynStatusOk;
    }

    // A count of 0 for a coded block doesn't skip it: the inverse transform then reads all 64
    // levels.
    ZYN_INLINE void addNext(int block, Rows<uint8_t> samples) {
        ownReconstructBlock8x8_AVS_16s8u_C1R(levels, samples, counts[block], qp);
        levels += 64;
    }

    ZYN_INLINE void addIfCoded(int block, Rows<uint8_t> samples) {
        if (coded >> block & 1) addNext(block, samples);
    }
};

// Blocks 0 and 1 lie at `starts`, and blocks 2 and 3 eight rows lower.
ZYN_INLINE ZynStatus reconstructInter(const int16_t** cursor, std::array<uint8_t*, 2> starts, ptrdiff_t step,
                                      const int32_t* counts, int32_t cbp, int32_t qp, int32_t largestQp) {
    Residuals residuals{*cursor, counts, cbp & 15u, qp};
    if (const ZynStatus status = residuals.check(largestQp)) return status;
    // Visits the set bits from the lowest up, each step clearing the one just handled. With cbp
    // 10, block 1 takes the first 64 levels and block 3 the next 64.
    for (uint32_t rest = residuals.coded; rest != 0; rest &= rest - 1) {
        const int block = std::countr_zero(rest);
        // Bit 0 of the block number picks the start, and bit 1 adds 4 * 2 = 8 rows.
        residuals.addNext(block, Rows<uint8_t>{starts[block & 1], step}.at(0, 4 * (block & 2)));
    }
    *cursor = residuals.levels;
    return zynStatusOk;
}

}  // namespace
}  // namespace zyn::avs

using namespace zyn;
using namespace zyn::avs;

ZynStatus zyniReconstructLumaIntra_AVS_16s8u_C1R(const int16_t** ppSrcCoeff, uint8_t* pSrcDst, int32_t srcDstStep,
                                                 const ZynAVSLumaIntraMode* pIntraPredModes, const int32_t* pNumCoeff,
                                                 int32_t cbp, int32_t QP, ZynAVSEdgeFlags edgeFlags) {
    if (anyNull(ppSrcCoeff, pSrcDst, pIntraPredModes)) return zynStatusNullPointer;
    Residuals residuals{*ppSrcCoeff, pNumCoeff, cbp & 15u, QP};
    if (const ZynStatus status = residuals.check(kLargestLumaQp)) return status;
    bool predicted = true;
    // Prediction and residual alternate block by block, because later blocks predict from the
    // finished samples of earlier ones.
    ZYN_UNROLL
    for (int i = 0; i < 4; ++i) {
        const Rows<uint8_t> block = lumaBlock<uint8_t>({pSrcDst, srcDstStep}, i);
        // The mask keeps any mode value inside the table of eight. A failed prediction leaves the
        // block's old samples, but the loop goes on: the residual is still added and the levels
        // still consumed, so the cursor ends in the right place for the next macroblock and the
        // caller gets a warning instead of an error.
        predicted &= ownLumaPredictors_AVS[pIntraPredModes[i] & 7](block, missingAtLumaBlock(edgeFlags, i));
        residuals.addIfCoded(i, block);
    }
    *ppSrcCoeff = residuals.levels;
    return predicted ? zynStatusOk : zynStatusWarnNoNeighbour;
}

ZynStatus zyniReconstructChromaIntra_AVS_16s8u_C1R(const int16_t** ppSrcCoeff, uint8_t* pSrcDstU, uint8_t* pSrcDstV,
                                                   int32_t srcDstStep, ZynAVSChromaIntraMode chromaMode,
                                                   const int32_t* pNumCoeff, int32_t cbp, int32_t QP,
                                                   ZynAVSEdgeFlags edgeFlags) {
    if (anyNull(ppSrcCoeff, pSrcDstU, pSrcDstV)) return zynStatusNullPointer;
    // Bit 0 of the pattern stands for U and bit 1 for V; higher bits are ignored.
    Residuals residuals{*ppSrcCoeff, pNumCoeff, cbp & 3u, QP};
    if (const ZynStatus status = residuals.check(kLargestChromaQp)) return status;
    bool predicted = true;
    ZYN_UNROLL
    for (int i = 0; i < 2; ++i) {
        const Rows<uint8_t> block{i == 0 ? pSrcDstU : pSrcDstV, srcDstStep};
        // Both planes use the same mode and the same edge flags, so they succeed or fail by the
        // same neighbours.
        predicted &= ownChromaPredictors_AVS[chromaMode & 3](block, missingAtChromaBlock(edgeFlags));
        residuals.addIfCoded(i, block);
    }
    *ppSrcCoeff = residuals.levels;
    return predicted ? zynStatusOk : zynStatusWarnNoNeighbour;
}

ZynStatus zyniReconstructLumaInter_AVS_16s8u_C1R(const int16_t** ppSrcCoeff, uint8_t* pSrcDst, int32_t srcDstStep,
                                                 const int32_t* pNumCoeff, int32_t cbp, int32_t QP) {
    if (anyNull(ppSrcCoeff, pSrcDst)) return zynStatusNullPointer;
    // The two starts are the left and right halves of one plane, which makes blocks 0..3 the
    // quarters of the macroblock in raster order.
    return reconstructInter(ppSrcCoeff, {pSrcDst, pSrcDst + 8}, srcDstStep, pNumCoeff, cbp, QP, kLargestLumaQp);
}

ZynStatus zyniReconstructChromaInter_AVS_16s8u_C1R(const int16_t** ppSrcCoeff, uint8_t* pSrcDstU, uint8_t* pSrcDstV,
                                                   int32_t srcDstStep, const int32_t* pNumCoeff, int32_t cbp,
                                                   int32_t QP) {
    if (anyNull(ppSrcCoeff, pSrcDstU, pSrcDstV)) return zynStatusNullPointer;
    // Here the starts are two planes, so even blocks belong to U and odd ones to V. Bits 2 and 3
    // of `cbp` reach eight rows further down in each plane; a caller with only eight chroma rows
    // must leave them clear.
    return reconstructInter(ppSrcCoeff, {pSrcDstU, pSrcDstV}, srcDstStep, pNumCoeff, cbp, QP, kLargestChromaQp);
}
