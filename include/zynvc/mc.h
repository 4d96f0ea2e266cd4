/** Half-sample motion compensation, block copies, averages and residual adds. */
#ifndef ZYNVC_MC_H
#define ZYNVC_MC_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Sizes in names are width x height. Every function here returns zynStatusNullPointer if a pointer is null, and has no
 * other failure: steps may be 0 or negative, and a null residual does not mean "no residual". A half-sample position
 * reads one more column of the reference if it is horizontal, one more row if it is vertical. Sums with a residual are
 * exact for every 16-bit value, then saturated to 0..255. */

/** Copies a block. */
ZYN_API ZynStatus zyniCopy16x16_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep);
ZYN_API ZynStatus zyniCopy8x8_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep);

/** Copies a block from a full- or half-sample position. Only bits 0 and 1 of `acc` and bit 0 of `rounding` count. */
ZYN_API ZynStatus zyniCopy16x16HP_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                         ZynHalfPelFlags acc, ZynRoundingControl rounding);
ZYN_API ZynStatus zyniCopy16x8HP_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                        ZynHalfPelFlags acc, ZynRoundingControl rounding);
ZYN_API ZynStatus zyniCopy8x8HP_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                       ZynHalfPelFlags acc, ZynRoundingControl rounding);
ZYN_API ZynStatus zyniCopy8x4HP_8u_C1R(const uint8_t* pSrc, int32_t srcStep, uint8_t* pDst, int32_t dstStep,
                                       ZynHalfPelFlags acc, ZynRoundingControl rounding);

/** The average (a + b + 1) >> 1 of two blocks, into a third or in place. */
ZYN_API ZynStatus zyniAverage16x16_8u_C1R(const uint8_t* pSrc1, int32_t src1Step, const uint8_t* pSrc2,
                                          int32_t src2Step, uint8_t* pDst, int32_t dstStep);
ZYN_API ZynStatus zyniAverage8x8_8u_C1R(const uint8_t* pSrc1, int32_t src1Step, const uint8_t* pSrc2, int32_t src2Step,
                                        uint8_t* pDst, int32_t dstStep);
ZYN_API ZynStatus zyniAverage16x16_8u_C1IR(const uint8_t* pSrc, int32_t srcStep, uint8_t* pSrcDst, int32_t srcDstStep);
ZYN_API ZynStatus zyniAverage8x8_8u_C1IR(const uint8_t* pSrc, int32_t srcStep, uint8_t* pSrcDst, int32_t srcDstStep);

/** Averages pSrcDst with the block that zyniCopy...HP would take from pSrc. `rounding` acts on that block alone; the
 *  final average always rounds up. */
ZYN_API ZynStatus zyniInterpolateAverage16x16_8u_C1IR(const uint8_t* pSrc, int32_t srcStep, uint8_t* pSrcDst,
                                                      int32_t srcDstStep, ZynHalfPelFlags acc,
                                                      ZynRoundingControl rounding);
ZYN_API ZynStatus zyniInterpolateAverage16x8_8u_C1IR(const uint8_t* pSrc, int32_t srcStep, uint8_t* pSrcDst,
                                                     int32_t srcDstStep, ZynHalfPelFlags acc,
                                                     ZynRoundingControl rounding);
ZYN_API ZynStatus zyniInterpolateAverage8x8_8u_C1IR(const uint8_t* pSrc, int32_t srcStep, uint8_t* pSrcDst,
                                                    int32_t srcDstStep, ZynHalfPelFlags acc,
                                                    ZynRoundingControl rounding);
ZYN_API ZynStatus zyniInterpolateAverage8x4_8u_C1IR(const uint8_t* pSrc, int32_t srcStep, uint8_t* pSrcDst,
                                                    int32_t srcDstStep, ZynHalfPelFlags acc,
                                                    ZynRoundingControl rounding);

/** Adds a block of residuals, or one value, to a block in place. */
ZYN_API ZynStatus zyniAdd8x8_16s8u_C1IRS(const int16_t* pSrc, int32_t srcStep, uint8_t* pSrcDst, int32_t srcDstStep);
ZYN_API ZynStatus zyniAddC8x8_16s8u_C1IR(int16_t value, uint8_t* pSrcDst, int32_t srcDstStep);

