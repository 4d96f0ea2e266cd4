// Holds the bitstream readers to their documented reach and look-ahead.
#pragma once

#include <memory>

#include "tests/fuzz/fuzzer.h"

namespace zyn::test {

// The bytes, from the cursor's word or byte on, that one call may touch on any data with the standards' tables.
// At most, with the look-ahead:
//      AVS            612   64 escapes of 11 + 63 bits, and one of 63 + 63
//      MPEG-4, H.263  273   65 codes of 33 bits
//      MPEG-1/2       236   65 codes of 28 bits
//      CAVLC          160   1,200 bits
inline constexpr size_t kReach = 640;

// A kind of bit cursor, with the units that a reader may touch after the one that holds the last bit it takes.
// `Held` is the type that the caller's pointer points to: the generic code decoders take const words.
template <class UnitType, int LookAhead, class Held = UnitType>
struct Cursor {
    using Unit = UnitType;
    using Pointer = Held*;
    static constexpr int kBits = 8 * sizeof(Unit), kLookAhead = LookAhead;

    // From the number of bits that come before the cursor in its unit to the readers' argument, and back.
    static int32_t convert(int32_t bit) { return kBits == 32 ? 31 - bit : bit; }
};
using WordCursor = Cursor<uint32_t, 1>;
using CodeCursor = Cursor<uint32_t, 1, const uint32_t>;
using AvsCursor = Cursor<uint32_t, 0>;
using ByteCursor = Cursor<uint8_t, 4>;

// All that a call leaves behind.
template <class Value>
struct Decoded {
    std::vector<Value> values;
    int32_t count = 0;  // or the last index
    ZynStatus status = zynStatusOk;
    ptrdiff_t end = 0;  // the cursor, in bits from the start of the stream

    bool operator==(const Decoded&) const = default;
};

// `read(ppBitStream, pOffset, out)` makes one call, which has room for `size` values.
template <class Cursor, class Value, class Read>
Decoded<Value> decodeAt(std::vector<typename Cursor::Unit>& stream, ptrdiff_t start, size_t size, Read read) {
    typename Cursor::Pointer unit = stream.data() + start / Cursor::kBits;
    int32_t offset = Cursor::convert(int32_t(start % Cursor::kBits));
    Decoded<Value> out{std::vector<Value>(size)};
    out.status = read(&unit, &offset, out);
    require(offset >= 0 && offset < Cursor::kBits, "the offset stays in its range");
    out.end = (unit - stream.data()) * Cursor::kBits + Cursor::convert(offset);
    return out;
}

// Decodes the rest of the input with kReach bytes of room. If it is sound, decodes it again with only the look-ahead
// after its last bit, and with every bit there inverted.
template <class Cursor, class Value, class Read>
Decoded<Value> decode(Input& input, size_t size, Read read) {
    using Unit = typename Cursor::Unit;
    const int start = input.between(0, Cursor::kBits - 1);
    auto stream = input.values<Unit>(kReach / sizeof(Unit));
    const Decoded<Value> first = decodeAt<Cursor, Value>(stream, start, size, read);
    require(first.end >= start && first.end <= ptrdiff_t{8 * kReach}, "the cursor stays within reach");
    if (first.status != zynStatusOk) return first;

    require(first.end > start, "a sound code has bits");
    const ptrdiff_t units = (first.end + Cursor::kBits - 1) / Cursor::kBits + Cursor::kLookAhead;
    std::vector<Unit> cut(stream.begin(), stream.begin() + units);
    for (ptrdiff_t bit = first.end; bit < units * Cursor::kBits; ++bit)
        cut[bit / Cursor::kBits] ^= Unit(1U << (Cursor::kBits - 1 - bit % Cursor::kBits));
    require(decodeAt<Cursor, Value>(cut, start, size, read) == first, "a result depends only on the bits consumed");
    return first;
}

using OwnedTable = std::unique_ptr<int32_t, decltype(&zyniHuffmanTableFree_32s)>;

// Null if `build`, one of the library's three table builders, refuses the list.
inline OwnedTable tableOf(ZynStatus (*build)(const int32_t*, int32_t**), const std::vector<int32_t>& list) {
    int32_t* table = nullptr;
    const ZynStatus status = build(std::vector(list).data(), &table);  // a copy has no spare capacity
    require((status == zynStatusOk) == (table != nullptr), "a builder gives a table or an error");
    return {table, zyniHuffmanTableFree_32s};
}

}  // namespace zyn::test
