// The encoder's side of an intra macroblock: the cheapest modes, their levels, and what a decoder will make of them.
#include "avs/intra_prediction.h"
#include "avs/transform.h"
#include "me/subtract.h"

namespace zyn::avs {
namespace {

// Each is one past the last mode tried, because a mode doubles as an index into its predictor
// table.
constexpr int32_t kLumaModes = zynAVSLumaDownRight + 1, kChromaModes = zynAVSChromaPlane + 1;

// The reconstruction is also the scratch area of the search: each candidate's prediction
// overwrites it, and the residual is later added on top.
struct Block {
    Rows<const uint8_t> source;
    Rows<uint8_t> reconstruction;
};

// Only the returned sum of absolute differences matters here. The differences that come with it go
// to a local array and are dropped.
ZYN_INLINE uint32_t costOfPrediction(const Block& block) {
    int16_t unused[64];
    return ownSubSAD8x8_8u16s_C1R(block.source, block.reconstruction, rowsOfSamples(unused, 8));
}

// Returns the first of the cheapest modes for blocks that share one, and leaves its prediction in them. Among the
// modes is DC, which needs no neighbour.
template <size_t Count>
ZYN_INLINE int32_t predictBest(const std::array<Block, Count>& blocks, const Predictor* predictors, int32_t modes,
                               ZynAVSEdgeFlags missing) {
    // Stops at the first block whose neighbour is missing, so a mode counts only if it works for
    // all the blocks that share it.
    const auto predict = [&](int32_t mode) {
        for (const Block& block : blocks)
            if (!predictors[mode](block.reconstruction, missing)) return false;
        return true;
    };
    int32_t best = 0;
    uint32_t lowestCost = UINT32_MAX;
    for (int32_t mode = 0; mode < modes; ++mode) {
        if (!predict(mode)) continue;
        uint32_t cost = 0;
        for (const Block& block : blocks) cost += costOfPrediction(block);
        // The strict comparison keeps the earlier mode on a tie: costs of 900, 700 and 700 choose
        // mode 1. `best` has to be updated first, while `lowestCost` still holds the old minimum.
        best = cost < lowestCost ? mode : best;
        lowestCost = std::min(cost, lowestCost);
    }
    // The blocks still hold the last mode that could be predicted, not necessarily the best one,
    // so the winner is predicted again.
    predict(best);
    return best;
}

// Appends the levels of predicted blocks to the caller's buffer. A block without any leaves its slot to the next.
class ResidualCoder {
public:
    ResidualCoder(int16_t* slot, int32_t qp) : slot_(slot), qp_(qp) {}

    // Needs the prediction in `block.reconstruction` and room for 64 levels at the slot, even if
    // the block ends up uncoded. If only blocks 0 and 2 have levels, they fill the first two
    // slots, `coded_` becomes 5 and the slot moves by 128.
    void code(int index, const Block& block) {
        ownSubSAD8x8_8u16s_C1R(block.source, block.reconstruction, rowsOfSamples(slot_, 8));
        const int32_t count = ownTransformQuant8x8Fwd_AVS_16s_C1(slot_, slot_, qp_, true);
        // The prediction already is the reconstruction here, as a decoder adds nothing to a block
        // that isn't coded.
        if (count == 0) return;
        ownReconstructBlock8x8_AVS_16s8u_C1R(slot_, block.reconstruction, count, qp_);
        coded_ |= 1 << index;
        slot_ += 64;
    }

    ZynStatus finish(int16_t** cursor, int32_t* cbp) const {
        if (coded_ != 0) *cursor = slot_;
        *cbp = coded_;
        return zynStatusOk;
    }

private:
    int16_t* slot_;
    int32_t qp_;
    int32_t coded_ = 0;
};

}  // namespace
}  // namespace zyn::avs

using namespace zyn;
using namespace zyn::avs;

ZynStatus zyniDisassembleLumaIntra_AVS_16s8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pRec, int32_t recStep,
                                                 int16_t** ppDstCoeff, ZynAVSLumaIntraMode* pIntraPredModes,
                                                 int32_t* pCbp, int32_t QP, ZynAVSEdgeFlags edgeFlags) {
    // The order matters: `ppDstCoeff` is known not to be null before the second test dereferences
    // it.
    if (anyNull(pSrc, pRec, ppDstCoeff) || anyNull(*ppDstCoeff, pIntraPredModes, pCbp)) return zynStatusNullPointer;
    if (outside(QP, 0, kLargestLumaQp)) return zynStatusOutOfRange;
    ResidualCoder coder(*ppDstCoeff, QP);
    // A block is reconstructed before the next is predicted, since block 1 takes its left
    // neighbours from block 0, as a decoder would.
    for (int i = 0; i < 4; ++i) {
        const Block block{lumaBlock<const uint8_t>({pSrc, srcStep}, i), lumaBlock<uint8_t>({pRec, recStep}, i)};
        pIntraPredModes[i] =
            predictBest<1>({block}, ownLumaPredictors_AVS.data(), kLumaModes, missingAtLumaBlock(edgeFlags, i));
        coder.code(i, block);
    }
    return coder.finish(ppDstCoeff, pCbp);
}

ZynStatus zyniDisassembleChroma420Intra_AVS_16s8u_C1R(const uint8_t* const pSrc[2], int32_t srcStep,
                                                      uint8_t* const pRec[2], int32_t recStep, int16_t** ppDstCoeff,
                                                      ZynAVSChromaIntraMode* pChromaMode, int32_t* pCbp, int32_t QP,
                                                      ZynAVSEdgeFlags edgeFlags) {
    if (anyNull(pSrc, pRec, ppDstCoeff) || anyNull(pSrc[0], pSrc[1], pRec[0], pRec[1], *ppDstCoeff, pChromaMode, pCbp))
        return zynStatusNullPointer;
    if (outside(QP, 0, kLargestChromaQp)) return zynStatusOutOfRange;
    // Both planes share one mode, so the search compares the sum of their two costs.
    const Block u{{pSrc[0], srcStep}, {pRec[0], recStep}}, v{{pSrc[1], srcStep}, {pRec[1], recStep}};
    *pChromaMode =
        predictBest<2>({u, v}, ownChromaPredictors_AVS.data(), kChromaModes, missingAtChromaBlock(edgeFlags));
    ResidualCoder coder(*ppDstCoeff, QP);
    coder.code(0, u);
    coder.code(1, v);
    return coder.finish(ppDstCoeff, pCbp);
}
