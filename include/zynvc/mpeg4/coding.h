/** MPEG-4 Part 2, H.263 and H.261 coefficient coding and quantisation. */
#ifndef ZYNVC_MPEG4_CODING_H
#define ZYNVC_MPEG4_CODING_H

#include "../types.h"

#ifdef __cplusplus
extern "C" {
#endif

/** The plane that a block belongs to. Each function says how it takes other values. */
typedef int32_t ZynBlockType;
enum { zynBlockLuma = 0, zynBlockChroma = 1 };

/* The byte bit cursor (ZynByteBitCursor)
 *
 * The coders below see a bitstream as bytes, the earliest bit of each the most significant. A position is two
 * arguments, advanced in place: `ppBitStream`, the address of the pointer to the byte that holds the next bit, and
 * `pBitPos`, the number 0..7 of that byte's bits that come before it. No length is passed. Readers and writers take
 * the same `uint8_t**`, so that one cursor serves both; readers never write to the stream.
 *  - Readers look up to 4 bytes beyond the byte that holds the last bit they take, so those must be readable. Hostile
 *    data can make a block run on for 65 codes of 33 bits. After zynStatusVlcError the cursor is where it was, unless
 *    the function says otherwise.
 *  - Writers keep the bits before the cursor, store exactly the bytes that hold code bits, and fill the last with
 *    zeros. A block takes at most 64 codes of 33 bits.
 * Every coder makes these checks first, and changes nothing if one fails:
 *  @retval zynStatusNullPointer     a pointer or *ppBitStream is null.
 *  @retval zynStatusBitOffsetError  *pBitPos is outside 0..7.
 *
 * A block, pCoef, is 64 values in natural order: scan position p is the element that the scan names, or element p with
 * no scan. *pLastIndex is a scan position. Flags are set when not 0. */

/* Decoding levels
 *
 * The decoders clear the block, store its levels, and report the position of the last. After zynStatusVlcError (bits
 * that are no code, a forbidden escape, a run past position 63) the block holds the levels read so far, and *pLastIndex
 * is the position of the last of them; with none it is -1, or 0 where the DC is not among the codes. */

/** Decodes an MPEG-4 block from TCOEF codes or, with `rvlcFlag`, from reversible codes. `skipDCFlag` keeps pCoef[0] and
 *  starts at position 1. The inter form knows the zigzag and the alternate-vertical scan, the intra form all three; any
 *  other `scan` is no scan. After a run past position 63, *pLastIndex is the position reached, 64 or more. */
ZYN_API ZynStatus zyniDecodeCoeffsInter_MPEG4_1u16s(uint8_t** ppBitStream, int32_t* pBitPos, int16_t* pCoef,
                                                    int32_t* pLastIndex, int32_t rvlcFlag, ZynScanOrder scan);
ZYN_API ZynStatus zyniDecodeCoeffsIntra_MPEG4_1u16s(uint8_t** ppBitStream, int32_t* pBitPos, int16_t* pCoef,
                                                    int32_t* pLastIndex, int32_t rvlcFlag, int32_t skipDCFlag,
                                                    ZynScanOrder scan);

/** Decodes an MPEG-4 block of reversible codes from its end, with no scan. The cursor stands on the block's last bit,
 *  and is left on the last bit of the block before. That block's final code must be there, since it marks where this
 *  one begins, and so must 4 readable bytes before it; nothing after the cursor's byte is read.
 *  @retval zynStatusVlcError  a bad code, a first code that ends no block, or runs that do not fit. The levels read so
 *                             far lie counted back from position 63, and *pLastIndex is where the next would have gone,
 *                             which may be below 0. */
ZYN_API ZynStatus zyniDecodeCoeffsInterRVLCBack_MPEG4_1u16s(uint8_t** ppBitStream, int32_t* pBitPos, int16_t* pCoef,
                                                            int32_t* pLastIndex);
ZYN_API ZynStatus zyniDecodeCoeffsIntraRVLCBack_MPEG4_1u16s(uint8_t** ppBitStream, int32_t* pBitPos, int16_t* pCoef,
                                                            int32_t* pLastIndex, int32_t skipDCFlag);

/** Decodes an H.263 block. An intra block keeps pCoef[0] and starts at position 1, unless `advIntraFlag` selects the
 *  codes of Annex I, which include the DC. `modQuantFlag` allows the extended levels of Annex T. An unknown `scan` is
 *  no scan. */
ZYN_API ZynStatus zyniDecodeCoeffsInter_H263_1u16s(uint8_t** ppBitStream, int32_t* pBitPos, int16_t* pCoef,
                                                   int32_t* pLastIndex, int32_t modQuantFlag, ZynScanOrder scan);
ZYN_API ZynStatus zyniDecodeCoeffsIntra_H263_1u16s(uint8_t** ppBitStream, int32_t* pBitPos, int16_t* pCoef,
                                                   int32_t* pLastIndex, int32_t advIntraFlag, int32_t modQuantFlag,
                                                   ZynScanOrder scan);

/** Decodes an H.261 block and its end-of-block code. Any `scan` but zynScanNone is zigzag.
 *  The intra form reads INTRADC into pCoef[0] first. If that is bad, the block is untouched and *pLastIndex is -1; if a
 *  later code is, the cursor stays just after INTRADC. */
ZYN_API ZynStatus zyniDecodeCoeffsInter_H261_1u16s(uint8_t** ppBitStream, int32_t* pBitPos, int16_t* pCoef,
                                                   int32_t* pLastIndex, ZynScanOrder scan);
ZYN_API ZynStatus zyniDecodeCoeffsIntra_H261_1u16s(uint8_t** ppBitStream, int32_t* pBitPos, int16_t* pCoef,
                                                   int32_t* pLastIndex, ZynScanOrder scan);

/** Decodes an MPEG-4 DC differential. Any `blockType` but zynBlockLuma is chroma.
 *  @retval zynStatusVlcError  the size is no code; or the marker bit is 0, and *pDC has been written. */
ZYN_API ZynStatus zyniDecodeDCIntra_MPEG4_1u16s(uint8_t** ppBitStream, int32_t* pBitPos, int16_t* pDC,
                                                ZynBlockType blockType);

/** Decodes INTRADC: eight bits that give the levels 1..254, with 255 standing for 128.
 *  @retval zynStatusVlcError  the bits are 0 or 128; *pDC is unchanged. */
ZYN_API ZynStatus zyniDecodeDCIntra_H263_1u16s(uint8_t** ppBitStream, int32_t* pBitPos, int16_t* pDC);

/* Decoding and dequantising in one pass
 *
 * These read codes like the decoders above and fail like them, but store coefficients. A uniform level L becomes
 * QP * (2|L| + 1), less 1 for an even QP, with its sign; INTRADC becomes 8 times its level. */

/** Reconstructs an H.261 block through the zigzag scan, limited to -2048..2047. A bad INTRADC leaves the block cleared
 *  and *pLastIndex -1. After any error the cursor is where it was, before INTRADC.
 *  @retval zynStatusQuantError  QP is outside 1..31. */
ZYN_API ZynStatus zyniReconstructCoeffsInter_H261_1u16s(uint8_t** ppBitStream, int32_t* pBitPos, int16_t* pCoef,
                                                        int32_t* pLastIndex, int32_t QP);
ZYN_API ZynStatus zyniReconstructCoeffsIntra_H261_1u16s(uint8_t** ppBitStream, int32_t* pBitPos, int16_t* pCoef,
                                                        int32_t* pLastIndex, int32_t QP);

/** Reconstructs an H.263 block through the zigzag scan. Coefficients are limited to -2048..2047; with `modQuantFlag`
 *  they are not, and wrap at 16 bits.
 *  An intra block begins with INTRADC. If that is bad, the block is untouched and *pLastIndex is -1; if a later code
 *  is, the cursor stays just after INTRADC. Without `codedFlag` nothing follows it, and pCoef[1..63] are NOT cleared.
 *  With `advIntraFlag` there is no INTRADC and `codedFlag` is ignored: every level becomes 2 * QP * L, wrapping at 16
 *  bits. Only then is `scan` used, an unknown one being zigzag.
 *  @retval zynStatusQuantError  QP is outside 1..31. */
ZYN_API ZynStatus zyniReconstructCoeffsInter_H263_1u16s(uint8_t** ppBitStream, int32_t* pBitPos, int16_t* pCoef,
                                                        int32_t* pLastIndex, int32_t QP, int32_t modQuantFlag);
ZYN_API ZynStatus zyniReconstructCoeffsIntra_H263_1u16s(uint8_t** ppBitStream, int32_t* pBitPos, int16_t* pCoef,
                                                        int32_t* pLastIndex, int32_t codedFlag, int32_t QP,
                                                        int32_t advIntraFlag, ZynScanOrder scan, int32_t modQuantFlag);

/** Reconstructs an MPEG-4 inter block as zyniQuantInvInter_MPEG4_16s_C1I would, with its pSpec and QP. Any `scan` but
 *  zynScanAlternateVertical is zigzag. Mismatch control may set pCoef[63] whatever *pLastIndex says; a failed block
 *  gets none. After a run past position 63 in TCOEF codes, *pLastIndex is the last position stored.
 *  With `rvlcFlag` the block is first decoded by zyniDecodeCoeffsInter_MPEG4_1u16s: after a code error it holds levels,
 *  not coefficients, and the checks below come only once the cursor has moved.
 *  @retval zynStatusNullPointer      pSpec is null.
 *  @retval zynStatusContextMismatch  pSpec was not prepared by zyniQuantInvInterInit_MPEG4.
 *  @retval zynStatusQuantError       QP is outside the range of the bit depth. */
ZYN_API ZynStatus zyniReconstructCoeffsInter_MPEG4_1u16s(uint8_t** ppBitStream, int32_t* pBitPos, int16_t* pCoef,
                                                         int32_t* pLastIndex, int32_t rvlcFlag, ZynScanOrder scan,
                                                         const uint8_t* pSpec, int32_t QP);

/* Encoding levels
 *
 * The encoders write the first `nonZeroCount` levels of a block that are not 0, and drop any others. A level too large
 * for its escape is cut to the escape's low bits. Where the DC is left out it must not be counted, although the intra
 * quantisers count it.
 *  @retval zynStatusOutOfRange  nonZeroCount is outside 1..64. */

/** Encodes an MPEG-4 block of levels in -2047..2047 as TCOEF codes or, with `rvlcFlag`, as reversible codes.
 *  `skipDCFlag` leaves out pCoef[0], and allows a count of at most 63. An unknown `scan` is zigzag, and so is
 *  zynScanAlternateHorizontal in the inter form.
 *  If the block has fewer levels than the count, no code is marked as the last, and the status is still zynStatusOk. */
ZYN_API ZynStatus zyniEncodeCoeffsInter_MPEG4_16s1u(const int16_t* pCoef, uint8_t** ppBitStream, int32_t* pBitPos,
                                                    int32_t nonZeroCount, int32_t rvlcFlag, ZynScanOrder scan);
ZYN_API ZynStatus zyniEncodeCoeffsIntra_MPEG4_16s1u(const int16_t* pCoef, uint8_t** ppBitStream, int32_t* pBitPos,
                                                    int32_t nonZeroCount, int32_t rvlcFlag, int32_t skipDCFlag,
                                                    ZynScanOrder scan);

/** Encodes an H.263 block of levels in -127..127 or, with `modQuantFlag`, in -1024..1023. An intra block leaves out
 *  pCoef[0], unless `advIntraFlag` selects the codes of Annex I. An unknown `scan` is no scan.
 *  If the block has fewer levels than the count, its final one is marked as the last; with none, nothing is written. */
ZYN_API ZynStatus zyniEncodeCoeffsInter_H263_16s1u(const int16_t* pCoef, uint8_t** ppBitStream, int32_t* pBitPos,
                                                   int32_t nonZeroCount, int32_t modQuantFlag, ZynScanOrder scan);
ZYN_API ZynStatus zyniEncodeCoeffsIntra_H263_16s1u(const int16_t* pCoef, uint8_t** ppBitStream, int32_t* pBitPos,
                                                   int32_t nonZeroCount, int32_t advIntraFlag, int32_t modQuantFlag,
                                                   ZynScanOrder scan);

/** Encodes an H.261 block of levels in -127..127 and the end-of-block code. The intra form writes pCoef[0] as INTRADC
 *  and counts it. An inter block needs a level: the end-of-block code alone cannot be decoded. Any `scan` but
 *  zynScanNone is zigzag. Levels 6 and 7 after one zero, and level 5 after two, go as escapes despite their codes. */
ZYN_API ZynStatus zyniEncodeCoeffsInter_H261_16s1u(const int16_t* pCoef, uint8_t** ppBitStream, int32_t* pBitPos,
                                                   int32_t nonZeroCount, ZynScanOrder scan);
ZYN_API ZynStatus zyniEncodeCoeffsIntra_H261_16s1u(const int16_t* pCoef, uint8_t** ppBitStream, int32_t* pBitPos,
                                                   int32_t nonZeroCount, ZynScanOrder scan);

/** Encodes an MPEG-4 DC differential. Unlike in the decoder, any `blockType` but zynBlockChroma is luma.
 *  @retval zynStatusOutOfRange  dc is outside -4095..4095. */
ZYN_API ZynStatus zyniEncodeDCIntra_MPEG4_16s1u(int16_t dc, uint8_t** ppBitStream, int32_t* pBitPos,
                                                ZynBlockType blockType);

/** Encodes INTRADC, a level in 1..254: 255 for 128, else its low eight bits. */
ZYN_API ZynStatus zyniEncodeDCIntra_H263_16s1u(int16_t dc, uint8_t** ppBitStream, int32_t* pBitPos);

/* MPEG-4 quantisation (ISO/IEC 14496-2, 7.4.4)
 *
 * Each of the four quantisers has a record of its own kind, prepared once for a stream in a buffer of the caller's at
 * any alignment. The buffer must then stay at its address. The quantisers only read it, so threads may share it.
 * They tell the kinds apart by a tag near the end of the size that they expect. So a forward quantiser reads beyond an
 * inverse one's smaller buffer, and a buffer prepared for both directions in turn may still pass for the first.
 * They work in place on 64 values, take a QP in 1..2^(bitsPerPixel - 3) - 1, and take any `blockType` but zynBlockLuma
 * as chroma. Their checks begin with:
 *  @retval zynStatusNullPointer      a pointer is null.
 *  @retval zynStatusContextMismatch  pSpec was not prepared by the Init function of the same name.
 *  @retval zynStatusQuantError       QP is out of range. */

/** Reports the size of a record's buffer: 412 bytes for a quantiser, 156 for an inverse one.
 *  @retval zynStatusNullPointer  pSpecSize is null. */
ZYN_API ZynStatus zyniQuantInterGetSize_MPEG4(int32_t* pSpecSize);
ZYN_API ZynStatus zyniQuantIntraGetSize_MPEG4(int32_t* pSpecSize);
ZYN_API ZynStatus zyniQuantInvInterGetSize_MPEG4(int32_t* pSpecSize);
ZYN_API ZynStatus zyniQuantInvIntraGetSize_MPEG4(int32_t* pSpecSize);

/** Prepares a record. pQuantMatrix is 64 weights in the order of the blocks' values; null selects uniform quantisation,
 *  not a default matrix.
 *  @retval zynStatusNullPointer  pSpec is null.
 *  @retval zynStatusOutOfRange   bitsPerPixel is outside 4..12.
 *  @retval zynStatusQuantError   a weight is 0. The buffer is partly written: the quantisers accept it and stay inside
 *                                their blocks, but their results mean nothing. */
ZYN_API ZynStatus zyniQuantInterInit_MPEG4(const uint8_t* pQuantMatrix, uint8_t* pSpec, int32_t bitsPerPixel);
ZYN_API ZynStatus zyniQuantIntraInit_MPEG4(const uint8_t* pQuantMatrix, uint8_t* pSpec, int32_t bitsPerPixel);
ZYN_API ZynStatus zyniQuantInvInterInit_MPEG4(const uint8_t* pQuantMatrix, uint8_t* pSpec, int32_t bitsPerPixel);
ZYN_API ZynStatus zyniQuantInvIntraInit_MPEG4(const uint8_t* pQuantMatrix, uint8_t* pSpec, int32_t bitsPerPixel);

/** Quantises a block and counts the levels that are not 0, an intra DC included. A magnitude x becomes
 *      uniform:   (x - QP / 2) / (2 * QP) in an inter block, x / (2 * QP) in an intra block,
 *      weighted:  8 * x / (QP * weight), truncated in an inter block and rounded in an intra block.
 *  Up to 8 bits a pixel, the divisions are multiplications by 16-bit reciprocals, so a level can be one too high; the
 *  weighted form there rounds 16 * x / weight first, adds 3 * QP / 4 to it in an intra block, and needs x <= 4088.
 *  Levels are limited to -2047..2047, except uniform ones up to 8 bits a pixel. The intra DC is divided by the DC
 *  scaler, rounded, and always limited, which clips bright 12-bit blocks at a low QP. */
ZYN_API ZynStatus zyniQuantInter_MPEG4_16s_C1I(int16_t* pSrcDst, const uint8_t* pSpec, int32_t QP, int32_t* pCount);
ZYN_API ZynStatus zyniQuantIntra_MPEG4_16s_C1I(int16_t* pSrcDst, const uint8_t* pSpec, int32_t QP, int32_t* pCount,
                                               ZynBlockType blockType);

/** Dequantises a block of levels in -2047..2047, limited to the bitsPerPixel + 4 signed bits of a coefficient. With a
 *  matrix, mismatch control then makes the sum of the values written odd by changing pSrcDst[63].
 *  `lastIndex` is the last ELEMENT that may hold a level, not the scan position that the decoders report. The rest of
 *  its row of eight is dequantised too (not with a matrix and a QP above 128), and later rows are left alone but for
 *  mismatch control. A negative one does no row. In an intra block, 0 or less does just the DC; with a matrix, an even
 *  DC then sets pSrcDst[63] to 1.
 *  @retval zynStatusOutOfRange  lastIndex is above 63. */
ZYN_API ZynStatus zyniQuantInvInter_MPEG4_16s_C1I(int16_t* pSrcDst, int32_t lastIndex, const uint8_t* pSpec,
                                                  int32_t QP);
ZYN_API ZynStatus zyniQuantInvIntra_MPEG4_16s_C1I(int16_t* pSrcDst, int32_t lastIndex, const uint8_t* pSpec, int32_t QP,
                                                  ZynBlockType blockType);

/* H.263 quantisation */

/** Quantises 64 values in place and counts the levels that are not 0. A magnitude x becomes (x - QP / 2) / (2 * QP) in
 *  an inter block, x / (2 * QP) in an intra block, and (x + 3 * QP / 4) / (2 * QP) with `advIntraFlag`. The division is
 *  a multiplication by a 16-bit reciprocal, so a level can be one too high. Without `modQuantFlag`, levels are limited
 *  to -127..127 for a QP below 8, and for every QP with `advIntraFlag`.
 *  Without `advIntraFlag` the intra DC becomes (dc + 4) >> 3, with 1 for 0 and 254 for 255 but no other limit, and
 *  always counts.
 *  @retval zynStatusNullPointer  a pointer is null.
 *  @retval zynStatusQuantError   QP is outside 1..31. */
ZYN_API ZynStatus zyniQuantInter_H263_16s_C1I(int16_t* pSrcDst, int32_t QP, int32_t* pCount, int32_t modQuantFlag);
ZYN_API ZynStatus zyniQuantIntra_H263_16s_C1I(int16_t* pSrcDst, int32_t QP, int32_t* pCount, int32_t advIntraFlag,
                                              int32_t modQuantFlag);

/** Dequantises in place: a level L other than 0 becomes QP * (2|L| + 1), less 1 for an even QP, with its sign, limited
 *  to -2048..2047 unless `modQuantFlag` is set. The intra DC becomes 8 times its level, even for 255. With
 *  `advIntraFlag` every level becomes 2 * QP * L, with no limit. Products wrap at 16 bits.
 *  `lastIndex` is the last ELEMENT that may hold a level, not the scan position that the decoders report. The rest of
 *  its row of eight is dequantised too, and later rows are left alone. In an intra block without `advIntraFlag`, 0 does
 *  just the DC.
 *  @retval zynStatusNullPointer  pSrcDst is null.
 *  @retval zynStatusQuantError   QP is outside 1..31.
 *  @retval zynStatusOutOfRange   lastIndex is outside 0..63. */
ZYN_API ZynStatus zyniQuantInvInter_H263_16s_C1I(int16_t* pSrcDst, int32_t lastIndex, int32_t QP, int32_t modQuantFlag);
ZYN_API ZynStatus zyniQuantInvIntra_H263_16s_C1I(int16_t* pSrcDst, int32_t lastIndex, int32_t QP, int32_t advIntraFlag,
                                                 int32_t modQuantFlag);

#ifdef __cplusplus
}
#endif

#endif
