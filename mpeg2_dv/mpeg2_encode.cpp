// Writing of quantised blocks in the syntax of ITU-T H.262, 6.2.6.
#include <bit>
#include <cstdlib>

#include "core/word_bits.h"
#include "zynvc/mpeg2.h"

namespace zyn::mpeg2 {
namespace {

// Writes an 8x8 block of quantised coefficients as variable-length codes. Each entry point resumes
// a bit writer at the caller's position and codes the first coefficient in its own way. Then
// putPairs codes the others in scan order as zero runs and levels, and the caller's end-of-block
// code follows. The caller's position moves only in the final save.
constexpr uint32_t kEscapeCode = 0b000001;

// table[1 + run] is a byte offset to the middle of that run's codes. The middle entry holds the
// largest magnitude listed, with negative levels before it and positive ones after, so `level`
// must not be 0. Whatever is unlisted takes the 24-bit escape.
ZYN_INLINE void ownPutRunLevel(WordBitWriter& bits, int run, int level, const ZynRLEncodeTable* table) {
    const int largestRun = table[0] >> 20;
    if (run <= largestRun) {
        const int32_t* centre = table + (table[1 + run] >> 2);
        if (std::abs(level) <= *centre) return bits.write(uint32_t(centre[level]) >> 16, centre[level] & 0xFFFF);
    }
    bits.write(kEscapeCode, 6);
    bits.write(run, 6);
    bits.write(level, 12);
}

// Writes the first `count` non-zero coefficients of scan indices 1..63. The first run starts after index `previous`.
ZYN_INLINE void putPairs(WordBitWriter& bits, const int16_t* block, const ZynRLEncodeTable* table, const int32_t* scan,
                         int previous, int64_t count) {
    // Gathering them first spares a branch on every coefficient.
    std::array<int16_t, 63> indices, levels;
    int found = 0;
    for (int index = 1; index < 64 && found < count; ++index) {
        const auto level = readUnaligned<int16_t>(block + scan[index]);
        indices[found] = int16_t(index);
        levels[found] = level;
        // A zero leaves `found` as it is, so the next coefficient overwrites its slot.
        found += level != 0;
    }
    for (int i = 0; i < found; ++i) {
        ownPutRunLevel(bits, indices[i] - previous - 1, levels[i], table);
        previous = indices[i];
    }
}

// ITU-T H.262, 7.2.1: the size, then that many bits, a negative difference in ones' complement.
ZYN_INLINE void putDcDifference(WordBitWriter& bits, int64_t difference, const uint32_t* sizeCodes) {
    // A difference of -5 has size 3 and is sent as the low three bits of -6, 010. A difference of
    // 0 has size 0.
    const auto size = int(std::bit_width(uint32_t(std::abs(difference))));
    bits.write(sizeCodes[2 * size], int(sizeCodes[2 * size + 1]));
    bits.write(uint32_t(difference - (difference < 0)), size);
}

}  // namespace
}  // namespace zyn::mpeg2

using namespace zyn;
using namespace zyn::mpeg2;

ZynStatus zyniPutIntraBlock(uint32_t** ppBitStream, int32_t* pOffset, const int16_t* pBlock, int32_t* pDcPredictor,
                            const uint32_t* pDcSizeCodes, const ZynRLEncodeTable* pRLTable, const int32_t* pScan,
                            int32_t eobLength, uint32_t eobCode, int32_t count) {
    if (anyNull(ppBitStream, pOffset, pBlock, pDcPredictor, pDcSizeCodes, pRLTable, pScan) || anyNull(*ppBitStream))
        return zynStatusNullPointer;
    WordBitWriter bits(*ppBitStream, *pOffset);
    const auto dc = readUnaligned<int16_t>(pBlock);
    putDcDifference(bits, int64_t{dc} - std::exchange(*pDcPredictor, dc), pDcSizeCodes);
    putPairs(bits, pBlock, pRLTable, pScan, 0, count);
    bits.write(eobCode, eobLength);
    bits.save(ppBitStream, pOffset);
    return zynStatusOk;
}

ZynStatus zyniPutNonIntraBlock(uint32_t** ppBitStream, int32_t* pOffset, const int16_t* pBlock,
                               const ZynRLEncodeTable* pRLTable, const int32_t* pScan, int32_t eobLength,
                               uint32_t eobCode, int32_t count) {
    if (anyNull(ppBitStream, pOffset, pBlock, pRLTable, pScan) || anyNull(*ppBitStream)) return zynStatusNullPointer;
    WordBitWriter bits(*ppBitStream, *pOffset);
    const auto first = readUnaligned<int16_t>(pBlock);
    if (std::abs(first) == 1)
        bits.write(first < 0 ? 0b11 : 0b10, 2);
    else if (first != 0)
        ownPutRunLevel(bits, 0, first, pRLTable);
    // Unlike in an intra block, `count` includes the first coefficient. If that is zero, starting
    // from -1 adds it to the first run: a level at index 1 gets run 1 - (-1) - 1 = 1.
    putPairs(bits, pBlock, pRLTable, pScan, first != 0 ? 0 : -1, int64_t{count} - (first != 0));
    bits.write(eobCode, eobLength);
    bits.save(ppBitStream, pOffset);
    return zynStatusOk;
}
