/** DV and DV100: segment decoding, dequantisation and conversion to packed 4:2:2. */
#ifndef ZYNVC_DV_H
#define ZYNVC_DV_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/** A video segment: five DIF blocks of 80 bytes, a compressed macroblock in each. */
typedef uint8_t ZynDVSegment[400];

/** A decoded block in natural order: 128 times the DC, and 64 times each AC level. In a 2-4-8 block, rows 0..3 belong
 *  to the sums of the line pairs and rows 4..7 to their differences. The blocks of a macroblock follow each other:
 *  four of luma, Cr and Cb in DV; four of luma, two of Cr and two of Cb in DV100. */
typedef int16_t ZynDVCoeffBlock[64];

/** The same place after an inverse DCT: 8x8 samples, or 4x4 in the first 16 elements, row by row and centred on 0. */
typedef int16_t ZynDVSampleBlock[64];
typedef int16_t ZynDVReducedBlock[64];

/** What the segment decoders tell of a block. All other bits are 0. */
typedef uint32_t ZynDVBlockParam;
enum {
    zynDVParamComplete = 1, /**< its end-of-block code was read */
    zynDVParamClassShift = 4,
    zynDVParamClassMask = 0x30,
    zynDVParamFieldDCT = 0x40, /**< the DCT mode: set for the 2-4-8 DCT */
    zynDVParamLastIndexShift = 8,
    zynDVParamLastIndexMask = 0xFF00, /**< the scan index of the last coefficient written */
    zynDVParamQuantNumberShift = 16,
    zynDVParamQuantNumberMask = 0xF0000 /**< the QNO of its macroblock */
};

/** Decodes a ZynDVSegment into 30 ZynDVCoeffBlocks and as many parameter words, or 40 of each for DV100. Only the DC
 *  and the places that codes reach are written: the caller clears the blocks first. DV blocks use the scan of their DCT
 *  mode, DV100 blocks always the zigzag. pReserved1 and pReserved2 are ignored and may be null.
 *
 *  Corrupt data is no error. A block that runs out of bits, or whose next coefficient would lie past index 63, keeps
 *  what it has and lacks zynDVParamComplete.
 *  The one-pass function does not follow codes beyond their block's own area, and ends a block before scan index
 *  `scanLimit`; 0 acts as 1, and more than 64 as 64.
 *  @retval zynStatusNullPointer  pStream, pCoeffs or pBlockParam is null. */
ZYN_API ZynStatus zyniHuffmanDecodeSegment_DV_8u16s(const uint8_t* pStream, const void* pReserved1,
                                                    const void* pReserved2, int16_t* pCoeffs,
                                                    ZynDVBlockParam* pBlockParam);
ZYN_API ZynStatus zyniHuffmanDecodeSegment_DV100_8u16s(const uint8_t* pStream, const void* pReserved1,
                                                       const void* pReserved2, int16_t* pCoeffs,
                                                       ZynDVBlockParam* pBlockParam);
ZYN_API ZynStatus zyniHuffmanDecodeSegmentOnePass_DV_8u16s(const uint8_t* pStream, const void* pReserved1,
                                                           const void* pReserved2, int16_t* pCoeffs,
                                                           ZynDVBlockParam* pBlockParam, uint8_t scanLimit);

/** The words of a DV code list: the lookup width 0..28, two unused words, and for each code length from 1 to the width
 *  a count and that many records {code, run, level}. Codes are right-aligned; a negative count is 0. */
typedef int32_t ZynDVCodeTable;

/** `64 * level << 16 | run << 8 | length`, each field cut to its size; 0xFF where the bits start no code. */
typedef uint32_t ZynDVVlcEntry;

/** Builds a lookup table for the caller's own use; no function of the library reads it. It has 2^width entries for the
 *  first list, indexed by that many bits, then those for the second, whose lengths are stored 4 higher. Where codes
 *  overlap the later one holds. Release it with zyniFreeHuffmanTable_DV_32u.
 *  @retval zynStatusNullPointer  a pointer is null.
 *  @retval zynStatusNoMemory     allocation failed, a width is outside 0..28, or both are 28; *ppTable is null. */
ZYN_API ZynStatus zyniInitAllocHuffmanTable_DV_32u(const ZynDVCodeTable* pSrcTable1, const ZynDVCodeTable* pSrcTable2,
                                                   ZynDVVlcEntry** ppTable);

/** Releases such a table.
 *  @retval zynStatusNullPointer  pTable is null. */
ZYN_API ZynStatus zyniFreeHuffmanTable_DV_32u(ZynDVVlcEntry* pTable);

