// The 8x8 DCT between 8-bit samples and coefficients in natural order.
#pragma once

#include "zynvc/types.h"

namespace zyn::dct {

// These return zynStatusNullPointer, then zynStatusStepError for a step below 1.
ZynStatus ownDCT8x8Fwd_8u16s_C1R(const uint8_t* pSrc, int32_t srcStep, int16_t* pDst);
ZynStatus ownDCT8x8Inv_16s8u_C1R(const int16_t* pSrc, uint8_t* pDst, int32_t dstStep);

}  // namespace zyn::dct