/** Adds the residuals at pSrc to the block that zyniCopy8x8HP_8u_C1R would take from pRef. */
ZYN_API ZynStatus zyniAdd8x8HP_16s8u_C1RS(const int16_t* pSrc, int32_t srcStep, const uint8_t* pRef, int32_t refStep,
                                          uint8_t* pDst, int32_t dstStep, ZynHalfPelFlags acc,
                                          ZynRoundingControl rounding);

/** Motion compensation: the prediction from a reference, plus a residual. The B forms predict from a forward and a
 *  backward reference, round each prediction by `roundControl`, and average the two rounding up.
 *  Only bits 2 and 3 of a type and bit 0 of `roundControl` count. */
ZYN_API ZynStatus zyniMC16x16_8u_C1(const uint8_t* pSrcRef, int32_t srcStep, const int16_t* pSrcResidual,
                                    int32_t residualStep, uint8_t* pDst, int32_t dstStep, ZynMCPredictionType mcType,
                                    ZynRoundingControl roundControl);
ZYN_API ZynStatus zyniMC16x8_8u_C1(const uint8_t* pSrcRef, int32_t srcStep, const int16_t* pSrcResidual,
                                   int32_t residualStep, uint8_t* pDst, int32_t dstStep, ZynMCPredictionType mcType,
                                   ZynRoundingControl roundControl);
ZYN_API ZynStatus zyniMC8x16_8u_C1(const uint8_t* pSrcRef, int32_t srcStep, const int16_t* pSrcResidual,
                                   int32_t residualStep, uint8_t* pDst, int32_t dstStep, ZynMCPredictionType mcType,
                                   ZynRoundingControl roundControl);
ZYN_API ZynStatus zyniMC8x8_8u_C1(const uint8_t* pSrcRef, int32_t srcStep, const int16_t* pSrcResidual,
                                  int32_t residualStep, uint8_t* pDst, int32_t dstStep, ZynMCPredictionType mcType,
                                  ZynRoundingControl roundControl);
ZYN_API ZynStatus zyniMC8x4_8u_C1(const uint8_t* pSrcRef, int32_t srcStep, const int16_t* pSrcResidual,
                                  int32_t residualStep, uint8_t* pDst, int32_t dstStep, ZynMCPredictionType mcType,
                                  ZynRoundingControl roundControl);
ZYN_API ZynStatus zyniMC16x16B_8u_C1(const uint8_t* pSrcRefF, int32_t srcStepF, ZynMCPredictionType mcTypeF,
                                     const uint8_t* pSrcRefB, int32_t srcStepB, ZynMCPredictionType mcTypeB,
                                     const int16_t* pSrcResidual, int32_t residualStep, uint8_t* pDst, int32_t dstStep,
                                     ZynRoundingControl roundControl);
ZYN_API ZynStatus zyniMC16x8B_8u_C1(const uint8_t* pSrcRefF, int32_t srcStepF, ZynMCPredictionType mcTypeF,
                                    const uint8_t* pSrcRefB, int32_t srcStepB, ZynMCPredictionType mcTypeB,
                                    const int16_t* pSrcResidual, int32_t residualStep, uint8_t* pDst, int32_t dstStep,
                                    ZynRoundingControl roundControl);
ZYN_API ZynStatus zyniMC8x16B_8u_C1(const uint8_t* pSrcRefF, int32_t srcStepF, ZynMCPredictionType mcTypeF,
                                    const uint8_t* pSrcRefB, int32_t srcStepB, ZynMCPredictionType mcTypeB,
                                    const int16_t* pSrcResidual, int32_t residualStep, uint8_t* pDst, int32_t dstStep,
                                    ZynRoundingControl roundControl);
ZYN_API ZynStatus zyniMC8x8B_8u_C1(const uint8_t* pSrcRefF, int32_t srcStepF, ZynMCPredictionType mcTypeF,
                                   const uint8_t* pSrcRefB, int32_t srcStepB, ZynMCPredictionType mcTypeB,
                                   const int16_t* pSrcResidual, int32_t residualStep, uint8_t* pDst, int32_t dstStep,
                                   ZynRoundingControl roundControl);
