/** The 8x8 and 2-4-8 discrete cosine transforms. */
#ifndef ZYNVC_DCT_H
#define ZYNVC_DCT_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A block of coefficients is 64 values. Unless it is called transposed, horizontal frequency u and vertical frequency v
 * are at index 8v + u. The DC is eight times the mean of the samples. All arithmetic is fixed-point and gives the same
 * bits on every machine. */

/** Inverse DCT of a transposed block (frequencies u, v at index 8u + v) into 8x8 samples, limited to 0..255, or into a
 *  residual, limited to -256..255. The P2C2R forms do two blocks, each by its own count, and write 8 rows of 16 values:
 *  pSrcU's in the even places, pSrcV's in the odd ones. The MPEG-1/2 decoders of mpeg2.h give such blocks when their
 *  scan and weights are transposed; that comment says how, and which count to pass.
 *
 *  `count` is the number of scan positions up to and including the last non-zero coefficient, so 1 for a lone DC, and
 *  chooses what is read:
 *      10 and more  all 64 coefficients;
 *      1..9         the 4x4 lowest frequencies, which hold the first ten positions of the zigzag and both alternate
 *                   scans; the others count as zero;
 *      0            the DC: every sample is DC / 8 rounded towards zero, which may be one off the transform's result;
 *      negative     the 16s8u forms as for 0; the 16s forms read nothing and write zeros.
 *
 *  The rounding is biased: samples are on average about 0.1 above those of an exact inverse DCT, which is outside the
 *  limits of IEEE 1180. Coefficients far beyond those of any picture wrap in 32-bit sums.
 *  @retval zynStatusNullPointer  a pointer is null.
 *  @retval zynStatusStepError    dstStep is below 1. */
ZYN_API ZynStatus zyniDCT8x8Inv_AANTransposed_16s8u_C1R(const int16_t* pSrc, uint8_t* pDst, int32_t dstStep,
                                                        int32_t count);
ZYN_API ZynStatus zyniDCT8x8Inv_AANTransposed_16s_C1R(const int16_t* pSrc, int16_t* pDst, int32_t dstStep,
                                                      int32_t count);
ZYN_API ZynStatus zyniDCT8x8Inv_AANTransposed_16s8u_P2C2R(const int16_t* pSrcU, const int16_t* pSrcV, uint8_t* pDst,
                                                          int32_t dstStep, int32_t countU, int32_t countV);
ZYN_API ZynStatus zyniDCT8x8Inv_AANTransposed_16s_P2C2R(const int16_t* pSrcU, const int16_t* pSrcV, int16_t* pDst,
                                                        int32_t dstStep, int32_t countU, int32_t countV);

/** Forward DCT of both channels of 8 rows of 16 interleaved bytes, U in the even and V in the odd ones.
 *  Mind that V's block comes first. The step is not checked.
 *  @retval zynStatusNullPointer  a pointer is null. */
ZYN_API ZynStatus zyniDCT8x8Fwd_8u16s_C2P2(const uint8_t* pSrc, int32_t srcStep, int16_t* pDstV, int16_t* pDstU);

/** The channels that are filled from their DC. Mind that bit 0 is V's. Other bits are ignored. */
typedef int32_t ZynDCTFlatFlags;
enum { zynDCTFlatV = 1, zynDCTFlatU = 2 };

/** Inverse DCT of two blocks into 8 rows of 16 interleaved bytes, limited to 0..255. It undoes
 *  zyniDCT8x8Fwd_8u16s_C2P2 to within 1. Of a flat channel only the DC is read, and every sample is DC >> 3: this
 *  rounds down, where the transform rounds to nearest. The step is not checked.
 *  @retval zynStatusNullPointer  a pointer is null, whatever the flags. */
ZYN_API ZynStatus zyniDCT8x8InvOrSet_16s8u_P2C2(const int16_t* pSrcU, const int16_t* pSrcV, uint8_t* pDst,
                                                int32_t dstStep, ZynDCTFlatFlags flags);

/** The 2-4-8 DCT of DV and its inverse, in place on 64 values. Coefficient rows 0..3 hold the vertical frequencies of
 *  the sums of line pairs, rows 4..7 those of their differences. Samples within -128..127 or 0..255 come back within 2.
 *  Larger ones, such as residuals, can wrap or saturate in the 16-bit steps of the inverse, and so do coefficients
 *  outside -2048..2047. The forward transform is much slower for samples outside that range.
 *  @retval zynStatusNullPointer  pSrcDst is null. */
ZYN_API ZynStatus zyniDCT2x4x8Frw_16s_C1I(int16_t* pSrcDst);
ZYN_API ZynStatus zyniDCT2x4x8Inv_16s_C1I(int16_t* pSrcDst);

#ifdef __cplusplus
}
#endif

#endif
