// Lookup tables for DV codes, built from a caller's lists.
#include "core/memory.h"
#include "zynvc/dv.h"

namespace zyn::dv {
namespace {

// At this width the two parts together have 2^29 entries, which an int32_t still holds.
constexpr int kWidestLookup = 28;
constexpr int kListHeaderWords = 3;
constexpr int kSecondPartPrefix = 4;  // bits of a code that precede its lookup in the second part
// Reads as a length of 255, which no listed code reaches.
constexpr ZynDVVlcEntry kNoCode = 0xFF;

// After the header, the list gives for each length from 1 to the width a count and then that many
// triplets of code, run and level.
void fillPart(const ZynDVCodeTable* list, int prefixLength, ZynDVVlcEntry* entries) {
    const int width = list[0];
    const uint32_t size = 1u << width;
    std::fill_n(entries, size, kNoCode);
    ptrdiff_t next = kListHeaderWords;
    for (int length = 1; length <= width; ++length) {
        for (int32_t count = list[next++]; count > 0; --count, next += 3) {
            const uint32_t code = list[next], run = list[next + 1], level = list[next + 2];
            // Level 1, run 0 and length 3 give 0x00400003; a negative level wraps into the upper
            // 16 bits as two's complement.
            const ZynDVVlcEntry entry = level * 64 << 16 | (run & 0xFF) << 8 | uint32_t(length + prefixLength);
            // A code fills the entries for whatever bits may follow it: with a width of 4, the
            // three bits 101 fill entries 10 and 11. The remainder drops code bits above the
            // width.
            std::fill_n(entries + (code << (width - length)) % size, size >> length, entry);
        }
    }
}

}  // namespace
}  // namespace zyn::dv

using namespace zyn;
using namespace zyn::dv;

ZynStatus zyniInitAllocHuffmanTable_DV_32u(const ZynDVCodeTable* pSrcTable1, const ZynDVCodeTable* pSrcTable2,
                                           ZynDVVlcEntry** ppTable) {
    if (anyNull(pSrcTable1, pSrcTable2, ppTable)) return zynStatusNullPointer;
    *ppTable = nullptr;
    if (outside(*pSrcTable1, 0, kWidestLookup) || outside(*pSrcTable2, 0, kWidestLookup)) return zynStatusNoMemory;
    const int32_t firstSize = 1 << *pSrcTable1, secondSize = 1 << *pSrcTable2;
    auto* table = allocate<ZynDVVlcEntry>(firstSize + secondSize);
    if (!table) return zynStatusNoMemory;
    fillPart(pSrcTable1, 0, table);
    // Both parts share one allocation, so a single ownFree() releases them.
    fillPart(pSrcTable2, kSecondPartPrefix, table + firstSize);
    *ppTable = table;
    return zynStatusOk;
}

ZynStatus zyniFreeHuffmanTable_DV_32u(ZynDVVlcEntry* pTable) {
    if (anyNull(pTable)) return zynStatusNullPointer;
    ownFree(pTable);
    return zynStatusOk;
}
