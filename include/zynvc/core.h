/** The version, variable-length code tables and coefficient scans. */
#ifndef ZYNVC_CORE_H
#define ZYNVC_CORE_H

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

/** What zynvcGetLibVersion tells of the library. */
typedef struct ZynLibraryVersion {
    int32_t verMajor;
    int32_t verMinor;
    int32_t buildMajor;
    int32_t buildNumber;
    char targetCode[4];   /**< the processor level, padded with NULs */
    const char* fileName; /**< the Windows file name, on every platform */
    const char* versionText;
    const char* buildDate;
} ZynLibraryVersion;

/** The library's constant version record. Never null. */
ZYN_API const ZynLibraryVersion* zynvcGetLibVersion(void);

/* The word bit cursor (ZynWordBitCursor)
 *
 * The functions below and the H.264, MPEG-1/2 and AVS coders see a bitstream as 32-bit words in the processor's byte
 * order, the earliest bit in bit 31; a stream of bytes must be swapped into words first. A position is two arguments,
 * advanced in place: `ppBitStream`, the address of the pointer to the current word, and `pOffset`.
 *  - Readers: *pOffset is the index 31..0 of the next bit; a stream starts at 31. No length is passed and lookups read
 *    ahead, so one readable word must follow the word that holds the last bit of the last code; only the AVS decoders
 *    read nothing beyond that word. With the standards' tables, no data takes one call beyond the 640 bytes that begin
 *    with the current word. Readers never write to the stream. The codecs' readers take a `uint32_t**`, as the writers
 *    do, so that one cursor serves both; the two generic decoders below take a `const uint32_t**`.
 *  - Writers: *pOffset is the number 32..1 of free bits in the word; a stream starts at 32. Bits are ORed in, so the
 *    buffer must be zero from the cursor on. */

/** The words of a code list, which the decode-table builders and zyniCreateRLEncodeTable all read:
 *      unused, the number of lookup levels, the bit width 1..31 of each level,
 *      for each code length 1, 2, 3, ... up to the longest: a count, 0 if there is no code of that length, then that
 *      many records,
 *      a negative count.
 *  A record is {code, value} in a value list and {code, run, level} in a run-level list. Its code is the value of the
 *  code's bits, right-aligned: the code 0010 is written 2, and its length is told by the count that it follows.
 *  The caller guarantees that no code is a prefix of another, that the widths add up to at least the longest code, and
 *  that values fit 24 signed bits, runs 8 bits and levels 16 signed bits. The value zynVlcNoCode, and run 241 with
 *  level 240, are reserved.
 *
 *  The widths split a code into the lookups that decode it. One level as wide as the longest code takes one lookup for
 *  every code, and 2^width entries. With narrower levels a code takes one lookup for each level that it reaches, and
 *  each level beyond the first holds a table of 1 + 2^width words for every prefix, as long as the widths before it,
 *  that longer codes begin with. So short, frequent codes can end in a small first level.
 *
 *  The codes 1, 01, 0011 and 0010 for the values 0, 1, 2 and 3, with no code of 3 bits, looked up in one level of
 *  4 bits:
 *      const ZynVlcSourceTable list[] = {0, 1, 4,  1, 1, 0,  1, 1, 1,  0,  2, 3, 2, 2, 3,  -1}; */
typedef int32_t ZynVlcSourceTable;

/** The words of a decode table: for each lookup its width w, then 2^w entries. An entry is `value << 8` or
 *  `level << 16 | run << 8`, with the number of looked-up bits that are not the code's in its low byte; or a link,
 *  `word index << 8 | 0x80`; or `zynVlcNoCode << 8 | 1`. Decoders only read a table, so threads may share it. */
typedef int32_t ZynVlcTable;

/** The words of an encode table: `largest run << 20 | end-of-block field << 10 | escape field`, a field being
 *  `code << 4 | length`; then for each run the byte offset of its centre word. That word holds the run's largest level
 *  (-1 if it has none), and the word `level` places from it holds `code << 16 | length`. */
typedef int32_t ZynRLEncodeTable;

