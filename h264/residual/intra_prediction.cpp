// Intra prediction of single blocks, for encoders.
#include "h264/residual/intra_4x4.h"
#include "h264/residual/intra_whole_block.h"

using namespace zyn;
using namespace zyn::h264;

// Checks the arguments of single-block 8-bit intra prediction and hands them to the kernels, which
// read the neighbours around the block in the picture and write the prediction over it. The mode
// indexes tables, so its range is checked before any lookup. Missing neighbours are treated
// differently: 4x4 still predicts and warns, while 16x16 and chroma return an error and leave the
// block untouched.
ZynStatus zyniPredictIntra_4x4_H264_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep, ZynH264LumaIntraMode mode,
                                            ZynH264IntraAvailability availability) {
    if (anyNull(pSrcDst)) return zynStatusNullPointer;
    if (outside(srcDstStep, 4, INT32_MAX)) return zynStatusStepError;
    if (outside(mode, 0, kLumaIntraModes - 1)) return zynStatusOutOfRange;
    const Rows<uint8_t> block{pSrcDst, srcDstStep};
    store4x4(block, ownPredictIntra4x4_H264_C1R<uint8_t>(block, mode, availability, {}));
    // DC and a missing top-right group bring no warning, since both have a substitution rule.
    return lackingNeighbours(mode, availability) ? zynStatusWarnNoNeighbour : zynStatusOk;
}

ZynStatus zyniPredictIntra_16x16_H264_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep, ZynH264Intra16x16Mode mode,
                                              ZynH264IntraAvailability availability) {
    if (anyNull(pSrcDst)) return zynStatusNullPointer;
    return predictLuma16x16<uint8_t>({pSrcDst, srcDstStep}, mode, availability);
}

ZynStatus zyniPredictIntraChroma8x8_H264_8u_C1IR(uint8_t* pSrcDst, int32_t srcDstStep, ZynH264ChromaIntraMode mode,
                                                 ZynH264IntraAvailability availability) {
    if (anyNull(pSrcDst)) return zynStatusNullPointer;
    if (outside(srcDstStep, 8, INT32_MAX)) return zynStatusStepError;
    if (outside(mode, 0, kWholeBlockModes - 1)) return zynStatusOutOfRange;
    // Passing the availability twice gives both halves the same left neighbour.
    return kChromaPredictors<uint8_t, 8>[mode]({pSrcDst, srcDstStep}, availability, availability, {});
}