/** Dequantises a ZynDVCoeffBlock in place by the caller's tables of 64 factors in natural order. Shifts round down, and
 *  wrap() keeps the low 16 bits as a signed value. In the order of the functions, each coefficient x becomes:
 *      wrap((x * pDequantTable[i] >> 16) * 4);
 *      wrap((x >> 3) * pStepTable[i]) * pWeightTable[i] >> 16;
 *      wrap((x >> 6) * quantStep) * pWeightTable[i] >> 5, saturated to 16 bits, but x >> 5 for the DC.
 *  @retval zynStatusNullPointer  a pointer is null. */
ZYN_API ZynStatus zyniQuantInv_DV_16s_C1I(int16_t* pSrcDst, const int16_t* pDequantTable);
ZYN_API ZynStatus zyniQuantWeightBlockInv_DV_16s_C1I(int16_t* pSrcDst, const int16_t* pStepTable,
                                                     const int16_t* pWeightTable);
ZYN_API ZynStatus zyniQuantWeightBlockInv_DV100_16s_C1I(int16_t* pSrcDst, const int16_t* pWeightTable,
                                                        int32_t quantStep);

/** Inverse 2-4-8 DCT at half size: reads the first 32 coefficients and replaces the first 16 by a ZynDVReducedBlock.
 *  Every step rounds down, so samples come out about 1 low: a lone DC of 800 gives 99.
 *  Coefficients outside -2048..2047 wrap.
 *  @retval zynStatusNullPointer  pSrcDst is null. */
ZYN_API ZynStatus zyniDCT8x4x2To4x4Inv_DV_16s_C1I(int16_t* pSrcDst);

/* Conversion to packed 4:2:2
 *
 * These write macroblocks into a picture whose pixel pairs are the bytes Y0 Cb Y1 Cr, each byte a sample limited to
 * -128..127, plus 128. A source points to a macroblock's first block, a destination to its top left pixel; arrays hold
 * the five macroblocks of a segment. Any dstStep is accepted. At full size a macroblock covers:
 *      4:1:1       32x8 pixels, its four luma blocks side by side;
 *      4:1:1 edge  16x16, luma blocks 0 and 1 above 2 and 3; the right half of each chroma block serves the lower half;
 *      4:2:0       16x16, luma as in the edge macroblock;
 *      4:2:2       16x8, from luma blocks 0 and 2; blocks 1 and 3 are not read.
 *
 * All return zynStatusNullPointer if pSrc or pDst is null. So does a null entry of an array, once the macroblocks
 * before it have been written. The 4:1:1 functions make one exception each, to leave out an edge macroblock, and return
 * zynStatusOk for it: the ZoomOut8 function skips a macroblock whose pDst entry is null; the others stop at a null
 * pSrc entry. */

/** Full size, from ZynDVSampleBlocks. In 4:1:1, every second pixel pair gets the mean of its neighbours' chroma,
 *  rounded down, and the last pair of a row repeats the one before. In 4:2:0, row y takes chroma row
 *  y / 4 * 2 + y % 2, which keeps the fields apart. */
ZYN_API ZynStatus zyniYCrCb411ToYCbCr422_5MBDV_16s8u_P3C2R(const int16_t* const pSrc[5], uint8_t* const pDst[5],
                                                           int32_t dstStep);
ZYN_API ZynStatus zyniYCrCb411ToYCbCr422_EdgeDV_16s8u_P3C2R(const int16_t* pSrc, uint8_t* pDst, int32_t dstStep);
ZYN_API ZynStatus zyniYCrCb420ToYCbCr422_5MBDV_16s8u_P3C2R(const int16_t* const pSrc[5], uint8_t* const pDst[5],
                                                           int32_t dstStep);
ZYN_API ZynStatus zyniYCrCb422ToYCbCr422_5MBDV_16s8u_P3C2R(const int16_t* const pSrc[5], uint8_t* const pDst[5],
                                                           int32_t dstStep);

/** Full size, from the 40 ZynDVSampleBlocks of a DV100 segment. pDst[2m + h] receives 16x8 pixels, half h of macroblock
 *  m: its luma blocks 2h and 2h + 1, Cr from block 4 + h and Cb from block 6 + h. */
ZYN_API ZynStatus zyniYCrCb422ToYCbCr422_10HalvesMB16x8_DV100_16s8u_P3C2R(const int16_t* pSrc, uint8_t* const pDst[10],
                                                                          int32_t dstStep);

