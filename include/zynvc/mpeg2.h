/** MPEG-1 and MPEG-2: block coding and quantisation. */
#ifndef ZYNVC_MPEG2_H
#define ZYNVC_MPEG2_H

#include "core.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Blocks and weighting matrices are 64 values in natural order. `pScan` gives the natural position 0..63 of each of the
 * 64 scan indices. `QP` is the quantiser scale itself, 1..31 in MPEG-1 and 1..112 in MPEG-2, not its code. Bitstreams
 * go through the word bit cursor of core.h. */

/** Decodes one block up to its end-of-block code and dequantises it. All of pBlock is written: the coefficient of
 *  scan index i goes to pBlock[pScan[i]], weighted by pWeights[pScan[i]], and the intra DC, which takes no weight, to
 *  pBlock[0].
 *
 *  For zyniDCT8x8Inv_AANTransposed_16s8u_C1R and its kin in dct.h, which want the block transposed, pass the transposed
 *  scan, pScan[i] % 8 * 8 + pScan[i] / 8, and the weights transposed alike, pWeights[8u + v] holding the weight of
 *  pBlock[8v + u]: the block then comes out transposed, with the same *pLastIndex. The DC and pBlock[63] stay in place.
 *  The count to give the transform is *pLastIndex + 1, or 64 where pBlock[63] is not 0, since mismatch control can set
 *  it beyond that index.
 *
 *  pCoeffTable and pFirstCoeffTable are run-level tables whose codes include the sign bit, with levels within
 *  -128..127 and with zynVlcRunEscape and zynVlcRunEndOfBlock; the escape is followed by the fields of the function's
 *  own standard. A non-intra block that starts with the bit 1 starts with the short code for level +1 or -1; otherwise
 *  its first code is looked up in pFirstCoeffTable, which may be pCoeffTable. pDcSizeTable is a value table of
 *  dct_dc_size.
 *
 *  The word after the one that holds the last bit consumed may be read, also at an error, where bits that are no code
 *  are consumed too. With the standards' tables no stream, however damaged, takes a call further than 1,820 bits.
 *
 *  MPEG-1: coefficients other than the intra DC are made odd, unless they are 0, and limited to -2048..2047.
 *  *pDcPredictor is the previous dequantised DC.
 *  MPEG-2: coefficients saturate at -32768..32767 and are not limited to the standard's -2048..2047; mismatch control
 *  may then change pBlock[63]. *pDcPredictor is the previous DC level, and the DC is that level << dcShift, which is
 *  3 - intra_dc_precision.
 *  In both, the predictor is updated, and it and the DC wrap in 16 bits.
 *
 *  *pLastIndex receives the scan index of the last coefficient decoded, which takes no account of mismatch control.
 *  zyniReconstructDCTBlock_MPEG2_32s reports index 0 as 1.
 *
 *  Every pointer is required, and *ppBitStream too, except the pWeights of zyniReconstructDCTBlock_MPEG2_32s, which
 *  takes null as 16 everywhere. So the intra decoders need pWeights although the DC takes no weight, and the non-intra
 *  ones need pFirstCoeffTable although a block that starts with the bit 1 does not look it up.
 *  *pOffset, QP and the scan are not checked, and dcShift is taken modulo 32.
 *  @retval zynStatusNullPointer  a required pointer or *ppBitStream is null; nothing is read or written.
 *  @retval zynStatusCodeError    bits are no code, a DC size is outside 0..32, a run leads past index 63, or a
 *                                non-intra block starts with its end. pBlock and the predictor hold what was decoded
 *                                before, without mismatch control, and *pLastIndex is unchanged. The cursor is not
 *                                restored: it stands after the last code, or one bit before the end of a lookup that
 *                                found none (at its end for an MPEG-1 DC size). */
ZYN_API ZynStatus zyniReconstructDCTBlockIntra_MPEG1_32s(uint32_t** ppBitStream, int32_t* pOffset,
                                                         const ZynVlcTable* pDcSizeTable,
                                                         const ZynVlcTable* pCoeffTable, const int32_t* pScan,
                                                         int32_t QP, const int16_t* pWeights, int16_t* pDcPredictor,
                                                         int16_t* pBlock, int32_t* pLastIndex);
ZYN_API ZynStatus zyniReconstructDCTBlockIntra_MPEG2_32s(uint32_t** ppBitStream, int32_t* pOffset,
                                                         const ZynVlcTable* pDcSizeTable,
                                                         const ZynVlcTable* pCoeffTable, const int32_t* pScan,
                                                         int32_t QP, const int16_t* pWeights, int16_t* pDcPredictor,
                                                         int32_t dcShift, int16_t* pBlock, int32_t* pLastIndex);