enum {
    zynVlcRunEndOfBlock = 254, /**< the run that marks the end-of-block code in a run-level list */
    zynVlcRunEscape = 255,     /**< the run that marks the escape code */
    zynVlcNoCode = 0xF0F1      /**< the value of bits that start no code */
};

/** Builds a decode table from a value list or a run-level list. Release it with zyniHuffmanTableFree_32s.
 *  @retval zynStatusNullPointer  a pointer is null.
 *  @retval zynStatusNoMemory     allocation failed, the list holds no code, the table would exceed INT32_MAX bytes, or
 *                                a lookup would start at word 2^23 or beyond; *ppTable is unchanged. */
ZYN_API ZynStatus zyniHuffmanTableInitAlloc_32s(const ZynVlcSourceTable* pSrcTable, ZynVlcTable** ppTable);
ZYN_API ZynStatus zyniHuffmanRunLevelTableInitAlloc_32s(const ZynVlcSourceTable* pSrcTable, ZynVlcTable** ppTable);

/** Builds an encode table from a run-level list, which may be empty. Release it with zyniHuffmanTableFree_32s.
 *  The number of levels and their widths are skipped. Each run lists the levels -m..-1 and 1..m once each. Every code,
 *  as the right-aligned value of its bits, fits 15 bits: the leading zeros of a long code do not count. The escape and
 *  end-of-block codes fit 6 bits and are at most 15 bits long.
 *  @retval zynStatusNullPointer  a pointer is null.
 *  @retval zynStatusOutOfRange   a run other than escape and end of block is outside 0..63, or has fewer records than
 *                                twice its largest level.
 *  @retval zynStatusNoMemory     allocation failed. */
ZYN_API ZynStatus zyniCreateRLEncodeTable(const ZynVlcSourceTable* pSrcTable, ZynRLEncodeTable** ppDstTable);

/** Releases a decode or an encode table.
 *  @retval zynStatusNullPointer  pTable is null. */
ZYN_API ZynStatus zyniHuffmanTableFree_32s(int32_t* pTable);

/** Decodes one code through a value table. *pOffset must be 0..31; it is not checked.
 *  @retval zynStatusNullPointer  a pointer or *ppBitStream is null.
 *  @retval zynStatusCodeError    the bits start no code. *pDst is zynVlcNoCode, and the cursor is not restored: it
 *                                stands after all the bits that were looked up. */
ZYN_API ZynStatus zyniDecodeHuffmanOne_1u32s(const uint32_t** ppBitStream, int32_t* pOffset, int32_t* pDst,
                                             const ZynVlcTable* pTable);

/** Decodes one code through a run-level table; escape and end of block come back like any other pair.
 *  *pOffset must be 0..31; it is not checked.
 *  @retval zynStatusNullPointer  a pointer or *ppBitStream is null.
 *  @retval zynStatusCodeError    the bits start no code; the cursor and the outputs are unchanged. */
ZYN_API ZynStatus zyniDecodeHuffmanPair_1u16s(const uint32_t** ppBitStream, int32_t* pOffset, const ZynVlcTable* pTable,
                                              uint8_t* pRun, int16_t* pLevel);

/** Reorders 64 coefficients from natural into scan order. An unknown `scan`, zynScanNone included, is zigzag.
 *  A `countNonZero` below 20 keeps only that many non-zero coefficients and zeroes the later ones.
 *  From 20 up all are kept.
 *  @retval zynStatusNullPointer  a pointer is null.
 *  @retval zynStatusOutOfRange   countNonZero is outside 1..64. */
ZYN_API ZynStatus zyniScanFwd_16s_C1(const int16_t* pSrc, int16_t* pDst, int32_t countNonZero, ZynScanOrder scan);

/** Reorders pSrc[0..indxLastNonZero] from scan into natural order and zeroes the rest of the 64 coefficients of pDst.
 *  An unknown `scan`, zynScanNone included, is zigzag.
 *  @retval zynStatusNullPointer  a pointer is null.
 *  @retval zynStatusOutOfRange   indxLastNonZero is outside 0..63. */
ZYN_API ZynStatus zyniScanInv_16s_C1(const int16_t* pSrc, int16_t* pDst, int32_t indxLastNonZero, ZynScanOrder scan);

#ifdef __cplusplus
}
#endif

#endif