/** Half the width and height, from ZynDVReducedBlocks. A chroma sample serves two neighbouring pixel pairs in 4:1:1,
 *  and two consecutive rows in 4:2:0. The 8x8MB function is for the edge macroblock. */
ZYN_API ZynStatus zyniYCrCb411ToYCbCr422_16x4x5MB_DV_16s8u_P3C2R(const int16_t* const pSrc[5], uint8_t* const pDst[5],
                                                                 int32_t dstStep);
ZYN_API ZynStatus zyniYCrCb411ToYCbCr422_8x8MB_DV_16s8u_P3C2R(const int16_t* pSrc, uint8_t* pDst, int32_t dstStep);
ZYN_API ZynStatus zyniYCrCb420ToYCbCr422_8x8x5MB_DV_16s8u_P3C2R(const int16_t* const pSrc[5], uint8_t* const pDst[5],
                                                                int32_t dstStep);
ZYN_API ZynStatus zyniYCrCb422ToYCbCr422_8x4x5MB_DV_16s8u_P3C2R(const int16_t* const pSrc[5], uint8_t* const pDst[5],
                                                                int32_t dstStep);

/** A half or a quarter of the width and height, from ZynDVSampleBlocks. Each byte is the mean of the samples that it
 *  covers, except that at half size two rows of 4:2:0 share the mean of 2x2 chroma samples. 4:1:1 and 4:2:0 add with
 *  16-bit saturation and round down; 4:2:2 adds exactly and rounds towards zero. */
ZYN_API ZynStatus zyniYCrCb411ToYCbCr422_ZoomOut2_5MBDV_16s8u_P3C2R(const int16_t* const pSrc[5],
                                                                    uint8_t* const pDst[5], int32_t dstStep);
ZYN_API ZynStatus zyniYCrCb411ToYCbCr422_ZoomOut2_EdgeDV_16s8u_P3C2R(const int16_t* pSrc, uint8_t* pDst,
                                                                     int32_t dstStep);
ZYN_API ZynStatus zyniYCrCb420ToYCbCr422_ZoomOut2_5MBDV_16s8u_P3C2R(const int16_t* const pSrc[5],
                                                                    uint8_t* const pDst[5], int32_t dstStep);
ZYN_API ZynStatus zyniYCrCb422ToYCbCr422_ZoomOut2_5MBDV_16s8u_P3C2R(const int16_t* const pSrc[5],
                                                                    uint8_t* const pDst[5], int32_t dstStep);
ZYN_API ZynStatus zyniYCrCb411ToYCbCr422_ZoomOut4_5MBDV_16s8u_P3C2R(const int16_t* const pSrc[5],
                                                                    uint8_t* const pDst[5], int32_t dstStep);
ZYN_API ZynStatus zyniYCrCb411ToYCbCr422_ZoomOut4_EdgeDV_16s8u_P3C2R(const int16_t* pSrc, uint8_t* pDst,
                                                                     int32_t dstStep);
ZYN_API ZynStatus zyniYCrCb420ToYCbCr422_ZoomOut4_5MBDV_16s8u_P3C2R(const int16_t* const pSrc[5],
                                                                    uint8_t* const pDst[5], int32_t dstStep);
ZYN_API ZynStatus zyniYCrCb422ToYCbCr422_ZoomOut4_5MBDV_16s8u_P3C2R(const int16_t* const pSrc[5],
                                                                    uint8_t* const pDst[5], int32_t dstStep);

/** An eighth of the width and height: element 0 of each block is its only sample, and no other is read. It is taken as
 *  it is, so a DC coefficient has to be divided by 8 first. The functions without a step write one row. */
ZYN_API ZynStatus zyniYCrCb411ToYCbCr422_ZoomOut8_5MBDV_16s8u_P3C2R(const int16_t* const pSrc[5],
                                                                    uint8_t* const pDst[5]);
ZYN_API ZynStatus zyniYCrCb411ToYCbCr422_ZoomOut8_EdgeDV_16s8u_P3C2R(const int16_t* pSrc, uint8_t* pDst,
                                                                     int32_t dstStep);
ZYN_API ZynStatus zyniYCrCb420ToYCbCr422_ZoomOut8_5MBDV_16s8u_P3C2R(const int16_t* const pSrc[5],
                                                                    uint8_t* const pDst[5], int32_t dstStep);
ZYN_API ZynStatus zyniYCrCb422ToYCbCr422_ZoomOut8_5MBDV_16s8u_P3C2R(const int16_t* const pSrc[5],
                                                                    uint8_t* const pDst[5]);

#ifdef __cplusplus
}
#endif

#endif