ZYN_API ZynStatus zyniReconstructDCTBlock_MPEG1_32s(uint32_t** ppBitStream, int32_t* pOffset,
                                                    const ZynVlcTable* pFirstCoeffTable, const ZynVlcTable* pCoeffTable,
                                                    const int32_t* pScan, int32_t QP, const int16_t* pWeights,
                                                    int16_t* pBlock, int32_t* pLastIndex);
ZYN_API ZynStatus zyniReconstructDCTBlock_MPEG2_32s(uint32_t** ppBitStream, int32_t* pOffset,
                                                    const ZynVlcTable* pFirstCoeffTable, const ZynVlcTable* pCoeffTable,
                                                    const int32_t* pScan, int32_t QP, const int16_t* pWeights,
                                                    int16_t* pBlock, int32_t* pLastIndex);

/** Writes one block of levels, then the low `eobLength` (1..32) bits of `eobCode`.
 *
 *  `count` is the number of non-zero levels to write, as the quantisers below return it: without the DC for an intra
 *  block, with position 0 for a non-intra block. Writing stops after scan index 63 if it is too large. A non-zero
 *  position 0 of a non-intra block is written whatever the count, +1 and -1 in the short form.
 *  A pair that pRLTable lacks takes the MPEG-2 escape with the low 12 bits of its level, which is not valid MPEG-1.
 *
 *  The intra DC is written as its difference from *pDcPredictor, which must fit 16 signed bits and is replaced by the
 *  DC. pDcSizeCodes holds {code, length} for each dct_dc_size that occurs.
 *  Codes are ORed into the current word; a code that spills into the next word overwrites it. Only words that receive
 *  bits are touched. *pOffset, eobLength, the lengths in the tables and the scan are not checked.
 *  @retval zynStatusNullPointer  a pointer or *ppBitStream is null. */
ZYN_API ZynStatus zyniPutIntraBlock(uint32_t** ppBitStream, int32_t* pOffset, const int16_t* pBlock,
                                    int32_t* pDcPredictor, const uint32_t* pDcSizeCodes,
                                    const ZynRLEncodeTable* pRLTable, const int32_t* pScan, int32_t eobLength,
                                    uint32_t eobCode, int32_t count);
ZYN_API ZynStatus zyniPutNonIntraBlock(uint32_t** ppBitStream, int32_t* pOffset, const int16_t* pBlock,
                                       const ZynRLEncodeTable* pRLTable, const int32_t* pScan, int32_t eobLength,
                                       uint32_t eobCode, int32_t count);

/** Quantises a block in place to levels within -2047..2047, and counts the non-zero ones. The intra DC is neither
 *  changed nor counted. A level is coefficient * (16 / QP) * pRecipWeights[i] in single precision, rounded towards
 *  zero, not to nearest; pRecipWeights holds 1 / weight, at most 4096. A negative QP flips the signs. Without
 *  pRecipWeights, the intra function uses the default intra matrix, its reciprocals rounded to six decimals. The other
 *  multiplies by a 16-bit reciprocal of QP and rounds towards zero, so that QP 3 turns 3 into 0; with a QP below 2 it
 *  leaves the block as it is and only counts.
 *  @retval zynStatusNullPointer  pSrcDst or pCount is null.
 *  @retval zynStatusDivByZero    QP is 0. */
ZYN_API ZynStatus zyniQuantIntra_MPEG2_16s_C1I(int16_t* pSrcDst, int32_t QP, const float* pRecipWeights,
                                               int32_t* pCount);
ZYN_API ZynStatus zyniQuant_MPEG2_16s_C1I(int16_t* pSrcDst, int32_t QP, const float* pRecipWeights, int32_t* pCount);

/** Dequantises a block in place after ITU-T H.262, 7.4, with saturation to -2048..2047 and mismatch control. The intra
 *  DC is not changed, and enters mismatch control as it is, so scale it first. The non-intra function takes a null
 *  pWeights as 16 everywhere. QP is not checked; it and QP * weight are cut to 16 signed bits.
 *  @retval zynStatusNullPointer  pSrcDst is null, or the intra function's pWeights. */
ZYN_API ZynStatus zyniQuantInvIntra_MPEG2_16s_C1I(int16_t* pSrcDst, int32_t QP, const int16_t* pWeights);
ZYN_API ZynStatus zyniQuantInv_MPEG2_16s_C1I(int16_t* pSrcDst, int32_t QP, const int16_t* pWeights);

#ifdef __cplusplus
}
#endif

#endif
