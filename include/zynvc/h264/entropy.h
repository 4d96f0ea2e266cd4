/** H.264 CAVLC and Exp-Golomb coding. */
#ifndef ZYNVC_H264_ENTROPY_H
#define ZYNVC_H264_ENTROPY_H

#include "../core.h"

#ifdef __cplusplus
extern "C" {
#endif

/** Reads one Exp-Golomb code from a word bit cursor: ue(v) if isSigned is 0, else se(v). The 16-bit form stores the
 *  low 16 bits of that value.
 *  @retval zynStatusNullPointer  a pointer or *ppBitStream is null.
 *  @retval zynStatusBadArgument  *pOffset is outside 0..31.
 *  @retval zynStatusCodeError    32 zero bits come first; the cursor and *pDst are unchanged. */
ZYN_API ZynStatus zyniDecodeExpGolombOne_H264_1u16s(uint32_t** ppBitStream, int32_t* pOffset, int16_t* pDst,
                                                    uint8_t isSigned);
ZYN_API ZynStatus zyniDecodeExpGolombOne_H264_1u32s(uint32_t** ppBitStream, int32_t* pOffset, int32_t* pDst,
                                                    int32_t isSigned);

/* The coefficient buffer (ZynH264CoeffBuffer)
 *
 * The CAVLC decoders append blocks to an array of the caller's, and the reconstruction functions consume them in the
 * same order. Both take `ppCoeffs`, the address of a pointer into the array, and move that pointer past each block.
 * Blocks lie back to back, each in raster order: 16 values for a 4x4 block or the luma DC, 4 for 4:2:0 chroma DC, 8 for
 * 4:2:2 chroma DC (four rows of two), 64 for an 8x8 block, which the caller assembles. A block of zeros is not stored.
 *
 * The CAVLC code tables
 *
 * The caller builds them with zyniHuffmanTableInitAlloc_32s from Tables 9-5 and 9-7 to 9-10 of the standard.
 *  - A coeff_token table has the values TotalCoeff * 256 + TrailingOnes.
 *  - ppTblTotalZeros is indexed by TotalCoeff: 1..15 for 4x4 blocks, 1..3 and 1..7 for chroma DC.
 *  - ppTblRunBefore is indexed by zerosLeft: 1..14, 1..3 and 1..7. From 7 up all entries are the same table.
 * Entry 0 of the two arrays is never read. */

/** Decodes residual_block_cavlc for a 4x4 block, and stores TotalCoeff in *pNumCoeff. Unless that is 0, it appends the
 *  block to the coefficient buffer. *pOffset must be 0..31; it is not checked.
 *  ppTblCoeffToken holds the tables for nC 0..1, 2..3 and 4..7; from 8 up none is needed. pScan gives the raster
 *  position 0..15 of each of the 16 scan indices. maxNumCoeff is 16, or 15 for an AC block, whose scan index 0 stays 0.
 *  A run_before above zerosLeft counts as zerosLeft. The 16-bit form takes levelCode modulo 65536; the 32-bit form is
 *  exact. With the standard's tables no stream, however damaged, takes a call further than 1,200 bits.
 *  @retval zynStatusNullPointer  a pointer, *ppBitStream or *ppCoeffs is null.
 *  @retval zynStatusOutOfRange   maxNumCoeff is neither 15 nor 16, or nC is negative.
 *  @retval zynStatusNullPointer  the coeff_token table for nC is null.
 *  @retval zynStatusCodeError    coeff_token is no code, counts more than the block holds, or has more trailing ones
 *                                than coefficients. Nothing is written.
 *  After a later failure *pNumCoeff is set, the block is zero but for the coefficients placed so far, and *ppCoeffs has
 *  not moved:
 *  @retval zynStatusCodeError    level_prefix exceeds 34, total_zeros is no code or does not fit the block, or
 *                                run_before is no code. The bit cursor has not moved.
 *  @retval zynStatusNullPointer  the total_zeros or run_before table that the block needs is null. The bit cursor is
 *                                not restored: it stands after the last code that was read. */
ZYN_API ZynStatus zyniDecodeCAVLCCoeffs_H264_1u16s(uint32_t** ppBitStream, int32_t* pOffset, int16_t* pNumCoeff,
                                                   int16_t** ppCoeffs, int32_t nC, int16_t maxNumCoeff,
                                                   const ZynVlcTable** ppTblCoeffToken,
                                                   const ZynVlcTable** ppTblTotalZeros,
                                                   const ZynVlcTable** ppTblRunBefore, const int32_t* pScan);
ZYN_API ZynStatus zyniDecodeCAVLCCoeffs_H264_1u32s(uint32_t** ppBitStream, int32_t* pOffset, int16_t* pNumCoeff,
                                                   int32_t** ppCoeffs, int32_t nC, int16_t maxNumCoeff,
                                                   const ZynVlcTable** ppTblCoeffToken,
                                                   const ZynVlcTable** ppTblTotalZeros,
                                                   const ZynVlcTable** ppTblRunBefore, const int32_t* pScan);

/** The same for a chroma DC block of 4:2:0 (4 values; pTblCoeffToken is the table for nC = -1) or of 4:2:2 (8 values,
 *  nC = -2).
 *  The 16-bit 4:2:0 form knows the two commonest blocks by heart, the empty one and a single 1 or -1, and neither reads
 *  nor checks the tables for them. For the empty block it does not check ppCoeffs either. */
ZYN_API ZynStatus zyniDecodeCAVLCChromaDcCoeffs_H264_1u16s(uint32_t** ppBitStream, int32_t* pOffset, int16_t* pNumCoeff,
                                                           int16_t** ppCoeffs, const ZynVlcTable* pTblCoeffToken,
                                                           const ZynVlcTable** ppTblTotalZeros,
                                                           const ZynVlcTable** ppTblRunBefore);
ZYN_API ZynStatus zyniDecodeCAVLCChromaDcCoeffs_H264_1u32s(uint32_t** ppBitStream, int32_t* pOffset, int16_t* pNumCoeff,
                                                           int32_t** ppCoeffs, const ZynVlcTable* pTblCoeffToken,
                                                           const ZynVlcTable** ppTblTotalZeros,
                                                           const ZynVlcTable** ppTblRunBefore);
ZYN_API ZynStatus zyniDecodeCAVLCChroma422DcCoeffs_H264_1u16s(uint32_t** ppBitStream, int32_t* pOffset,
                                                              int16_t* pNumCoeff, int16_t** ppCoeffs,
                                                              const ZynVlcTable* pTblCoeffToken,
                                                              const ZynVlcTable** ppTblTotalZeros,
                                                              const ZynVlcTable** ppTblRunBefore);
ZYN_API ZynStatus zyniDecodeCAVLCChroma422DcCoeffs_H264_1u32s(uint32_t** ppBitStream, int32_t* pOffset,
                                                              int16_t* pNumCoeff, int32_t** ppCoeffs,
                                                              const ZynVlcTable* pTblCoeffToken,
                                                              const ZynVlcTable** ppTblTotalZeros,
                                                              const ZynVlcTable** ppTblRunBefore);

/** Splits a 4x4 block in raster order into the syntax elements of residual_block_cavlc; the caller writes the bits.
 *  Reads pScan[startIdx..lastIdx], the raster positions of those scan indices, and only the values there. startIdx is
 *  1 for an AC block. All lists start at the highest scan index.
 *  - *pNumCoeffs is TotalCoeff, and *pTrailingOnes is TrailingOnes.
 *  - *pTrailingOneSigns has a bit for each trailing one, set if it is negative; the last is bit 0.
 *  - pLevels receives the other TotalCoeff - TrailingOnes levels, 16 at most.
 *  - *pTotalZeros is total_zeros. For a block of zeros it is not 0 but the number of positions, lastIdx - startIdx + 1.
 *  - pRuns receives TotalCoeff - 1 values of run_before, those that follow the last zero included.
 *  @retval zynStatusNullPointer  a pointer is null.
 *  @retval zynStatusOutOfRange   not 0 <= startIdx <= lastIdx <= 15. */
ZYN_API ZynStatus zyniEncodeCoeffsCAVLC_H264_16s(const int16_t* pSrc, uint8_t startIdx, const int32_t* pScan,
                                                 uint8_t lastIdx, uint8_t* pTrailingOnes, uint8_t* pTrailingOneSigns,
                                                 uint8_t* pNumCoeffs, uint8_t* pTotalZeros, int16_t* pLevels,
                                                 uint8_t* pRuns);
ZYN_API ZynStatus zyniEncodeCoeffsCAVLC_H264_32s(const int32_t* pSrc, int32_t startIdx, const int32_t* pScan,
                                                 int32_t lastIdx, uint8_t* pTrailingOnes, uint8_t* pTrailingOneSigns,
                                                 uint8_t* pNumCoeffs, uint8_t* pTotalZeros, int32_t* pLevels,
                                                 uint8_t* pRuns);

/** The same for a whole chroma DC block in raster order: 4 values for 4:2:0, 8 for the 2x4 forms of 4:2:2.
 *  @retval zynStatusNullPointer  a pointer is null. */
ZYN_API ZynStatus zyniEncodeChromaDcCoeffsCAVLC_H264_16s(const int16_t* pSrc, uint8_t* pTrailingOnes,
                                                         uint8_t* pTrailingOneSigns, uint8_t* pNumCoeffs,
                                                         uint8_t* pTotalZeros, int16_t* pLevels, uint8_t* pRuns);
ZYN_API ZynStatus zyniEncodeCoeffsCAVLCChromaDC2x2_H264_32s(const int32_t* pSrc, uint8_t* pTrailingOnes,
                                                            uint8_t* pTrailingOneSigns, uint8_t* pNumCoeffs,
                                                            uint8_t* pTotalZeros, int32_t* pLevels, uint8_t* pRuns);
ZYN_API ZynStatus zyniEncodeCoeffsCAVLCChromaDC2x4_H264_16s(const int16_t* pSrc, uint8_t* pTrailingOnes,
                                                            uint8_t* pTrailingOneSigns, uint8_t* pNumCoeffs,
                                                            uint8_t* pTotalZeros, int16_t* pLevels, uint8_t* pRuns);
ZYN_API ZynStatus zyniEncodeCoeffsCAVLCChromaDC2x4_H264_32s(const int32_t* pSrc, uint8_t* pTrailingOnes,
                                                            uint8_t* pTrailingOneSigns, uint8_t* pNumCoeffs,
                                                            uint8_t* pTotalZeros, int32_t* pLevels, uint8_t* pRuns);

#ifdef __cplusplus
}
#endif

#endif