ZYN_API ZynStatus zyniMC8x4B_8u_C1(const uint8_t* pSrcRefF, int32_t srcStepF, ZynMCPredictionType mcTypeF,
                                   const uint8_t* pSrcRefB, int32_t srcStepB, ZynMCPredictionType mcTypeB,
                                   const int16_t* pSrcResidual, int32_t residualStep, uint8_t* pDst, int32_t dstStep,
                                   ZynRoundingControl roundControl);

/** The same for blocks 4 and 2 wide. Here `roundControl` is not masked: a half sample is (a + b + 1 - roundControl) / 2
 *  or (a + b + c + d + 2 - roundControl) / 4, truncated and not clamped, so pass 0 or 1.
 *  In the B forms pDst may be one of the references, with that reference's step. */
ZYN_API ZynStatus zyniMC4x8_8u_C1(const uint8_t* pSrcRef, int32_t srcStep, const int16_t* pSrcResidual,
                                  int32_t residualStep, uint8_t* pDst, int32_t dstStep, ZynMCPredictionType mcType,
                                  ZynRoundingControl roundControl);
ZYN_API ZynStatus zyniMC4x4_8u_C1(const uint8_t* pSrcRef, int32_t srcStep, const int16_t* pSrcResidual,
                                  int32_t residualStep, uint8_t* pDst, int32_t dstStep, ZynMCPredictionType mcType,
                                  ZynRoundingControl roundControl);
ZYN_API ZynStatus zyniMC4x2_8u_C1(const uint8_t* pSrcRef, int32_t srcStep, const int16_t* pSrcResidual,
                                  int32_t residualStep, uint8_t* pDst, int32_t dstStep, ZynMCPredictionType mcType,
                                  ZynRoundingControl roundControl);
ZYN_API ZynStatus zyniMC2x4_8u_C1(const uint8_t* pSrcRef, int32_t srcStep, const int16_t* pSrcResidual,
                                  int32_t residualStep, uint8_t* pDst, int32_t dstStep, ZynMCPredictionType mcType,
                                  ZynRoundingControl roundControl);
ZYN_API ZynStatus zyniMC2x2_8u_C1(const uint8_t* pSrcRef, int32_t srcStep, const int16_t* pSrcResidual,
                                  int32_t residualStep, uint8_t* pDst, int32_t dstStep, ZynMCPredictionType mcType,
                                  ZynRoundingControl roundControl);
ZYN_API ZynStatus zyniMC4x8B_8u_C1(const uint8_t* pSrcRefF, int32_t srcStepF, ZynMCPredictionType mcTypeF,
                                   const uint8_t* pSrcRefB, int32_t srcStepB, ZynMCPredictionType mcTypeB,
                                   const int16_t* pSrcResidual, int32_t residualStep, uint8_t* pDst, int32_t dstStep,
                                   ZynRoundingControl roundControl);
ZYN_API ZynStatus zyniMC4x4B_8u_C1(const uint8_t* pSrcRefF, int32_t srcStepF, ZynMCPredictionType mcTypeF,
                                   const uint8_t* pSrcRefB, int32_t srcStepB, ZynMCPredictionType mcTypeB,
                                   const int16_t* pSrcResidual, int32_t residualStep, uint8_t* pDst, int32_t dstStep,
                                   ZynRoundingControl roundControl);
ZYN_API ZynStatus zyniMC4x2B_8u_C1(const uint8_t* pSrcRefF, int32_t srcStepF, ZynMCPredictionType mcTypeF,
                                   const uint8_t* pSrcRefB, int32_t srcStepB, ZynMCPredictionType mcTypeB,
                                   const int16_t* pSrcResidual, int32_t residualStep, uint8_t* pDst, int32_t dstStep,
                                   ZynRoundingControl roundControl);
ZYN_API ZynStatus zyniMC2x4B_8u_C1(const uint8_t* pSrcRefF, int32_t srcStepF, ZynMCPredictionType mcTypeF,
                                   const uint8_t* pSrcRefB, int32_t srcStepB, ZynMCPredictionType mcTypeB,
                                   const int16_t* pSrcResidual, int32_t residualStep, uint8_t* pDst, int32_t dstStep,
                                   ZynRoundingControl roundControl);
