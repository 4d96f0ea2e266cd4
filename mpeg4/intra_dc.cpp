// The codes of an intra block's DC: a size and a differential in MPEG-4, one byte in H.263.
#include "mpeg4/intra_dc.h"

#include <bit>

#include "mpeg4/code_lists.h"
#include "zynvc/mpeg4/coding.h"

namespace zyn::mpeg4 {
namespace {

// Converts one intra DC value between an integer and its bits at the caller's stream position. For
// MPEG-4 the encoder indexes the code tables by size, and the decoder looks codes up in an
// inverted form of the same tables, built at compile time. For H.263 the value is a single byte,
// handled by the header's helpers. Each entry point checks its cursor first and saves the position
// last, so an error returns with the position unsaved.
constexpr int kLargestSize = 12, kLargestDifferential = (1 << kLargestSize) - 1;
constexpr int kLargestUnmarkedSize = 8;  // a marker bit follows longer differentials

// ISO/IEC 14496-2, Tables B-13 and B-14, by size.
using SizeCodes = std::array<Field, kLargestSize + 1>;
constexpr SizeCodes ownDcSizeLuma_MPEG4 = {{{0b011, 3},
                                            {0b11, 2},
                                            {0b10, 2},
                                            {0b010, 3},
                                            {1, 3},
                                            {1, 4},
                                            {1, 5},
                                            {1, 6},
                                            {1, 7},
                                            {1, 8},
                                            {1, 9},
                                            {1, 10},
                                            {1, 11}}};
constexpr SizeCodes ownDcSizeChroma_MPEG4 = {
    {{0b11, 2}, {0b10, 2}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}, {1, 9}, {1, 10}, {1, 11}, {1, 12}}};

struct SizeEntry {
    uint8_t size;
    uint8_t length;  // 0 for bits that are no code
};

// A size code is some zeros, a one, and perhaps one more bit: the lookup goes by [zeros][the bit after the one].
constexpr int kTooManyZeros = 12;
using SizeLookup = std::array<std::array<SizeEntry, 2>, kTooManyZeros + 1>;

// Inverts a code table so that the bits lead to the size. Places that no code fills keep length 0,
// among them the whole row for kTooManyZeros.
constexpr SizeLookup lookupOf(const SizeCodes& codes) {
    SizeLookup lookup{};
    for (int size = 0; size <= kLargestSize; ++size) {
        const Field code = codes[size];
        // A code that ends in its first one says nothing about the next bit, so it fills both
        // places. Luma's 010 and 011 differ only in that bit, which selects size 3 or 0.
        for (const uint32_t next : {0, 1})
            if (code.bits == 1 || (code.bits & 1) == next)
                lookup[code.length - std::bit_width(code.bits)][next] = {uint8_t(size), uint8_t(code.length)};
    }
    return lookup;
}

constexpr std::array<SizeLookup, 2> kSizeLookups = {lookupOf(ownDcSizeLuma_MPEG4), lookupOf(ownDcSizeChroma_MPEG4)};

// The longest code, differential and marker are 25 bits: one window.
ZYN_INLINE ZynStatus readDifferential(ByteBitReader reader, int16_t* dc, const SizeLookup& lookup) {
    const uint32_t window = reader.window();
    // The added bit caps the count at 12, which keeps the index inside the lookup even for a
    // window of zeros.
    const int zeros = std::countl_zero(window | 1u << (31 - kTooManyZeros));
    const auto [size, length] = lookup[zeros][window << zeros >> 30 & 1];
    if (length == 0) return zynStatusVlcError;

    const uint32_t rest = window << length;
    // The 64-bit shift yields 0 for size 0, where a 32-bit shift by 32 would be undefined.
    const auto bits = int32_t(uint64_t{rest} << size >> 32);
    // A leading 0 marks a negative value, stored with 2^size - 1 added: at size 3, the bits 010
    // give 2 - 7 = -5.
    const int32_t negative = ~int32_t(rest) >> 31;
    *dc = int16_t(bits - (negative & ((1 << size) - 1)));

    const bool marked = size > kLargestUnmarkedSize;
    if (marked && (rest << size >> 31) == 0) return zynStatusVlcError;
    reader.skip(length + size + marked);
    // The reader is a copy, so the position must be saved here and not by the caller.
    reader.save();
    return zynStatusOk;
}

ZYN_INLINE Field differentialField(int dc, const SizeCodes& codes) {
    const int size = std::bit_width(2 * unsigned(std::abs(dc)) + 1) - 1;  // the extra bit spares a test for 0
    // A negative value is sent as the low bits of dc - 1. For -5 the size is 3, and -6 ends in
    // 010.
    const Field field = codes[size].then(dc - (dc < 0), size);
    return size > kLargestUnmarkedSize ? field.then(1, 1) : field;
}

}  // namespace
}  // namespace zyn::mpeg4

using namespace zyn;
using namespace zyn::mpeg4;

ZynStatus zyniDecodeDCIntra_MPEG4_1u16s(uint8_t** ppBitStream, int32_t* pBitPos, int16_t* pDC, ZynBlockType blockType) {
    const ZynByteBitCursor cursor(ppBitStream, pBitPos);
    if (const ZynStatus status = cursor.check(pDC)) return status;
    return readDifferential(ByteBitReader(cursor), pDC, kSizeLookups[blockType != zynBlockLuma]);
}

ZynStatus zyniEncodeDCIntra_MPEG4_16s1u(int16_t dc, uint8_t** ppBitStream, int32_t* pBitPos, ZynBlockType blockType) {
    const ZynByteBitCursor cursor(ppBitStream, pBitPos);
    if (const ZynStatus status = cursor.check()) return status;
    // A larger magnitude would need size 13, which the code tables lack.
    if (outside(dc, -kLargestDifferential, kLargestDifferential)) return zynStatusOutOfRange;
    const Field field =
        differentialField(dc, blockType == zynBlockChroma ? ownDcSizeChroma_MPEG4 : ownDcSizeLuma_MPEG4);
    ByteBitWriter writer(cursor);
    writer.write(field.bits, field.length);
    writer.save();
    return zynStatusOk;
}

ZynStatus zyniDecodeDCIntra_H263_1u16s(uint8_t** ppBitStream, int32_t* pBitPos, int16_t* pDC) {
    const ZynByteBitCursor cursor(ppBitStream, pBitPos);
    if (const ZynStatus status = cursor.check(pDC)) return status;
    ByteBitReader reader(cursor);
    const int dc = readIntraDc(reader);
    // The bytes 0 and 128 both arrive here as 0, and returning now leaves the skipped byte
    // unsaved.
    if (dc == kBadIntraDc) return zynStatusVlcError;
    *pDC = int16_t(dc);
    reader.save();
    return zynStatusOk;
}

ZynStatus zyniEncodeDCIntra_H263_16s1u(int16_t dc, uint8_t** ppBitStream, int32_t* pBitPos) {
    const ZynByteBitCursor cursor(ppBitStream, pBitPos);
    if (const ZynStatus status = cursor.check()) return status;
    ByteBitWriter writer(cursor);
    // Levels 1 to 254 survive a round trip, 128 travelling as 255. The caller must keep to them,
    // since other levels are cut to eight bits unchecked.
    writeIntraDc(writer, dc);
    writer.save();
    return zynStatusOk;
}
