/*
 * Chooses 3x3 kernels from tables by sample type and channel count, and sends a mask code for
 * single-channel bytes to the 3x3 or 5x5 filter once the arguments are checked.
 */
#include "postproc/lowpass/engine.h"

namespace zyn::postproc {

// The pairing by type ends at slot 5: slots 6 and 7 both hold the plain byte kernel, so slot 7 is
// not weighted.
constexpr std::array<LowpassRowFunction, 9> ownLowpass3x3RowFuncs = {
    ownFilterLowpass3x3Row<uint8_t>, ownFilterLowpass3x3Row<uint8_t, 2>,  //
    ownFilterLowpass3x3Row<int16_t>, ownFilterLowpass3x3Row<int16_t, 2>,  //
    ownFilterLowpass3x3Row<float>,   ownFilterLowpass3x3Row<float, 2>,    //
    ownFilterLowpass3x3Row<uint8_t>, ownFilterLowpass3x3Row<uint8_t>,     //
    ownFilterLowpass3x3Row<int8_t>};

constexpr auto ownLowpass3x3OutFuncs = generateLowpassOutFunctions<3>();

ZynStatus ownzyniFilterLowpass3x3(const void* pSrc, int32_t srcStep, void* pDst, int32_t dstStep, ZynSize roiSize,
                                  int32_t dataType, int32_t channels) {
    const LowpassJob job = lowpassJobOf(pSrc, srcStep, pDst, dstStep, roiSize, dataType, channels);
    // Three channels of 16-bit samples take row slot 2 and output slot 4 * 1 + 3 = 7. Sums down a
    // column do not depend on the channel count.
    return runLowpass3x3(job, ownLowpass3x3RowFuncs[2 * dataType], ownLowpass3x3OutFuncs[4 * dataType + channels]);
}

ZynStatus ownFilterLowpass_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep, ZynSize roiSize,
                                  int32_t maskCode) {
    if (const ZynStatus status = checkLowpass({pSrc, srcStep}, {pDst, dstStep}, roiSize)) return status;
    switch (maskCode) {
        case kLowpassMask3x3: return ownzyniFilterLowpass3x3(pSrc, srcStep, pDst, dstStep, roiSize, kLowpass8u, 1);
        case kLowpassMask5x5: return ownzyniFilterLowpass5x5(pSrc, srcStep, pDst, dstStep, roiSize, kLowpass8u, 1);
        default: return zynStatusMaskSizeError;
    }
}

}  // namespace zyn::postproc
