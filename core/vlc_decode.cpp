// Decoding of single codes.
#include "core/vlc.h"

using namespace zyn;

ZynStatus zyniDecodeHuffmanOne_1u32s(const uint32_t** ppBitStream, int32_t* pOffset, int32_t* pDst,
                                     const ZynVlcTable* pTable) {
    if (anyNull(ppBitStream, pOffset, pTable, pDst) || anyNull(*ppBitStream)) return zynStatusNullPointer;
    WordBitReader bits(*ppBitStream, *pOffset);
    const VlcEntry entry = walkTable(bits, pTable);
    // The low byte of an empty entry belongs to its marker and counts no spare bits, so after an
    // unknown code the cursor stays behind every bit looked up. That position is still saved, and
    // *pDst receives zynVlcNoCode.
    if (!entry.isEmpty()) bits.giveBack(entry.spareBits());
    bits.save(ppBitStream, pOffset);
    *pDst = entry.value();
    return entry.isEmpty() ? zynStatusCodeError : zynStatusOk;
}

ZynStatus zyniDecodeHuffmanPair_1u16s(const uint32_t** ppBitStream, int32_t* pOffset, const ZynVlcTable* pTable,
                                      uint8_t* pRun, int16_t* pLevel) {
    if (anyNull(ppBitStream, pOffset, pTable, pRun, pLevel) || anyNull(*ppBitStream)) return zynStatusNullPointer;
    WordBitReader bits(*ppBitStream, *pOffset);
    const VlcEntry entry = readCode(bits, pTable);
    // Returns before save(), so an unknown code leaves the caller's cursor, run and level as they
    // were, unlike in the function above.
    if (entry.isEmpty()) return zynStatusCodeError;
    bits.save(ppBitStream, pOffset);
    *pRun = uint8_t(entry.run());
    *pLevel = int16_t(entry.level());
    return zynStatusOk;
}