ZYN_API ZynStatus zyniMC2x2B_8u_C1(const uint8_t* pSrcRefF, int32_t srcStepF, ZynMCPredictionType mcTypeF,
                                   const uint8_t* pSrcRefB, int32_t srcStepB, ZynMCPredictionType mcTypeB,
                                   const int16_t* pSrcResidual, int32_t residualStep, uint8_t* pDst, int32_t dstStep,
                                   ZynRoundingControl roundControl);

/** Motion compensation of interleaved chroma: rows of eight U, V pairs, with a residual interleaved alike. A sample's
 *  neighbour lies two bytes on, so a horizontal half position reads two more bytes a row.
 *  The 16x4 forms are interleaved too, though their names do not say so. Only bit 0 of `roundControl` counts. */
ZYN_API ZynStatus zyniMC16x8UV_8u_C1(const uint8_t* pSrcRef, int32_t srcStep, const int16_t* pSrcResidual,
                                     int32_t residualStep, uint8_t* pDst, int32_t dstStep, ZynMCPredictionType mcType,
                                     ZynRoundingControl roundControl);
ZYN_API ZynStatus zyniMC16x4_8u_C1(const uint8_t* pSrcRef, int32_t srcStep, const int16_t* pSrcResidual,
                                   int32_t residualStep, uint8_t* pDst, int32_t dstStep, ZynMCPredictionType mcType,
                                   ZynRoundingControl roundControl);
ZYN_API ZynStatus zyniMC16x8BUV_8u_C1(const uint8_t* pSrcRefF, int32_t srcStepF, ZynMCPredictionType mcTypeF,
                                      const uint8_t* pSrcRefB, int32_t srcStepB, ZynMCPredictionType mcTypeB,
                                      const int16_t* pSrcResidual, int32_t residualStep, uint8_t* pDst, int32_t dstStep,
                                      ZynRoundingControl roundControl);
ZYN_API ZynStatus zyniMC16x4B_8u_C1(const uint8_t* pSrcRefF, int32_t srcStepF, ZynMCPredictionType mcTypeF,
                                    const uint8_t* pSrcRefB, int32_t srcStepB, ZynMCPredictionType mcTypeB,
                                    const int16_t* pSrcResidual, int32_t residualStep, uint8_t* pDst, int32_t dstStep,
                                    ZynRoundingControl roundControl);

/** Interleaved chroma with the residual in two planes: pSrcU for the even bytes, pSrcV for the odd. The width counts
 *  pairs. Two-sample averages follow bit 0 of `roundControl`; four-sample ones round ties down unless it is 0. */
ZYN_API ZynStatus zyniMC8x8_16s8u_P2C2R(const uint8_t* pSrcRef, int32_t srcStep, const int16_t* pSrcU,
                                        const int16_t* pSrcV, int32_t srcUVStep, uint8_t* pDst, int32_t dstStep,
                                        ZynMCPredictionType mcType, ZynRoundingControl roundControl);
ZYN_API ZynStatus zyniMC8x4_16s8u_P2C2R(const uint8_t* pSrcRef, int32_t srcStep, const int16_t* pSrcU,
                                        const int16_t* pSrcV, int32_t srcUVStep, uint8_t* pDst, int32_t dstStep,
                                        ZynMCPredictionType mcType, ZynRoundingControl roundControl);
ZYN_API ZynStatus zyniMC8x8B_16s8u_P2C2R(const uint8_t* pSrcRefF, int32_t srcStepF, ZynMCPredictionType mcTypeF,
                                         const uint8_t* pSrcRefB, int32_t srcStepB, ZynMCPredictionType mcTypeB,
                                         const int16_t* pSrcU, const int16_t* pSrcV, int32_t srcUVStep, uint8_t* pDst,
                                         int32_t dstStep, ZynRoundingControl roundControl);
ZYN_API ZynStatus zyniMC8x4B_16s8u_P2C2R(const uint8_t* pSrcRefF, int32_t srcStepF, ZynMCPredictionType mcTypeF,
                                         const uint8_t* pSrcRefB, int32_t srcStepB, ZynMCPredictionType mcTypeB,
                                         const int16_t* pSrcU, const int16_t* pSrcV, int32_t srcUVStep, uint8_t* pDst,
                                         int32_t dstStep, ZynRoundingControl roundControl);

#ifdef __cplusplus
}
#endif

#endif
