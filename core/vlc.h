// The walk through a ZynVlcTable.
#pragma once

#include "core/word_bits.h"
#include "zynvc/core.h"

namespace zyn {

struct VlcEntry {
    static constexpr int32_t kLink = 0x80;
    static constexpr int32_t kEmpty = zynVlcNoCode << 8 | 1;

    int32_t word;

    ZYN_INLINE bool isLink() const { return word & kLink; }
    ZYN_INLINE bool isEmpty() const { return value() == zynVlcNoCode; }
    ZYN_INLINE int spareBits() const { return word & 0xFF; }
    ZYN_INLINE int32_t value() const { return word >> 8; }
    ZYN_INLINE int run() const { return word >> 8 & 0xFF; }
    ZYN_INLINE int level() const { return word >> 16; }
};

// Follows links to the last entry, and leaves the cursor after every bit that was looked up.
ZYN_INLINE VlcEntry walkTable(WordBitReader& bits, const ZynVlcTable* table) {
    VlcEntry entry{table[1 + size_t{bits.read(table[0])}]};
    while (entry.isLink()) {
        const ZynVlcTable* level = table + entry.value();
        entry = {level[1 + size_t{bits.read(level[0])}]};
    }
    return entry;
}

// The same, with the cursor right after the code.
ZYN_INLINE VlcEntry readCode(WordBitReader& bits, const ZynVlcTable* table) {
    const VlcEntry entry = walkTable(bits, table);
    bits.giveBack(entry.spareBits());
    return entry;
}

}  // namespace zyn
