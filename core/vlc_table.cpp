// Building of multi-level decode tables.
#include "core/code_list.h"
#include "core/memory.h"
#include "core/vlc.h"

namespace zyn {
namespace {

// A link holds its target's index in 24 signed bits.
constexpr int64_t kLinkLimit = 1 << 23;

// A code right-aligned in `bits`: for 10110 of length 5, prefix(3) is 101.
struct Code {
    uint32_t bits;
    int length;

    // The first `count` bits, of no more than the code has.
    uint32_t prefix(int count) const { return length - count < 32 ? bits >> (length - count) : 0; }
};

// One word for the width, then an entry for each value of that many bits: 9 words for a width of
// 3.
int64_t lookupWords(int width) { return 1 + (int64_t{1} << width); }

// The words that the table needs, or 0 if it cannot be built: a lookup for each distinct prefix that a code outgrows.
int64_t measureTable(const CodeList& list) {
    Code* const seen = allocate<Code>(list.size());
    if (!seen) return 0;
    Code* end = seen;
    int64_t words = lookupWords(list.width(0));
    bool linksFit = true;
    list.forEach([&](const CodeRecord& record) {
        const Code code{record.code, record.length};
        // `bits` counts what the levels so far resolve. With widths of 3, 3 and 3, a code of 7
        // bits outgrows the first two levels and so needs a lookup at levels 1 and 2.
        for (int level = 0, bits = list.width(0); bits < code.length; bits += list.width(++level)) {
            const auto sharesLookup = [&](Code other) {
                return other.length > bits && other.prefix(bits) == code.prefix(bits);
            };
            // An earlier code that also outgrows this level with the same prefix has had this
            // lookup counted already.
            if (std::any_of(seen, end, sharesLookup)) continue;
            // `words` is where the new lookup will start, so it is the index that a link must
            // hold. placeCodes() hands out lookups in the same list order.
            linksFit &= words < kLinkLimit;
            words += lookupWords(list.width(level + 1));
        }
        *end++ = code;
    });
    ownFree(seen);
    return linksFit ? words : 0;
}

// Leaves the low byte clear for the spare bits and the link flag. Run 3 with level -2 gives
// 0xFFFE0300.
uint32_t entryOf(const CodeRecord& record, ListKind kind) {
    if (kind == ListKind::values) return uint32_t(record.meaning[0]) << 8;
    return uint32_t(record.meaning[1]) << 16 | uint32_t(record.meaning[0] & 0xFF) << 8;
}

// `table` holds only empty entries.
void placeCodes(const CodeList& list, ZynVlcTable* table) {
    table[0] = list.width(0);
    auto firstFree = int32_t(lookupWords(table[0]));
    list.forEach([&](const CodeRecord& record) {
        const Code code{record.code, record.length};
        ZynVlcTable* lookup = table;
        int bits = list.width(0);
        for (int level = 0; bits < code.length; bits += list.width(++level)) {
            // The prefix ends with the bits that this lookup resolves; the mask drops those that
            // earlier levels used up.
            int32_t& entry = lookup[1 + (code.prefix(bits) & ownBitMaskTable_32u[lookup[0]])];
            if (entry == VlcEntry::kEmpty) {
                // The link counts from the start of the whole table, as walkTable() expects. It
                // must take firstFree before that moves on, and the new width must be stored
                // before lookupWords() reads it.
                entry = firstFree << 8 | VlcEntry::kLink;
                table[firstFree] = list.width(level + 1);
                firstFree += int32_t(lookupWords(table[firstFree]));
            }
            lookup = table + VlcEntry{entry}.value();
        }
        const int spare = bits - code.length;
        // Each value of the bits after a short code must find it. With widths of 3 and 2, code
        // 1011 has one spare bit: 10110 masked to two bits is 2, so entries 2 and 3 are filled,
        // both with a spare count of 1.
        const uint32_t first = code.bits << spare & ownBitMaskTable_32u[lookup[0]];
        std::fill_n(lookup + 1 + first, size_t{1} << spare, int32_t(entryOf(record, list.kind()) | uint32_t(spare)));
    });
}

ZynStatus ownHuffmanTableBuild_32s(const ZynVlcSourceTable* source, ListKind kind, ZynVlcTable** result) {
    if (anyNull(source, result)) return zynStatusNullPointer;
    const CodeList list(source, kind);
    const int64_t words = measureTable(list);
    auto* table = allocate<ZynVlcTable>(words);
    if (!table) return zynStatusNoMemory;
    // Entries that no code reaches keep this marker, and placeCodes() relies on it to tell where a
    // link has yet to be made.
    std::fill_n(table, words, VlcEntry::kEmpty);
    placeCodes(list, table);
    *result = table;
    return zynStatusOk;
}

}  // namespace
}  // namespace zyn

using namespace zyn;

ZynStatus zyniHuffmanTableInitAlloc_32s(const ZynVlcSourceTable* pSrcTable, ZynVlcTable** ppTable) {
    return ownHuffmanTableBuild_32s(pSrcTable, ListKind::values, ppTable);
}

ZynStatus zyniHuffmanRunLevelTableInitAlloc_32s(const ZynVlcSourceTable* pSrcTable, ZynVlcTable** ppTable) {
    return ownHuffmanTableBuild_32s(pSrcTable, ListKind::runLevels, ppTable);
}

ZynStatus zyniHuffmanTableFree_32s(int32_t* pTable) {
    if (anyNull(pTable)) return zynStatusNullPointer;
    // All levels lie in one allocation, so this releases the whole table.
    ownFree(pTable);
    return zynStatusOk;
}
